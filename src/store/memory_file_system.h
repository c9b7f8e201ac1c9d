#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace velastra::store {

// A file system held in memory, for fuzzing and for tests of failures and crashes. Beside what
// reads see, it keeps what a power cut would leave: each file's bytes as of its last sync, under
// the names that its directory had at its last sync (directories themselves are taken as
// durable from their creation). Locks exclude other lockers of the same instance. Errors are
// worded as on POSIX systems. Not for use from several threads.
//
// readContents gives a mapping of the file as it was read, as the system's file layer does. A
// file cannot be cut (truncated or emptied) below the end of a mapping of it that still lives:
// where a system maps files, a read of a cut page through the mapping ends the process, so
// such a cut is refused here (as Windows refuses it) for tests to see it every time.
class MemoryFileSystem final : public FileSystem {
public:
    MemoryFileSystem();
    ~MemoryFileSystem() override;

    bool exists(const std::string& path) override;
    void createDirectories(const std::string& path) override;
    Bytes readAll(const std::string& path) override;
    std::unique_ptr<const FileContents> readContents(const std::string& path) override;
    std::unique_ptr<WritableFile> openForAppend(const std::string& path) override;
    std::unique_ptr<WritableFile> createEmpty(const std::string& path) override;
    // A directory is renamed with everything under it, durably at once.
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    void removeDirectory(const std::string& path) override;
    std::vector<DirectoryEntry> list(const std::string& directory) override;
    std::unique_ptr<FileLock> lock(const std::string& path) override;
    void syncDirectory(const std::string& path) override;

    // Puts a file in place as if it had been written, synced and its directory synced,
    // creating its directory when missing.
    void putDurable(const std::string& path, ByteView bytes);
    // The files whose names start with `prefix` (a directory and a separator, say), sorted.
    std::vector<std::string> filesStartingWith(const std::string& prefix) const;
    // A new file system holding only what a crash at this moment would leave; it holds no lock.
    std::shared_ptr<MemoryFileSystem> afterCrash() const;

    struct Inode;

private:
    std::shared_ptr<Inode> find(const std::string& path, const std::string& what) const;
    std::shared_ptr<Inode> create(const std::string& path, bool empty);
    void requireDirectoryOf(const std::string& path, const std::string& what) const;

    // Ordered by plain comparison, so that a directory part of a path is looked up in place.
    std::map<std::string, std::shared_ptr<Inode>, std::less<>> _names;    // what reads see
    std::map<std::string, std::shared_ptr<Inode>, std::less<>> _durable;  // what a crash leaves
    std::set<std::string, std::less<>> _directories;
    std::shared_ptr<std::set<std::string>> _locked;
};

}  // namespace velastra::store
