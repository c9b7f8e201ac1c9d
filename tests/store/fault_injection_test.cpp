// Every file call of a day's work with the store made to fail in turn, and a crash at each of
// those moments, in the manner of LevelDB's fault injection test. The day runs on the in-memory
// file system, which knows what a power cut would leave: each file's bytes as of its last sync,
// under the names of its directory's last sync.
//
// What the store promises, and what is checked at every failure point:
// - A call that returns has its effect in the box, and the effect survives closing, reopening
//   and a crash. A call that throws has no effect in memory, and none after reopening.
// - After a crash, a box holds every batch that was acknowledged before it. Of the batch in
//   flight it may hold nothing or a leading part of its entries: the file has no batch frame,
//   so a crash inside one append leaves its whole leading entries readable.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "store/box_store.h"
#include "store/memory_file_system.h"
#include "store/store_error.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

using Contents = std::map<Key, Value, KeyLess>;
using Boxes = std::map<std::string, Contents>;

const std::string kHome = std::string(1, pathSeparator()) + "pharmacy";

std::string pathOf(const std::string& box, const char* suffix) {
    return kHome + pathSeparator() + box + suffix;
}

Bytes entries(const std::vector<std::pair<Key, Value>>& pairs) {
    Bytes out;
    for (const auto& [key, value] : pairs) {
        encodeEntry(out, key, &value);
    }
    return out;
}

Value record(const std::string& id, int stock) {
    return Value(Map{{Value("id"), Value(id)}, {Value("stock"), Value(stock)}});
}

// One call on the store: a batch of writes or removals, a compaction or a close.
struct Step {
    enum Kind { write, remove, compact, close };
    Kind kind;
    std::string box;
    std::vector<std::pair<Key, Value>> writes;
    std::vector<Key> removals;

    // What the first `count` entries of the batch do to the box's contents.
    void applyTo(Contents& contents, std::size_t count) const {
        if (kind == write) {
            for (std::size_t i = 0; i < count && i < writes.size(); ++i) {
                contents.insert_or_assign(writes[i].first, writes[i].second);
            }
        } else if (kind == remove) {
            for (std::size_t i = 0; i < count && i < removals.size(); ++i) {
                contents.erase(removals[i]);
            }
        }
    }
    std::size_t size() const { return kind == write ? writes.size() : removals.size(); }

    void run(BoxStore& store) const {
        switch (kind) {
            case write:
                store.open(box)->writeAll(writes);
                break;
            case remove:
                store.open(box)->removeAll(removals);
                break;
            case compact:
                store.open(box)->compact();
                break;
            case close:
                if (store.isOpen(box)) {
                    store.find(box)->close();
                }
                break;
        }
    }
};

// The files that the day starts from, all durable: a box with a torn tail, a box whose
// compaction stopped after removing it (only the compaction file is left), and a box with a
// compaction file left beside it. The sales box does not exist yet.
Boxes prepare(MemoryFileSystem& files) {
    const Bytes stock = entries({{"st_1", record("st_1", 5)}, {"st_2", record("st_2", 7)}});
    const Bytes torn = entries({{"st_3", record("st_3", 9)}});
    Bytes stockFile = stock;
    stockFile.insert(stockFile.end(), torn.begin(), torn.begin() + 11);
    files.putDurable(pathOf("stock", ".box"), stockFile);
    files.putDurable(pathOf("users", ".boxc"), entries({{"u_ana", Value("admin")}}));
    files.putDurable(pathOf("expenses", ".box"), entries({{"e_1", Value(120.5)}}));
    files.putDurable(pathOf("expenses", ".boxc"), entries({{"e_stale", Value(1)}}));
    return {{"stock", {{"st_1", record("st_1", 5)}, {"st_2", record("st_2", 7)}}},
            {"users", {{"u_ana", Value("admin")}}},
            {"expenses", {{"e_1", Value(120.5)}}},
            {"sales", {}}};
}

