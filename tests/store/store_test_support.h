#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "store/box_store.h"
#include "store/entry_codec.h"
#include "store/file_system.h"
#include "store/key.h"
#include "store/value.h"

namespace velastra::store {

// Readable failure output for the store's types.
void PrintTo(const Value& value, std::ostream* out);
void PrintTo(const Key& key, std::ostream* out);

}  // namespace velastra::store

namespace velastra::store::test {

// A fresh directory under the system's temporary directory, removed with its contents when
// the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// "0d 00 0a" -> {0x0d, 0x00, 0x0a}; spaces are ignored.
Bytes hexBytes(std::string_view hex);
Bytes textBytes(std::string_view text);
Bytes concat(std::initializer_list<ByteView> parts);

Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, ByteView bytes);

// A whole entry around `body` (the key and value bytes), with a correct length and checksum,
// so that a reader gets past the checksum and has to judge the body itself.
Bytes rawEntry(ByteView body);
// The text key encoding of `key`.
Bytes textKeyBytes(std::string_view key);

// One entry found in a box file.
struct FileEntry {
    Key key;
    bool tombstone = false;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    Bytes valueBytes;  // type byte and payload; empty for a tombstone
};

// Every entry of a box file that reads cleanly to its end; fails the test on a damaged tail.
std::vector<FileEntry> entriesOf(ByteView file);
std::vector<Key> keysOf(const std::vector<FileEntry>& entries);

// Each case gets a home directory of its own, a store there, and the store's console lines
// collected in `console`.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The file system the store is initialised with; fixtures that inject failures replace it.
    virtual std::shared_ptr<FileSystem> fileSystem() { return FileSystem::native(); }

    std::filesystem::path home() const { return _dir.path(); }
    BoxStore& store() { return *_store; }
    // Replaces the store by one in `directory` on `files`, closing the old one's boxes.
    void initializeStore(std::string directory,
                         std::shared_ptr<FileSystem> files = FileSystem::native());
    std::filesystem::path boxFile(std::string_view box, std::string_view suffix = ".box") const;
    bool consoleShows(std::string_view line) const;

    std::vector<std::string> console;

private:
    TempDir _dir;
    std::unique_ptr<BoxStore> _store;
};

}  // namespace velastra::store::test
