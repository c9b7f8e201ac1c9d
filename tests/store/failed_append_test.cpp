// A batch whose append fails is rolled back in memory and leaves nothing in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "store/store_error.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

class WithFaultyFiles : public StoreTest {
protected:
    std::shared_ptr<FileSystem> fileSystem() override { return files; }

    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
};

struct FaultCase {
    std::string name;
    FaultyFileSystem::Faults faults;
    bool failsInSync;  // else in the write
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class FailedAppend : public WithFaultyFiles, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FailedAppend, IsRolledBackAndTheNextAppendStartsAtTheWriteOffset) {
    const FaultCase& c = GetParam();
    const std::string path = boxFile("sales").string();
    auto box = BoxStore::open("sales");
    box->write("old", "v1");
    box->write("old2", "w1");
    box->write("old2", "w2");
    const std::uint64_t offset = box->fileSize();
    const std::uint64_t superseded = box->supersededCount();

    *files->faults = c.faults;
    try {
        box->writeAll({{"old", "v2"}, {"new", Map{{Value("total"), Value(12.5)}}}});
        FAIL() << "the write succeeded";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.what(), c.failsInSync ? FaultyFileSystem::syncError(path)
                                              : FaultyFileSystem::writeError(path));
    }
    EXPECT_EQ(box->read("old"), Value("v1"));
    EXPECT_EQ(box->read("new"), std::nullopt);
    EXPECT_EQ(box->keys(), (std::vector<Key>{"old", "old2"}));
    EXPECT_EQ(box->supersededCount(), superseded);
    EXPECT_EQ(box->fileSize(), offset);

    *files->faults = {};
    box->write("later", "v3");
    EXPECT_EQ(box->fileSize(), std::filesystem::file_size(boxFile("sales")));
    box->close();

    console.clear();
    box = BoxStore::open("sales");
    EXPECT_EQ(box->keys(), (std::vector<Key>{"later", "old", "old2"}));
    EXPECT_EQ(box->read("old"), Value("v1"));
    EXPECT_EQ(box->read("old2"), Value("w2"));
    EXPECT_EQ(box->read("later"), Value("v3"));
    EXPECT_EQ(keysOf(entriesOf(readFile(boxFile("sales")))),
              (std::vector<Key>{"old", "old2", "old2", "later"}));
    EXPECT_FALSE(consoleShows("Recovering corrupted box."));
}

FaultyFileSystem::Faults writeFailsAfter(std::size_t bytes, bool truncateFails = false) {
    FaultyFileSystem::Faults faults;
    faults.writeFailsAfter = bytes;
    faults.truncateFails = truncateFails;
    return faults;
}

FaultyFileSystem::Faults syncFails() {
    FaultyFileSystem::Faults faults;
    faults.syncFails = true;
    return faults;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedAppend,
    ::testing::Values(FaultCase{"NothingWritten", writeFailsAfter(0), false},
                      FaultCase{"PartOfTheFirstEntryWritten", writeFailsAfter(5), false},
                      FaultCase{"FirstEntryWrittenWholly", writeFailsAfter(20), false},
                      // The bytes written stay; the next append must overwrite them.
                      FaultCase{"PartWrittenAndNotTruncated", writeFailsAfter(5, true), false},
                      FaultCase{"FirstEntryWrittenAndNotTruncated", writeFailsAfter(20, true),
                                false},
                      FaultCase{"SyncFails", syncFails(), true}),
    [](const auto& p) { return p.param.name; });

// Values and keys that cannot be encoded fail the batch before anything reaches the file.
class UnwritableBatch : public StoreTest {};

TEST_F(UnwritableBatch, IsRolledBackWholly) {
    const std::vector<std::pair<std::string, std::vector<std::pair<Key, Value>>>> batches = {
        {"TextNotUtf8", {{"old", "v2"}, {"new", 1}, {"bad", Value(std::string("\xFF"))}}},
        {"KeyOver255Bytes", {{"old", "v2"}, {Key(std::string(256, 'k')), 1}}},
        {"KeyNotUtf8", {{"new", 1}, {Key(std::string("\xC0")), 1}}},
        {"BigIntNotDecimal", {{"old", "v2"}, {"big", BigInt{"12a"}}}},
    };
    auto box = BoxStore::open("kv");
    box->write("old", "v1");
    const Bytes file = readFile(boxFile("kv"));

    for (const auto& [name, batch] : batches) {
        SCOPED_TRACE(name);
        EXPECT_THROW(box->writeAll(batch), StoreError);
        EXPECT_EQ(box->read("old"), Value("v1"));
        EXPECT_EQ(box->keys(), std::vector<Key>{"old"});
        EXPECT_EQ(box->supersededCount(), 0u);
        EXPECT_EQ(readFile(boxFile("kv")), file);
    }
}

// A compaction that fails after a write has stored its batch must not fail that write.
class FailingCompaction : public WithFaultyFiles {};

TEST_F(FailingCompaction, LeavesTheTriggeringWriteStoredAndTellsTheConsole) {
    auto box = BoxStore::open("kv");
    for (int n = 0; n <= 60; ++n) {
        box->write("sale_seq", n);
    }
    ASSERT_EQ(box->supersededCount(), 60u);

    files->faults->renameFails = true;
    EXPECT_NO_THROW(box->write("sale_seq", 61));
    EXPECT_EQ(box->read("sale_seq"), Value(61));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("Permission denied"), std::string::npos) << console[0];

    // No second attempt until the box is opened again.
    EXPECT_NO_THROW(box->write("sale_seq", 62));
    EXPECT_EQ(console.size(), 1u);
    box->close();

    files->faults->renameFails = false;
    box = BoxStore::open("kv");
    EXPECT_EQ(box->read("sale_seq"), Value(62));
    EXPECT_EQ(entriesOf(readFile(boxFile("kv"))).size(), 63u) << "the old file stays in force";
    EXPECT_FALSE(std::filesystem::exists(boxFile("kv", ".boxc")));
}

}  // namespace
}  // namespace velastra::store::test