std::vector<Step> aDay() {
    std::vector<Step> steps;
    steps.push_back(
        {Step::write,
         "sales",
         {{"s_1", record("s_1", 1)}, {"s_2", record("s_2", 2)}, {"s_3", record("s_3", 3)}},
         {}});
    // Enough replacements of one key for a write to compact the box.
    for (int n = 1; n <= 62; ++n) {
        steps.push_back({Step::write, "sales", {{"sale_seq", Value(n)}}, {}});
    }
    steps.push_back({Step::remove, "sales", {}, {"s_2", "absent"}});
    steps.push_back(
        {Step::write, "sales", {{"s_4", record("s_4", 4)}, {"s_1", record("s_1", 10)}}, {}});
    steps.push_back({Step::compact, "sales", {}, {}});
    steps.push_back({Step::close, "sales", {}, {}});
    steps.push_back({Step::write, "sales", {{"s_5", record("s_5", 5)}}, {}});
    steps.push_back({Step::write, "stock", {{"st_4", record("st_4", 4)}}, {}});
    steps.push_back({Step::remove, "stock", {}, {"st_1"}});
    steps.push_back({Step::write, "users", {{"u_benedito", Value("pharmacist")}}, {}});
    steps.push_back({Step::write, "expenses", {{"e_2", Value(30.0)}}, {}});
    steps.push_back({Step::close, "stock", {}, {}});
    steps.push_back({Step::write, "stock", {{"st_2", record("st_2", 6)}}, {}});
    return steps;
}

Contents contentsOf(RecordBox& box) {
    Contents contents;
    for (const Key& key : box.keys()) {
        contents.emplace(key, box.read(key).value_or(Value()));
    }
    return contents;
}

std::string describe(const Contents& contents) {
    std::string text = "{";
    for (const auto& [key, value] : contents) {
        text +=
            (key.isText() ? key.text() : std::to_string(key.number())) + "=" + value.toText() + " ";
    }
    return text + "}";
}

// Opens every box of the day over `files` and returns what each holds.
Boxes reopen(const std::shared_ptr<FileSystem>& files, const Boxes& names) {
    BoxStore store(kHome, files);
    store.setConsole([](const std::string&) {});
    Boxes found;
    for (const auto& [name, expected] : names) {
        found[name] = contentsOf(*store.open(name));
    }
    return found;
}

// One run of the day with the nth call of one kind failing (none when nth is 0).
struct DayRun {
    std::size_t failuresReported = 0;  // calls that threw
    bool faultFired = false;
    std::shared_ptr<MemoryFileSystem> files;
    std::shared_ptr<FaultyFileSystem> faulty;
    Boxes acknowledged;
    // At the moment of the failure: what a crash would leave, what had been acknowledged,
    // and the step in flight.
    std::shared_ptr<MemoryFileSystem> crashed;
    Boxes acknowledgedAtCrash;
    std::size_t stepAtCrash = 0;
    // After each step from the failure on: what a crash would leave, and what was acknowledged.
    std::vector<std::pair<std::shared_ptr<MemoryFileSystem>, Boxes>> laterCrashes;
};

class FaultInjection : public ::testing::Test {
protected:
    DayRun runDay(std::optional<std::pair<FileCall, std::size_t>> failing) {
        DayRun run;
        run.files = std::make_shared<MemoryFileSystem>();
        run.acknowledged = prepare(*run.files);
        run.faulty = std::make_shared<FaultyFileSystem>(run.files);
        BoxStore store(kHome, run.faulty);
        store.setConsole([](const std::string&) {});

        std::size_t step = 0;
        if (failing) {
            run.faulty->arm(Fault{
                .call = failing->first, .nth = failing->second, .lasting = false, .onPath = {}});
            run.faulty->onFailure([&run, &step](FileCall, const std::string&) {
                run.faultFired = true;
                run.crashed = run.files->afterCrash();
                run.acknowledgedAtCrash = run.acknowledged;
                run.stepAtCrash = step;
            });
        }
        for (; step < day.size(); ++step) {
            const Step& s = day[step];
            try {
                s.run(store);
                s.applyTo(run.acknowledged[s.box], s.size());
            } catch (const StoreError&) {
                ++run.failuresReported;
            }
            // A failure must not leave later acknowledged calls undurable: a crash after any
            // later step keeps them.
            if (run.faultFired) {
                run.laterCrashes.push_back({run.files->afterCrash(), run.acknowledged});
            }
            // Succeeded or not, the box in memory shows exactly what was acknowledged.
            if (store.isOpen(s.box)) {
                const Contents shown = contentsOf(*store.find(s.box));
                if (shown != run.acknowledged[s.box]) {
                    ADD_FAILURE() << "step " << step << " on " << s.box << ": the box shows "
                                  << describe(shown) << ", acknowledged "
                                  << describe(run.acknowledged[s.box]);
                }
            }
        }
        store.closeAll();
        return run;
    }

