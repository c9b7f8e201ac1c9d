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

// Makes chosen file calls fail under an open box and checks what is left in memory, in the file
// and after reopening. This fixture puts a faulty file system under the store, and the tests arm
// faults on it once the box has its starting contents. One parameterized suite breaks the append
// to the box file, where the write must throw and leave no trace. The other breaks the compaction
// that a write sets off, where the write must succeed and the failure shows only on the console.
// Batches that cannot be encoded need no fault and run on the plain fixture.
class WithFaultyFiles : public StoreTest {
protected:
    std::shared_ptr<FileSystem> fileSystem() override { return files; }

    // The test and the store share this one instance, so a fault armed here also reaches a box
    // that is already open.
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
};

// `failing` is kept apart from `faults` because a case may arm two: when the write fails and the
// truncation after it fails too, the error reported must still be that of the write.
struct FaultCase {
    std::string name;
    std::vector<Fault> faults;  // on the box file
    FileCall failing;           // the call whose error the write reports
    // GoogleTest finds this by argument-dependent lookup and prints the case by its name instead
    // of its raw bytes.
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class FailedAppend : public WithFaultyFiles, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FailedAppend, IsRolledBackAndTheNextAppendStartsAtTheWriteOffset) {
    const FaultCase& c = GetParam();
    const std::string path = boxFile("sales").string();
    auto box = store().open("sales");
    box->write("old", "v1");
    box->write("old2", "w1");
    box->write("old2", "w2");
    const std::uint64_t offset = box->fileSize();
    // This is 1 here, for the first value of "old2". The batch replaces "old" as well, so a
    // rollback that forgot the count would leave 2.
    const std::uint64_t superseded = box->supersededCount();

    // Armed only now, so that the setup writes above go through and the batch is the first to meet
    // the faults.
    for (const Fault& fault : c.faults) {
        files->arm(fault);
    }
    try {
        box->writeAll({{"old", "v2"}, {"new", Map{{Value("total"), Value(12.5)}}}});
        // `FAIL` returns from the test, so the rollback checks below run only after the expected
        // error.
        FAIL() << "the write succeeded";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.what(), FaultyFileSystem::errorText(c.failing, path));
    }
    EXPECT_EQ(box->read("old"), Value("v1"));
    EXPECT_EQ(box->read("new"), std::nullopt);
    EXPECT_EQ(box->keys(), (std::vector<Key>{"old", "old2"}));
    EXPECT_EQ(box->supersededCount(), superseded);
    EXPECT_EQ(box->fileSize(), offset);

    files->disarm();
    box->write("later", "v3");
    // Where the truncation failed, the file is still longer than the write offset at this point.
    // Equal sizes show that the new append also got rid of leftovers reaching past its own end.
    EXPECT_EQ(box->fileSize(), std::filesystem::file_size(boxFile("sales")));
    box->close();

    // Cleared so that the last check sees only what the reopening prints.
    console.clear();
    box = store().open("sales");
    EXPECT_EQ(box->keys(), (std::vector<Key>{"later", "old", "old2"}));
    EXPECT_EQ(box->read("old"), Value("v1"));
    EXPECT_EQ(box->read("old2"), Value("w2"));
    EXPECT_EQ(box->read("later"), Value("v3"));
    // Reads the raw entries, as the box's own view would hide a leftover that a later entry
    // supersedes. No entry of the failed batch may appear, whole or in part.
    EXPECT_EQ(keysOf(entriesOf(readFile(boxFile("sales")))),
              (std::vector<Key>{"old", "old2", "old2", "later"}));
    EXPECT_FALSE(consoleShows("Recovering corrupted box."));
}

// The suffix ".box" does not match a compaction file, which ends in ".boxc". `bytesWritten` is how
// much of a failing write still reaches the file.
Fault onBoxFile(FileCall call, std::size_t bytesWritten = 0) {
    return Fault{.call = call, .onPath = pathEndsWith(".box"), .bytesWritten = bytesWritten};
}

// Paired with another fault, this makes the cleanup after a failed append fail as well.
const Fault kTruncateFails = onBoxFile(FileCall::truncate);

// A first entry left whole matters more than a torn one: it would be readable by itself, and
// reopening would then show "old" as "v2". The byte counts go with the encoded size of that entry,
// so check them when changing the batch.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailedAppend,
    ::testing::Values(
        FaultCase{"NothingWritten", {onBoxFile(FileCall::write, 0)}, FileCall::write},
        FaultCase{"PartOfTheFirstEntryWritten", {onBoxFile(FileCall::write, 5)}, FileCall::write},
        FaultCase{"FirstEntryWrittenWholly", {onBoxFile(FileCall::write, 20)}, FileCall::write},
        // The bytes written stay; the next append must overwrite them.
        FaultCase{"PartWrittenAndNotTruncated",
                  {onBoxFile(FileCall::write, 5), kTruncateFails},
                  FileCall::write},
        FaultCase{"FirstEntryWrittenAndNotTruncated",
                  {onBoxFile(FileCall::write, 20), kTruncateFails},
                  FileCall::write},
        FaultCase{"SyncFails", {onBoxFile(FileCall::sync)}, FileCall::sync},
        // The whole batch stays in the file, longer than the next one.
        FaultCase{"SyncFailsAndNotTruncated",
                  {onBoxFile(FileCall::sync), kTruncateFails},
                  FileCall::sync}),
    [](const auto& p) { return p.param.name; });

