// The in-memory file system keeps what a crash would leave: the fault injection test can trust
// its crashes only as far as these cases hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/memory_file_system.h"
#include "store/store_error.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

const std::string kDir = "/shop";
const std::string kOld = kDir + "/old.box";  // durable, holding "old"
const std::string kNew = kDir + "/new.box";

struct CrashCase {
    std::string name;
    std::function<void(MemoryFileSystem&)> before;            // what happens before the crash
    std::map<std::string, std::optional<std::string>> after;  // each file's bytes, or missing
    // GoogleTest finds this function by argument lookup and prints the case's name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }
};

class MemoryFileSystemCrash : public ::testing::TestWithParam<CrashCase> {};

// Each case starts from its own file system with one durable file, acts on it, and then examines
// the separate file system that afterCrash returns.
TEST_P(MemoryFileSystemCrash, LeavesOnlyWhatWasSynced) {
    const CrashCase& c = GetParam();
    MemoryFileSystem files;
    files.putDurable(kOld, textBytes("old"));
    c.before(files);
    const auto crashed = files.afterCrash();
    for (const auto& [path, bytes] : c.after) {
        SCOPED_TRACE(path);
        // An assertion that ends the test, because reading a file that is missing would throw and
        // hide which expectation failed. A case without bytes expects the path to be gone.
        ASSERT_EQ(crashed->exists(path), bytes.has_value());
        if (bytes) {
            EXPECT_EQ(crashed->readAll(path), textBytes(*bytes));
        }
    }
}

// Writes at the current end of the file, creating it if it is missing. The sync covers the file's
// bytes but not a new name, which needs syncDirectory as well; closing the file on return makes
// nothing durable.
void append(MemoryFileSystem& files, const std::string& path, const std::string& text, bool sync) {
    auto file = files.openForAppend(path);
    file->writeAt(file->size(), textBytes(text));
    if (sync) {
        file->sync();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryFileSystemCrash,
    ::testing::Values(CrashCase{"UnsyncedWriteIsLost",
                                [](MemoryFileSystem& f) { append(f, kOld, "+more", false); },
                                {{kOld, "old"}}},
                      CrashCase{"SyncedWriteStays",
                                [](MemoryFileSystem& f) { append(f, kOld, "+more", true); },
                                {{kOld, "old+more"}}},
                      CrashCase{"UnsyncedTruncateIsUndone",
                                [](MemoryFileSystem& f) { f.openForAppend(kOld)->truncate(1); },
                                {{kOld, "old"}}},
                      CrashCase{"NewFileWithoutDirectorySyncIsLost",
                                [](MemoryFileSystem& f) { append(f, kNew, "new", true); },
                                {{kNew, std::nullopt}}},
                      CrashCase{"NewFileAfterDirectorySyncStays",
                                [](MemoryFileSystem& f) {
                                    append(f, kNew, "new", true);
                                    f.syncDirectory(kDir);
                                },
                                {{kNew, "new"}}},
                      CrashCase{"RenameWithoutDirectorySyncIsUndone",
                                [](MemoryFileSystem& f) {
                                    // The bytes are synced but the directory is not, so the crash
                                    // undoes both the new name and the rename: the old file is
                                    // back with its old bytes.
                                    append(f, kNew, "new", true);
                                    f.rename(kNew, kOld);
                                },
                                {{kOld, "old"}, {kNew, std::nullopt}}},
                      CrashCase{"RenameAfterDirectorySyncStays",
                                [](MemoryFileSystem& f) {
                                    append(f, kNew, "new", true);
                                    f.rename(kNew, kOld);
                                    // One directory sync after the rename is enough for both the
                                    // creation and the replacement. These are the steps for
                                    // replacing a file durably: write, sync, rename, sync the
                                    // directory.
                                    f.syncDirectory(kDir);
                                },
                                {{kOld, "new"}, {kNew, std::nullopt}}},
                      CrashCase{"RenamedDirectoryKeepsItsFilesAfterACrash",
                                [](MemoryFileSystem& f) {
                                    f.putDurable(kDir + "/copy.partial/kv.box", textBytes("kv"));
                                    // No directory sync follows, and the new name is still
                                    // expected after the crash. Renaming a directory is durable at
                                    // once here, unlike renaming a file.
                                    f.rename(kDir + "/copy.partial", kDir + "/copy");
                                },
                                {{kDir + "/copy/kv.box", "kv"},
                                 {kDir + "/copy.partial/kv.box", std::nullopt}}},
                      CrashCase{"RemoveWithoutDirectorySyncIsUndone",
                                [](MemoryFileSystem& f) { f.remove(kOld); },
                                {{kOld, "old"}}}),
    [](const auto& p) { return p.param.name; });

TEST(MemoryFileSystem, LockIsRefusedWhileHeldAndFailuresNameThePath) {
    MemoryFileSystem files;
    files.createDirectories(kDir);
    // The lock lasts as long as this object, so it must stay in a variable while the second
    // attempt is made.
    auto held = files.lock(kDir + "/kv.lock");
    try {
        files.lock(kDir + "/kv.lock");
        ADD_FAILURE() << "a held lock was taken again";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot lock /shop/kv.lock: Resource temporarily unavailable (errno 11)");
    }
    // Destroying the object releases the lock, so the same path can be locked again.
    held.reset();
    EXPECT_NO_THROW(files.lock(kDir + "/kv.lock"));
    EXPECT_THROW(files.readAll(kDir + "/missing.box"), StoreError);
    EXPECT_THROW(files.openForAppend("/elsewhere/kv.box"), StoreError) << "no such directory";
}

// A mapping sees the file as it was read, and the file cannot be cut below the end of a mapping
// that lives: the store must never leave a mapping over bytes it cuts.
TEST(MemoryFileSystem, AMappedFileIsNotCutBelowTheMappingsEnd) {
    MemoryFileSystem files;
    files.putDurable(kOld, textBytes("old+more"));
    auto mapped = files.readContents(kOld);
    auto file = files.openForAppend(kOld);
    // Starts exactly where the 8 mapped bytes end, so the file grows to 13 bytes without touching
    // the mapping.
    file->writeAt(8, textBytes("+tail"));
    EXPECT_EQ(mapped->bytes().size(), 8u) << "the mapping keeps the size it was read with";
    EXPECT_EQ(Bytes(mapped->bytes().begin(), mapped->bytes().end()), textBytes("old+more"));

    // Cuts the file from 13 bytes back to 8. The limit is the mapping's end itself, so only a
    // smaller size is refused.
    EXPECT_NO_THROW(file->truncate(8)) << "down to the mapping's end";
    // Both ways of shortening a file are held to the rule: truncate would leave 3 bytes and
    // createEmpty none.
    for (const auto& [what, cutBelow] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"truncate", [&] { file->truncate(3); }},
             {"createEmpty", [&] { files.createEmpty(kOld); }},
         }) {
        SCOPED_TRACE(what);
        try {
            cutBelow();
            ADD_FAILURE() << "a mapped file was cut";
        } catch (const StoreError& error) {
            EXPECT_THAT(error.what(),
                        ::testing::HasSubstr(kOld + ": Device or resource busy (errno 16)"));
        }
        // The refusal must come before any change, so the 8 bytes are still there after each
        // attempt.
        EXPECT_EQ(files.readAll(kOld), textBytes("old+more"));
    }

    auto second = files.readContents(kOld);
    // Dropping the first mapping is not enough, as the second also covers 8 bytes. The cut to 3
    // succeeds once neither lives.
    mapped.reset();
    EXPECT_THROW(file->truncate(3), StoreError) << "the other mapping still lives";
    second.reset();
    file->truncate(3);
    EXPECT_EQ(files.readAll(kOld), textBytes("old"));
}

