// Box files read as the history of a box: the newest entry of a key in force and a tombstone
// removing its key, up to a damaged tail, or past damage over several files in turn (a box and
// the bytes cut off it), a later file's entries winning.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/box_history.h"
#include "store/file_system.h"
#include "store_test_support.h"

namespace velastra::store {

void PrintTo(const HistoryCounts& c, std::ostream* out) {
    *out << "{entries " << c.entries << ", superseded " << c.superseded << ", tombstones "
         << c.tombstones << "}";
}

void PrintTo(const SalvageCount& c, std::ostream* out) {
    *out << "{entries " << c.entries << ", unreadable " << c.unreadable << ", damaged bytes "
         << c.damagedBytes << " in " << c.damagedRegions << "}";
}

}  // namespace velastra::store

namespace velastra::store::test {
namespace {

using Live = std::map<Key, Value, KeyLess>;

Bytes put(const Key& key, const Value& value) {
    Bytes out;
    encodeEntry(out, key, &value);
    return out;
}

Bytes removal(const Key& key) {
    Bytes out;
    encodeEntry(out, key, nullptr);
    return out;
}

// The entry with a bit flipped in its middle, so that its checksum fails.
Bytes damaged(Bytes entry) {
    entry[entry.size() / 2] ^= 0x20;
    return entry;
}

// The entry without its last three bytes, as a write cut short leaves it.
Bytes torn(Bytes entry) {
    entry.resize(entry.size() - 3);
    return entry;
}

Bytes garbage(std::size_t size) {
    return Bytes(size, 0xFF);
}

const Bytes kUnreadable = rawEntry(concat({textKeyBytes("x"), hexBytes("0d")}));  // type 13

enum class Reading { toDamage, pastDamage };

struct HistoryCase {
    std::string name;
    Reading reading;
    std::vector<Bytes> files;
    Live live;
    HistoryCounts counts;
    // Reading to damage: where each file's damaged tail starts. Past damage: what each met.
    std::vector<std::optional<std::uint64_t>> damagedAt;
    std::vector<SalvageCount> salvaged;
    friend void PrintTo(const HistoryCase& c, std::ostream* out) { *out << c.name; }
};

std::vector<HistoryCase> historyCases() {
    const Bytes a1 = put("a", 1);
    const Bytes b2 = put("b", 2);
    const Bytes tornE = torn(put("e", 5));
    return {
        {"NewestWinsAndATombstoneRemoves",
         Reading::toDamage,
         {concat({a1, b2, put("a", 3), removal("b"), removal("absent")})},
         {{"a", 3}},
         {.entries = 5, .superseded = 2, .tombstones = 2},
         {std::nullopt},
         {}},
        {"ADamagedTailEndsTheReading",
         Reading::toDamage,
         {concat({a1, damaged(b2), put("c", 3)})},
         {{"a", 1}},
         {.entries = 1},
         {a1.size()},
         {}},
        {"ALaterFileWins",
         Reading::pastDamage,
         {concat({a1, b2, put("c", 3)}), concat({put("b", 20), removal("c"), removal("z")})},
         {{"a", 1}, {"b", 20}},
         {.entries = 6, .superseded = 2, .tombstones = 2},
         {},
         {{.entries = 3}, {.entries = 3}}},
        {"AKeyRemovedInOneFileComesBackFromALaterOne",
         Reading::pastDamage,
         {concat({a1, removal("a")}), put("a", 5)},
         {{"a", 5}},
         {.entries = 3, .superseded = 1, .tombstones = 1},
         {},
         {{.entries = 2}, {.entries = 1}}},
        {"DamageCostsOnlyTheEntriesItTouches",
         Reading::pastDamage,
         {concat({a1, damaged(b2), put("c", 3)}), concat({garbage(5), put("d", 4), tornE})},
         {{"a", 1}, {"c", 3}, {"d", 4}},
         {.entries = 3},
         {},
         {{.entries = 2, .damagedBytes = b2.size(), .damagedRegions = 1},
          {.entries = 1, .damagedBytes = 5 + tornE.size(), .damagedRegions = 2}}},
        {"AnEntryWhoseValueDoesNotReadIsLeftOut",
         Reading::pastDamage,
         {concat({a1, kUnreadable, b2}), put("b", 20)},
         {{"a", 1}, {"b", 20}},
         {.entries = 3, .superseded = 1},
         {},
         {{.entries = 2, .unreadable = 1}, {.entries = 1}}},
    };
}

class BoxHistoryOf : public ::testing::TestWithParam<HistoryCase> {
protected:
    TempDir dir;
};

// Each file is read from disk as the opening reads it, through a window copied from it, and
// in place as the backup's check reads a copy; velastra-box's recover salvages in place.
TEST_P(BoxHistoryOf, KeepsTheEntryInForceForEachKey) {
    const HistoryCase& c = GetParam();
    const auto files = FileSystem::native();
    const std::vector<bool> ways =
        c.reading == Reading::toDamage ? std::vector<bool>{false, true} : std::vector<bool>{true};
    for (const bool inPlace : ways) {
        SCOPED_TRACE(inPlace ? "in place" : "through a window");
        Live live;
        LiveMap<Value> set(live,
                           [](const HistoryEntry& entry) { return decodeValue(entry.value()); });
        BoxHistory history(set);
        std::vector<std::optional<std::uint64_t>> damagedAt;
        std::vector<SalvageCount> salvaged;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const auto path = dir.path() / ("file" + std::to_string(i) + ".box");
            writeFile(path, c.files[i]);
            const auto contents = files->readContents(path.string());
            if (c.reading == Reading::pastDamage) {
                salvaged.push_back(history.salvage(contents->bytes()));
            } else if (inPlace) {
                damagedAt.push_back(history.read(contents->bytes()));
            } else {
                damagedAt.push_back(history.read(*contents));
            }
        }
        EXPECT_EQ(live, c.live);
        EXPECT_EQ(history.counts(), c.counts);
        EXPECT_EQ(damagedAt, c.damagedAt);
        EXPECT_EQ(salvaged, c.salvaged);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxHistoryOf, ::testing::ValuesIn(historyCases()),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace velastra::store::test