// Values and keys that cannot be encoded fail the batch before anything reaches the file.
class UnwritableBatch : public StoreTest {};

TEST_F(UnwritableBatch, IsRolledBackWholly) {
    // Most batches put valid pairs before the bad one, so the rollback has something to undo.
    // Neither 0xFF nor 0xC0 can occur in UTF-8, and the key of 256 bytes is one over the limit.
    const std::vector<std::pair<std::string, std::vector<std::pair<Key, Value>>>> batches = {
        {"TextNotUtf8", {{"old", "v2"}, {"new", 1}, {"bad", Value(std::string("\xFF"))}}},
        {"KeyOver255Bytes", {{"old", "v2"}, {Key(std::string(256, 'k')), 1}}},
        {"KeyNotUtf8", {{"new", 1}, {Key(std::string("\xC0")), 1}}},
        {"BigIntNotDecimal", {{"old", "v2"}, {"big", BigInt{"12a"}}}},
    };
    auto box = store().open("kv");
    box->write("old", "v1");
    const Bytes file = readFile(boxFile("kv"));

    // The same box takes each batch in turn, so anything left by one would also show in the next.
    for (const auto& [name, batch] : batches) {
        SCOPED_TRACE(name);
        EXPECT_THROW(box->writeAll(batch), StoreError);
        EXPECT_EQ(box->read("old"), Value("v1"));
        EXPECT_EQ(box->keys(), std::vector<Key>{"old"});
        // Replacing "old" would have counted its first entry as superseded, giving 1.
        EXPECT_EQ(box->supersededCount(), 0u);
        EXPECT_EQ(readFile(boxFile("kv")), file);
    }
}

// A compaction that fails after a write has stored its batch must not fail that write, and
// must not leave its partial file taking the space that the next writes need.
struct CompactionFault {
    std::string name;
    Fault fault;  // on the compaction file
    friend void PrintTo(const CompactionFault& c, std::ostream* out) { *out << c.name; }
};

class FailingCompaction : public WithFaultyFiles,
                          public ::testing::WithParamInterface<CompactionFault> {};

TEST_P(FailingCompaction, LeavesTheTriggeringWriteStoredAndNoCompactionFile) {
    const Fault& fault = GetParam().fault;
    auto box = store().open("kv");
    for (int n = 0; n <= 60; ++n) {
        box->write("sale_seq", n);
    }
    // The 61 writes of 0 to 60 leave 60 superseded entries and no compaction so far. The next
    // write is the one that sets it off, so a changed threshold shows up here first.
    ASSERT_EQ(box->supersededCount(), 60u);

    std::string failedPath;
    // Records the path at the moment of failure, so the expected message can be built without
    // assuming which path the call was given.
    files->onFailure([&failedPath](FileCall, const std::string& path) { failedPath = path; });
    files->arm(fault);
    EXPECT_NO_THROW(box->write("sale_seq", 61));
    EXPECT_EQ(box->read("sale_seq"), Value(61));
    // The write itself reports nothing; this one console line is the only sign of the failed
    // compaction.
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find(FaultyFileSystem::errorText(fault.call, failedPath)),
              std::string::npos)
        << console[0];
    EXPECT_FALSE(std::filesystem::exists(boxFile("kv", ".boxc")));

    // No second attempt until the box is opened again, and the obsolete entries are still
    // counted: they are still in the file.
    EXPECT_NO_THROW(box->write("sale_seq", 62));
    EXPECT_EQ(console.size(), 1u);
    EXPECT_EQ(box->supersededCount(), 62u);
    // Asking for a compaction directly does not throw here either, and leaves the count and the
    // files as they were.
    box->compact();
    EXPECT_EQ(box->supersededCount(), 62u);
    EXPECT_FALSE(std::filesystem::exists(boxFile("kv", ".boxc")));
    box->close();

    // Disarmed first, so that the reopening meets no faults.
    files->disarm();
    box = store().open("kv");
    EXPECT_EQ(box->read("sale_seq"), Value(62));
    // The values 0 to 62 make 63 entries, so all the superseded ones are still there and no
    // compacted file has taken the place of this one.
    EXPECT_EQ(entriesOf(readFile(boxFile("kv"))).size(), 63u) << "the old file stays in force";
}

// Calls on the box file itself stay unharmed, so the append of the triggering write succeeds and
// only the compaction after it fails.
Fault onCompactionFile(FileCall call, std::size_t bytesWritten = 0) {
    return Fault{.call = call, .onPath = pathEndsWith(".boxc"), .bytesWritten = bytesWritten};
}

// The cases follow a compaction from creating its file to renaming it. In the last one the new
// file is already complete, yet it must be deleted like a partial one.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailingCompaction,
    ::testing::Values(CompactionFault{"CannotCreateTheFile", onCompactionFile(FileCall::open)},
                      CompactionFault{"NothingWritten", onCompactionFile(FileCall::write)},
                      CompactionFault{"PartWritten", onCompactionFile(FileCall::write, 7)},
                      CompactionFault{"SyncFails", onCompactionFile(FileCall::sync)},
                      CompactionFault{"RenameFails", onCompactionFile(FileCall::rename)}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace velastra::store::test