    // The crash left the acknowledged contents, plus a leading part of the batch in flight.
    void expectCrashLeavesAcknowledged(const DayRun& run, const std::string& where) {
        const Boxes found = reopen(run.crashed, run.acknowledgedAtCrash);
        const Step& inFlight = day[run.stepAtCrash];
        for (const auto& [name, acknowledged] : run.acknowledgedAtCrash) {
            bool allowed = false;
            const std::size_t parts = inFlight.box == name ? inFlight.size() : 0;
            for (std::size_t count = 0; count <= parts && !allowed; ++count) {
                Contents expected = acknowledged;
                inFlight.applyTo(expected, count);
                allowed = found.at(name) == expected;
            }
            if (!allowed) {
                ADD_FAILURE() << where << ", crash in step " << run.stepAtCrash << ": " << name
                              << " holds " << describe(found.at(name)) << ", acknowledged "
                              << describe(acknowledged);
            }
        }
    }

    void expectHolds(const Boxes& found, const Boxes& acknowledged, const std::string& where) {
        for (const auto& [name, contents] : acknowledged) {
            if (found.at(name) != contents) {
                ADD_FAILURE() << where << ": " << name << " holds " << describe(found.at(name))
                              << ", acknowledged " << describe(contents);
            }
        }
    }

    const std::vector<Step> day = aDay();
};

TEST_F(FaultInjection, EveryFailingCallAndACrashThereLoseNothingAcknowledged) {
    const DayRun clean = runDay(std::nullopt);
    ASSERT_EQ(clean.failuresReported, 0u);
    expectHolds(reopen(clean.files, clean.acknowledged), clean.acknowledged, "without faults");
    ASSERT_EQ(clean.acknowledged.at("sales").size(), 5u);  // s_1, s_3, s_4, s_5, sale_seq

    std::size_t points = 0;
    std::size_t reported = 0;
    std::size_t crashes = 0;
    std::string perKind;
    for (const FileCall call : kFileCalls) {
        const std::size_t calls = clean.faulty->calls(call);
        perKind +=
            std::string(perKind.empty() ? "" : ", ") + nameOf(call) + " " + std::to_string(calls);
        for (std::size_t nth = 1; nth <= calls; ++nth) {
            const std::string where = std::string(nameOf(call)) + " #" + std::to_string(nth);
            SCOPED_TRACE(where);
            const DayRun run = runDay(std::make_pair(call, nth));
            ASSERT_TRUE(run.faultFired) << "the day makes fewer calls with a fault armed";
            ++points;
            reported += run.failuresReported;
            crashes += 1 + run.laterCrashes.size();

            // Without a crash: every acknowledged call, and nothing of a failed one.
            expectHolds(reopen(run.files, run.acknowledged), run.acknowledged,
                        where + ", reopened");
            // A crash at the failure: the acknowledged calls, and part of the one in flight.
            expectCrashLeavesAcknowledged(run, where);
            // A crash after any later step: a failure must not leave later writes undurable.
            for (std::size_t later = 0; later < run.laterCrashes.size(); ++later) {
                const auto& [crashed, acknowledged] = run.laterCrashes[later];
                expectHolds(reopen(crashed, acknowledged), acknowledged,
                            where + ", crash " + std::to_string(later) + " steps later");
            }
        }
    }
    std::printf("fault injection: %zu failure points (%s), %zu failures reported, %zu crashes\n",
                points, perKind.c_str(), reported, crashes);
    for (const FileCall call : kFileCalls) {
        EXPECT_GT(clean.faulty->calls(call), 0u) << "the day makes no " << nameOf(call) << " call";
    }
}

}  // namespace
}  // namespace velastra::store::test