TEST(MemoryFileSystem, ListsFilesAndDirectoriesAndRemovesOnlyEmptyDirectories) {
    MemoryFileSystem files;
    files.putDurable(kDir + "/b.box", textBytes("b"));
    // putDurable makes the missing parent directories, which is why the listing shows "backups"
    // without a createDirectories call.
    files.putDurable(kDir + "/backups/2026-12-16/kv.box", textBytes("kv"));
    files.createDirectories(kDir + "/a");
    // Direct children only, in byte order of their names: "b.box" precedes "backups" because '.'
    // sorts below 'a'. The flag is true for a directory.
    EXPECT_EQ(files.list(kDir),
              (std::vector<DirectoryEntry>{{"a", true}, {"b.box", false}, {"backups", true}}));
    EXPECT_EQ(files.list(kDir + "/backups"), (std::vector<DirectoryEntry>{{"2026-12-16", true}}));
    EXPECT_THROW(files.list(kDir + "/missing"), StoreError);

    EXPECT_THROW(files.removeDirectory(kDir + "/backups/2026-12-16"), StoreError)
        << "a directory with a file in it";
    EXPECT_THROW(files.removeDirectory(kDir + "/backups"), StoreError)
        << "a directory with a directory in it";
    // Emptied from the bottom up, since a directory must have nothing in it to be removed. Its
    // parent stays, even when left empty.
    files.remove(kDir + "/backups/2026-12-16/kv.box");
    files.removeDirectory(kDir + "/backups/2026-12-16");
    files.removeDirectory(kDir + "/a");
    EXPECT_EQ(files.list(kDir), (std::vector<DirectoryEntry>{{"b.box", false}, {"backups", true}}));
    EXPECT_FALSE(files.exists(kDir + "/a"));
}

TEST(MemoryFileSystem, RenamesADirectoryWithEverythingUnderIt) {
    MemoryFileSystem files;
    files.putDurable(kDir + "/copy.partial/kv.box", textBytes("kv"));
    files.putDurable(kDir + "/copy.partial/inner/users.box", textBytes("users"));
    // Shares its first characters with the renamed directory, so matching by bare prefix without
    // the separator would move it too.
    files.putDurable(kDir + "/copy.partial2/other.box", textBytes("other"));
    files.rename(kDir + "/copy.partial", kDir + "/copy");
    EXPECT_EQ(files.readAll(kDir + "/copy/kv.box"), textBytes("kv"));
    EXPECT_EQ(files.readAll(kDir + "/copy/inner/users.box"), textBytes("users"));
    EXPECT_FALSE(files.exists(kDir + "/copy.partial"));
    EXPECT_FALSE(files.exists(kDir + "/copy.partial/kv.box"));
    EXPECT_EQ(files.readAll(kDir + "/copy.partial2/other.box"), textBytes("other"))
        << "a name that only starts like the directory stays";
    files.putDurable(kDir + "/taken/x.box", textBytes("x"));
    // The target already holds a file, so the rename is refused instead of merging the two
    // directories or replacing one.
    EXPECT_THROW(files.rename(kDir + "/copy", kDir + "/taken"), StoreError);
}

}  // namespace
}  // namespace velastra::store::test
