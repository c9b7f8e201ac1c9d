/*
 * Runs the velastra-box program as a separate process on box files written by the real BoxStore,
 * and checks its exit code, output and error text against what the store holds or reports. Each
 * test has a directory of its own, with a boxes folder for the store and a scratch folder for the
 * captured output. A damage test writes entries, closes the store, alters the bytes on disk, runs
 * the tool and then opens the box with the store to compare. runOn and the recover tests also
 * compare the box folder before and after, since the tool must not change its inputs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/box_file_reader.h"
#include "store/box_store.h"
#include "store/entry_codec.h"
#include "store/store_error.h"

// POSIX leaves it to the program to declare this. It is passed to posix_spawn so that the tool
// runs in the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace velastra::store;

struct ToolRun {
    int exitCode = -1;  // -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// A file that cannot be opened gives empty bytes and no error.
Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file, so bytes that were cut short leave a shorter file, as the torn tail
// cases need.
void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string readText(const fs::path& path) {
    const Bytes bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// getline drops the line ends and yields no extra line after the last one, so the size is the
// number of lines printed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

// An entry with a correct length and checksum around any key and value bytes, so that the
// reader gets past the checksum and meets the bytes themselves.
Bytes rawEntry(const Bytes& keyAndValue) {
    // The first four bytes are kept free for the length, which counts itself, the key and value
    // bytes and the checksum still to come: four bytes of key and value give 4 + 4 + 4 = 12.
    Bytes entry(4);
    entry.insert(entry.end(), keyAndValue.begin(), keyAndValue.end());
    const auto length = static_cast<std::uint32_t>(entry.size() + 4);
    std::memcpy(entry.data(), &length, 4);
    // The checksum covers the length as well, so it is taken after the length is in place and
    // before it is itself appended.
    const std::uint32_t crc = crc32Of(entry);
    const auto* crcBytes = reinterpret_cast<const std::uint8_t*>(&crc);
    entry.insert(entry.end(), crcBytes, crcBytes + 4);
    return entry;
}

class BoxToolTest : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, the counter the tests within
    // one. Clearing the folder first covers an earlier run that had the same id and did not clean
    // up.
    void SetUp() override {
        static std::atomic<int> counter{0};
        _root = fs::temp_directory_path() / ("velastra-box-test-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(counter++));
        fs::remove_all(_root);
        fs::create_directories(_root / "scratch");
        _store = std::make_unique<BoxStore>((_root / "boxes").string());
        _store->setConsole([this](const std::string& line) { _console.push_back(line); });
    }

    void TearDown() override {
        // The store is closed before its folder is taken away from under it.
        _store.reset();
        fs::remove_all(_root);
    }

    BoxStore& store() const { return *_store; }

    fs::path boxDir() const { return _root / "boxes"; }
    fs::path boxFile(const std::string& name) const { return boxDir() / (name + ".box"); }

    // Sends the tool's output to files and not to pipes, so the tool cannot stall on a full pipe
    // while the test waits for it. The files lie outside the box folder, where snapshot does not
    // see them, and are emptied on each run.
    ToolRun run(const std::vector<std::string>& args) const {
        const fs::path outPath = _root / "scratch" / "out";
        const fs::path errPath = _root / "scratch" / "err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // The first argument is the program itself, as argv demands. The pointers collected below
        // point into these strings, so the vector must not change once they are taken.
        std::vector<std::string> argvText{VELASTRA_BOX_TOOL};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argvText) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);

        ToolRun result;
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, VELASTRA_BOX_TOOL, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself, so anything but 0 means there is no child
        // to wait for.
        if (spawned != 0) {
            ADD_FAILURE() << "could not start " << VELASTRA_BOX_TOOL;
            return result;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A tool killed by a signal keeps exitCode at -1, which no test expects, so a crash shows
        // up as a failure.
        if (WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        }
        result.out = readText(outPath);
        result.err = readText(errPath);
        return result;
    }

    // Runs the tool on a box file and checks that it left the box folder exactly as it was:
    // the same files (so no lock file and no kept-aside tail), each with the same bytes.
    ToolRun runOn(const std::string& command, const std::string& name) {
        const auto before = snapshot();
        ToolRun result = run({command, boxFile(name).string()});
        EXPECT_EQ(snapshot(), before) << "velastra-box " << command << " changed the box folder";
        return result;
    }

    // Keyed by file name and holding the whole contents, so a file added, removed or altered makes
    // two snapshots differ.
    std::map<std::string, Bytes> snapshot() const {
        std::map<std::string, Bytes> files;
        for (const auto& item : fs::directory_iterator(boxDir())) {
            files[item.path().filename().string()] = readBytes(item.path());
        }
        return files;
    }

    fs::path _root;
    std::vector<std::string> _console;
    // Declared after _console, which its console callback writes to, so that it is destroyed
    // first.
    std::unique_ptr<BoxStore> _store;
};

// The json text is what must follow "value": in the dump, to the letter, spaces included.
struct ValueCase {
    const char* name;
    Value value;
    const char* json;
};

std::vector<ValueCase> valueCases() {
    const double inf = std::numeric_limits<double>::infinity();
    // JSON allows only texts as keys, so other keys are printed as the text of their JSON form.
    // The whole number 7 and the text "7" are different keys here but print alike, so the expected
    // object has "7" twice, in the order they were appended.
    Map nonTextKeys;
    nonTextKeys.append(Value(7), Value("sete"));
    nonTextKeys.append(Value(2.5), Value(true));
    nonTextKeys.append(Value(nullptr), Value(0));
    nonTextKeys.append(Value(ValueList{Value(1), Value("a")}), Value(1));
    nonTextKeys.append(Value("7"), Value("texto"));
    // JSON has no numbers for NaN and the infinities, so they are expected as texts. A real with
    // no fraction keeps its ".0", which tells 25.0 from the whole number 25. A date-time without a
    // zone prints as a local one does, with utc false.
    return {
        {"null", Value(), "null"},
        {"whole", Value(42), "42"},
        {"negative whole", Value(-1000000000000000), "-1000000000000000"},
        {"integral real", Value(25.0), "25.0"},
        {"fractional real", Value(0.1), "0.1"},
        {"large real", Value(1e21), "1e+21"},
        {"negative zero", Value(-0.0), "-0.0"},
        {"NaN", Value(std::nan("")), R"("NaN")"},
        {"infinity", Value(inf), R"("Infinity")"},
        {"negative infinity", Value(-inf), R"("-Infinity")"},
        {"true", Value(true), "true"},
        {"false", Value(false), "false"},
        {"text", Value("Farmacêutico"), R"("Farmacêutico")"},
        {"escaped text", Value("linha 1\n\"aspas\"\t\\\x01"), R"("linha 1\n\"aspas\"\t\\\u0001")"},
        {"empty text", Value(""), R"("")"},
        {"byte list", Value(ByteList{{0, 7, 255}}), "[0, 7, 255]"},
        {"whole list", Value(WholeList{{1, -2, 3000000000}}), "[1, -2, 3000000000]"},
        {"real list", Value(RealList{{1.0, 0.25, -inf}}), R"([1.0, 0.25, "-Infinity"])"},
        {"bool list", Value(BoolList{{true, false}}), "[true, false]"},
        {"text list", Value(TextList{{"Caixa", "M-Pesa"}}), R"(["Caixa", "M-Pesa"])"},
        {"any list",
         Value(ValueList{Value(1), Value("x"), Value(), Value(2.0), Value(ValueList{})}),
         R"([1, "x", null, 2.0, []])"},
        {"record in stored order",
         Value(Map{{"name", "Paracetamol"}, {"price", 25.0}, {"stock", 12}, {"active", true}}),
         R"({"name": "Paracetamol", "price": 25.0, "stock": 12, "active": true})"},
        {"record holding records",
         Value(Map{{"receiptNo", 3},
                   {"items", ValueList{Value(Map{{"qty", 2}, {"unitPrice", 12.5}}),
                                       Value(Map{{"qty", 1}, {"unitPrice", 40.0}})}}}),
         R"({"receiptNo": 3, "items": [{"qty": 2, "unitPrice": 12.5}, {"qty": 1, "unitPrice": 40.0}]})"},
        {"empty map", Value(Map{}), "{}"},
        {"map with keys that are not texts", Value(nonTextKeys),
         R"({"7": "sete", "2.5": true, "null": 0, "[1, \"a\"]": 1, "7": "texto"})"},
        {"UTC date-time", Value(DateTime{1700000000123, true, false}),
         R"({"$date": 1700000000123, "utc": true})"},
        {"local date-time", Value(DateTime{1700000000123, false, false}),
         R"({"$date": 1700000000123, "utc": false})"},
        {"date-time without zone", Value(DateTime{-86400000, false, true}),
         R"({"$date": -86400000, "utc": false})"},
        {"big integer", Value(BigInt{"-123456789012345678901234567890"}),
         R"({"$bigint": "-123456789012345678901234567890"})"},
        {"references", Value(RefList{"Farmácia", {Key("p_1"), Key(std::uint32_t{7})}}),
         R"({"$refs": "Farmácia", "keys": ["p_1", 7]})"},
    };
}

TEST_F(BoxToolTest, DumpPrintsEveryValueKindInItsJsonForm) {
    const auto cases = valueCases();
    std::vector<std::pair<Key, Value>> batch;
    // The dump comes in key order, so the numbers are padded to two digits: without that, k10
    // would sort ahead of k2 and the lines would not match the cases. This holds for up to 100
    // cases.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string key = (i < 10 ? "k0" : "k") + std::to_string(i);
        batch.emplace_back(Key(key), cases[i].value);
    }
    store().open("kinds")->writeAll(batch);
    store().closeAll();

    const ToolRun result = runOn("dump", "kinds");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const auto printed = lines(result.out);
    // Stops the test on a mismatch, because the loop below indexes printed by case.
    ASSERT_EQ(printed.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string key = (i < 10 ? "k0" : "k") + std::to_string(i);
        EXPECT_EQ(printed[i], "{\"key\": \"" + key + "\", \"value\": " + cases[i].json + "}");
        // The comparison above fixes the wording. This one asks an independent parser whether each
        // line is valid JSON on its own.
        EXPECT_TRUE(nlohmann::json::accept(printed[i]));
    }
}

TEST_F(BoxToolTest, DumpReplaysTheLogInKeyOrderAndStatCountsAsTheStoreDoes) {
    // These two sort differently by encoding. In UTF-8 the bytes begin EF and F0, which puts the
    // fullwidth letter first; in UTF-16 the units begin FF21 and D83D, which puts the emoji first.
    // The dump is expected to follow UTF-16.
    const std::string fullwidthA = "\xEF\xBC\xA1";    // U+FF21
    const std::string grinning = "\xF0\x9F\x98\x80";  // U+1F600, below U+FF21 in UTF-16
    // Seven writes and one remove make the 8 entries read. Five keys stay live (3, 7, "a" and the
    // two symbols), two entries are superseded (the first "a" and "b"), and the remove is the one
    // tombstone: 5 + 2 + 1 = 8.
    auto box = store().open("log");
    box->write("b", 1);
    box->write("a", 2);
    box->write(std::uint32_t{7}, 3);
    box->write(fullwidthA, 4);
    box->write(grinning, 5);
    box->write(std::uint32_t{3}, 6);
    box->write("a", "novo");
    box->remove("b");

    // The box stays open: the tool reads beside the application without its lock.
    const ToolRun dump = runOn("dump", "log");
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.err, "");
    // Number keys come before text keys and in numeric order, so 3 precedes 7 although it was
    // written later.
    EXPECT_EQ(lines(dump.out), (std::vector<std::string>{
                                   R"({"key": 3, "value": 6})",
                                   R"({"key": 7, "value": 3})",
                                   R"({"key": "a", "value": "novo"})",
                                   "{\"key\": \"" + grinning + "\", \"value\": 5}",
                                   "{\"key\": \"" + fullwidthA + "\", \"value\": 4}",
                               }));

    const ToolRun stat = runOn("stat", "log");
    EXPECT_EQ(stat.exitCode, 0);
    EXPECT_EQ(stat.err, "");
    EXPECT_EQ(lines(stat.out), (std::vector<std::string>{
                                   "entries read: 8",
                                   "live keys: " + std::to_string(box->count()),
                                   "superseded: " + std::to_string(box->supersededCount()),
                                   "tombstones: 1",
                                   "file bytes: " + std::to_string(box->fileSize()),
                               }));
    // The lines above compare the tool with the store. These fixed numbers catch the case where
    // both miscount alike.
    EXPECT_EQ(box->count(), 5u);
    EXPECT_EQ(box->supersededCount(), 2u);
}

TEST_F(BoxToolTest, AnEmptyBoxFilePrintsNothing) {
    // Opening a box is enough to create its file, with no bytes in it.
    store().open("empty");
    store().closeAll();
    ASSERT_EQ(fs::file_size(boxFile("empty")), 0u);

    const ToolRun dump = runOn("dump", "empty");
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.out, "");
    EXPECT_EQ(dump.err, "");
    const ToolRun stat = runOn("stat", "empty");
    EXPECT_EQ(stat.out,
              "entries read: 0\nlive keys: 0\nsuperseded: 0\ntombstones: 0\nfile bytes: 0\n");
}

// One way of damaging a file that holds the keys a, b and c.
struct DamageCase {
    const char* name;
    // Damages the file of three entries that end at the given offsets; returns where the
    // damaged tail starts.
    std::function<std::uint64_t(Bytes&, const std::vector<std::uint64_t>&)> damage;
    // The keys of the entries before the damage, which both the tool and the store must still
    // give.
    std::vector<std::string> survivors;
};

TEST_F(BoxToolTest, ADamagedTailIsNamedAndTheEntriesBeforeItAreDumped) {
    const std::vector<DamageCase> cases{
        {"last entry torn",
         [](Bytes& file, const auto& ends) {
             // Three bytes fewer cut into the last entry, so the tail starts where the second one
             // ended.
             file.resize(file.size() - 3);
             return ends[1];
         },
         {"a", "b"}},
        {"short length field",
         [](Bytes& file, const auto& ends) {
             // Two bytes are too few for the four of a length field.
             file.insert(file.end(), {0x05, 0x00});
             return ends[2];
         },
         {"a", "b", "c"}},
        {"length below the minimum",
         [](Bytes& file, const auto& ends) {
             // A length of 4 cannot be right, since the length field and the checksum alone take 8
             // bytes.
             file.insert(file.end(), {4, 0, 0, 0, 0, 0, 0, 0});
             return ends[2];
         },
         {"a", "b", "c"}},
        {"length past the end",
         [](Bytes& file, const auto& ends) {
             // Claims 255 bytes where the file has 8 left.
             file.insert(file.end(), {0xFF, 0, 0, 0, 1, 2, 3, 4});
             return ends[2];
         },
         {"a", "b", "c"}},
        {"flipped byte in the middle entry",
         [](Bytes& file, const auto& ends) {
             // Offset 7 lies behind the four length bytes, so the length still reads correctly and
             // the checksum is what fails. The whole entry c after it is given up as well: reading
             // stops at the first damage.
             file[ends[0] + 7] ^= 0x40;
             return ends[0];
         },
         {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "torn";
        store().destroy(name);
        auto box = store().open(name);
        std::vector<std::uint64_t> ends;
        // Entries are appended, so the file size after each write is the offset where that entry
        // ends. The damage functions count on these three offsets.
        box->write("a", 1);
        ends.push_back(box->fileSize());
        box->write("b", "dois");
        ends.push_back(box->fileSize());
        box->write("c", 3.5);
        ends.push_back(box->fileSize());
        // The files are let go before the test rewrites them, and box is not used again for this
        // case.
        store().closeAll();
        Bytes file = readBytes(boxFile(name));
        const std::uint64_t damagedAt = c.damage(file, ends);
        writeBytes(boxFile(name), file);

        const ToolRun dump = runOn("dump", name);
        // A damaged tail is reported on the error output but does not count as a failure, unlike
        // the entry that does not decode in the next test.
        EXPECT_EQ(dump.exitCode, 0);
        EXPECT_EQ(dump.err, "damaged tail at byte " + std::to_string(damagedAt) + "\n");
        std::vector<std::string> dumpedKeys;
        for (const auto& line : lines(dump.out)) {
            dumpedKeys.push_back(nlohmann::json::parse(line).at("key").get<std::string>());
        }
        EXPECT_EQ(dumpedKeys, c.survivors);

        const ToolRun stat = runOn("stat", name);
        EXPECT_EQ(stat.exitCode, 0);
        EXPECT_EQ(lines(stat.out).back(), "damaged tail at byte: " + std::to_string(damagedAt));
        EXPECT_NE(stat.out.find("file bytes: " + std::to_string(file.size()) + "\n"),
                  std::string::npos);

        // The store, which does cut the tail, keeps the same entries.
        std::vector<std::string> storeKeys;
        for (const Key& key : store().open(name)->keys()) {
            storeKeys.push_back(key.text());
        }
        EXPECT_EQ(storeKeys, c.survivors);
        // Opening the box cut the file at the very offset the tool had named. That is also why the
        // tool has to run before the store opens the box again.
        EXPECT_EQ(fs::file_size(boxFile(name)), damagedAt);
        store().destroy(name);
        // Files that the store kept beside the box would otherwise be there for the next case.
        for (const auto& item : fs::directory_iterator(boxDir())) {
            fs::remove(item.path());
        }
    }
}

// An entry that is whole by its length and checksum but whose bytes make no sense, with the
// message both the store and the tool must give for it.
struct UnreadableCase {
    const char* name;
    Bytes keyAndValue;
    const char* message;
};

TEST_F(BoxToolTest, AnEntryThatDoesNotDecodeFailsWithTheStoresMessage) {
    const std::vector<UnreadableCase> cases{
        {"unknown value type",
         {1, 1, 'x', 13},
         "Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
        {"unknown key type", {2, 0, 0, 0, 0, 0}, "Unsupported key type. Frame might be corrupted."},
        {"count past the entry",
         {1, 1, 'x', 4, 0xFF, 0xFF, 0xFF, 0xFF},
         "Not enough bytes available."},
        {"text that is not UTF-8",
         {1, 1, 'x', 4, 1, 0, 0, 0, 0xFF},
         "Cannot read, text is not valid UTF-8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "bad";
        store().destroy(name);
        // A good entry goes first, so the bad one does not start at byte 0 and the reported offset
        // has to be worked out.
        store().open(name)->write("a", 1);
        store().closeAll();
        Bytes file = readBytes(boxFile(name));
        // The size before the bad entry is added is the offset at which it starts.
        const std::uint64_t badAt = file.size();
        const Bytes bad = rawEntry(c.keyAndValue);
        file.insert(file.end(), bad.begin(), bad.end());
        writeBytes(boxFile(name), file);

        const std::string expected =
            "velastra-box: entry at byte " + std::to_string(badAt) + ": " + c.message + "\n";
        // stat has to fail in the same way, although it prints counts and no values. The good
        // entry before the bad one is not printed either: the output stays empty and the exit code
        // is 1.
        for (const char* command : {"dump", "stat"}) {
            SCOPED_TRACE(command);
            const ToolRun result = runOn(command, name);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, expected);
        }
        // The store must refuse the box with the same words. Reaching ADD_FAILURE means that open
        // returned without throwing.
        try {
            store().open(name);
            ADD_FAILURE() << "the store opened a box with an unreadable entry";
        } catch (const StoreError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        store().destroy(name);
    }
}

TEST_F(BoxToolTest, UsageErrorsAndUnreadableFilesExitWithTwo) {
    store().open("kv")->write("sale_seq", 1);
    store().closeAll();
    const std::string file = boxFile("kv").string();
    const std::string missing = (boxDir() / "missing.box").string();
    // Each case pairs the arguments with a part of the message. Exit code 2 stands for a call or a
    // file the tool cannot work with, against 1 for an entry that does not decode.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "usage: velastra-box"},
        {{"dump"}, "usage: velastra-box"},
        {{"dump", file, file}, "usage: velastra-box"},
        {{"show", file}, "unknown command show"},
        {{"dump", missing}, "cannot open " + missing + ": No such file or directory"},
        {{"stat", boxDir().string()}, "it is a directory"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolRun result = run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
    // Asking for a file that is not there must not create it.
    EXPECT_FALSE(fs::exists(missing));
}

// A sale-like record under its own key, as the sales box holds them.
Value saleRecord(int n) {
    // The values vary with n, so a record that came back under the wrong key would not compare
    // equal: n = 7 gives receipt 7, a total of 175.0 and a quantity of 7 % 5 + 1 = 3.
    return Value(Map{{"id", "s_" + std::to_string(n)},
                     {"receiptNo", n},
                     {"total", 25.0 * n},
                     {"items", ValueList{Value(Map{{"qty", n % 5 + 1}, {"unitPrice", 25.0}})}}});
}

std::string saleKey(int n) {
    // Adding 1000 gives the keys one width, so 7 becomes s_1007. The recover test takes the number
    // back out by dropping "s_" and subtracting 1000.
    return "s_" + std::to_string(1000 + n);
}

// The range runs from its first byte up to but not including its second. Two equal numbers mean
// that nothing written was lost.
struct RecoverCase {
    const char* name;
    // Damages the file, whose entries start at `starts`, and returns the byte range of the
    // original file that no longer holds what was written.
    std::function<std::pair<std::uint64_t, std::uint64_t>(Bytes&,
                                                          const std::vector<std::uint64_t>&)>
        damage;
};

// As a pharmacy meets it: the program opens the damaged box (the store cuts it and keeps the
// cut bytes, or start-up sets an unreadable file aside), sales go on, and recover is then run
// on the box file and every file kept beside it.
TEST_F(BoxToolTest, RecoverBringsBackEveryUndamagedEntryAndItsOutputOpens) {
    const std::vector<RecoverCase> cases{
        {"flipped byte in the middle",
         [](Bytes& file, const std::vector<std::uint64_t>&) {
             // A single byte is hit, so just the entry around it may be missing afterwards.
             const std::uint64_t at = file.size() / 2;
             file[at] ^= 0x10;
             return std::pair{at, at + 1};
         }},
        {"flipped byte in a length field",
         [](Bytes& file, const std::vector<std::uint64_t>& starts) {
             // Changes the second byte of a length and so shifts it by 256. The way to the next
             // entry is wrong then, and recover has to find the following entries without it.
             const std::uint64_t at = starts[starts.size() / 2] + 1;
             file[at] ^= 0x01;
             return std::pair{at, at + 1};
         }},
        {"zeroed block",
         [](Bytes& file, const std::vector<std::uint64_t>&) {
             const std::uint64_t at = file.size() / 3;
             // Wipes out a stretch that can span several entries, lengths and checksums included.
             std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at), 700, 0);
             return std::pair{at, at + 700};
         }},
        {"torn tail",
         [](Bytes& file, const std::vector<std::uint64_t>&) {
             const std::uint64_t at = file.size() - 9;
             // Cuts into the last entry. The range reaches to the largest number, so no entry
             // counts as lying behind it.
             file.resize(at);
             return std::pair{at, std::numeric_limits<std::uint64_t>::max()};
         }},
        {"entry whose value does not read",
         [](Bytes& file, const std::vector<std::uint64_t>& starts) {
             // Type byte 13 in a whole entry: start-up sets the whole file aside.
             const Bytes bad = rawEntry({0x01, 1, 'x', 13});
             // The bad entry is put in between two others and overwrites nothing, so every entry
             // that was written must come back.
             const std::uint64_t at = starts[starts.size() / 2];
             file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bad.begin(), bad.end());
             return std::pair{at, at};
         }},
    };
    constexpr int kSales = 80;
    constexpr int kSalesAfter = 3;
    for (const RecoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the files kept aside in the case before as well, or they would be handed to
        // recover again.
        fs::remove_all(boxDir());
        auto box = store().open("sales");
        for (int n = 0; n < kSales; ++n) {
            box->write(saleKey(n), saleRecord(n));
        }
        store().closeAll();

        Bytes file = readBytes(boxFile("sales"));
        std::vector<std::uint64_t> starts;
        std::vector<std::uint64_t> ends;
        std::vector<std::string> keys;
        // The offsets are taken from the file while it is whole, and the damage range refers to
        // the same positions.
        scanBoxFile(file, [&](ScannedEntry& entry) {
            starts.push_back(entry.offset);
            ends.push_back(entry.offset + entry.length);
            keys.push_back(entry.layout.key.text());
        });
        const auto [from, to] = c.damage(file, starts);
        writeBytes(boxFile("sales"), file);
        std::set<std::string> expected;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // An entry survives if it ends at or before the range or starts at or after its end.
            // One that covers bytes 100 to 160 survives damage to [160, 161) but not to [159,
            // 160).
            if (ends[i] <= from || starts[i] >= to || from == to) {
                expected.insert(keys[i]);
            }
        }

        try {
            box = store().open("sales");
        } catch (const StoreError&) {
            // With an unreadable entry the store refuses the box. The test then renames the file,
            // as start-up would, and begins a new box in its place.
            fs::rename(boxFile("sales"), boxDir() / "sales.box.unreadable-20261216T090000");
            box = store().open("sales");
        }
        // These sales, 80 to 82, go into the box opened after the damage, while older ones may be
        // found only in the file kept beside it. recover has to bring both together.
        for (int n = kSales; n < kSales + kSalesAfter; ++n) {
            box->write(saleKey(n), saleRecord(n));
            expected.insert(saleKey(n));
        }
        store().closeAll();

        // recover takes its inputs first and the output last. Only files with the two prefixes are
        // added, so anything else in the folder is left out.
        std::vector<std::string> args{"recover", boxFile("sales").string()};
        for (const auto& item : fs::directory_iterator(boxDir())) {
            const std::string name = item.path().filename().string();
            if (name.starts_with("sales.box.cut-") || name.starts_with("sales.box.unreadable-")) {
                args.push_back(item.path().string());
            }
        }
        // The command and the box file make two, so more than two means that at least one kept
        // file was found.
        ASSERT_GT(args.size(), 2u) << "nothing was kept beside the damaged box";
        const fs::path outDir = _root / "recovered";
        fs::remove_all(outDir);
        fs::create_directories(outDir);
        // Lies outside the box folder, so the snapshots do not see it, and is named so that a
        // store can open it as "sales".
        args.push_back((outDir / "sales.box").string());
        const auto before = snapshot();
        const ToolRun result = run(args);
        EXPECT_EQ(snapshot(), before) << "recover changed its inputs";
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(std::to_string(expected.size()) + " live entries written"),
                  std::string::npos)
            << result.out;

        // A second store over the output folder shows that the result is a box the application can
        // open, not merely one the tool calls written.
        BoxStore outStore(outDir.string());
        auto recovered = outStore.open("sales");
        std::set<std::string> found;
        for (const Key& key : recovered->keys()) {
            const std::string& text = key.text();
            found.insert(text);
            const int n = std::stoi(text.substr(2)) - 1000;
            // The number in the key tells which record to expect, so the contents are compared and
            // not just the keys.
            EXPECT_EQ(recovered->read(key), saleRecord(n)) << text;
        }
        EXPECT_EQ(found, expected);
        // expected is worked out from the damage, so a range that was far too wide would excuse
        // heavy losses. This bound of 80 - 8 = 72 keeps that from passing unnoticed.
        EXPECT_GE(found.size(), kSales - 8u);
    }
}

TEST_F(BoxToolTest, RecoverWritesOnlyANewFile) {
    store().open("kv")->write("sale_seq", 1);
    store().closeAll();
    const std::string file = boxFile("kv").string();
    // A FIFO would make the read wait for ever, a device would never end it.
    const std::string fifo = (_root / "fifo.box").string();
    // Made outside the box folder, because snapshot reads every file there and would itself wait
    // on it. Nothing ever writes to it, so a tool that read it would not end and run would not
    // return.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto before = snapshot();
    const std::string out = (_root / "out.box").string();
    // With a single path there is no output, and with the same file twice the output is the
    // existing input, so the first two cases stop for different reasons.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"recover", file}, "usage: velastra-box"},
        {{"recover", file, file}, "already exists"},
        {{"recover", file, (boxDir() / "missing.box").string(), out}, "No such file or directory"},
        {{"recover", fifo, out}, "not a regular file"},
        {{"recover", "/dev/zero", out}, "not a regular file"},
        {{"dump", fifo}, "not a regular file"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolRun result = run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        EXPECT_EQ(snapshot(), before);
        // After a refused call there must be no output file, not even an empty one. The next case
        // would then meet an existing file and fail for the wrong reason.
        EXPECT_FALSE(fs::exists(_root / "out.box"));
    }
}

}  // namespace
