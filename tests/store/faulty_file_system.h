#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"

namespace velastra::store::test {

// The kinds of file system calls that a fault can make fail. A short write writes half of
// its bytes and then fails; every write call counts both as a write and as a short write.
enum class FileCall {
    open,  // openForAppend, createEmpty, createDirectories
    read,  // readAll, readContents, list
    write,
    shortWrite,
    sync,
    truncate,
    rename,
    remove,  // remove, removeDirectory
    lock,
    syncDirectory,
};

inline constexpr std::array kFileCalls = {
    FileCall::open, FileCall::read,          FileCall::write,  FileCall::shortWrite,
    FileCall::sync, FileCall::truncate,      FileCall::rename, FileCall::remove,
    FileCall::lock, FileCall::syncDirectory,
};

const char* nameOf(FileCall call);

// Which paths a fault applies to.
using PathFilter = std::function<bool(std::string_view path)>;
PathFilter pathEndsWith(std::string suffix);
PathFilter pathContains(std::string part);

// A failure armed in a FaultyFileSystem.
struct Fault {
    FileCall call = FileCall::write;
    // The first call that fails, counted among the matching calls made since the fault was
    // armed: 1 is the next one.
    std::size_t nth = 1;
    // Whether every matching call after the nth fails too, as on a disk that stays full.
    bool lasting = true;
    // Only calls on paths that this accepts count (for a rename, either path); all when empty.
    PathFilter onPath;
    // For a write: how many of its bytes reach the file before it fails.
    std::size_t bytesWritten = 0;
};

// Another file system (the operating system's unless told otherwise) whose calls fail when a
// test arms a fault. Faults apply to files already open too.
class FaultyFileSystem final : public FileSystem {
public:
    explicit FaultyFileSystem(std::shared_ptr<FileSystem> base = FileSystem::native());

    // The error thrown by a failed call, worded as the native file system words it. For a
    // rename, `path` is "FROM to TO".
    static std::string errorText(FileCall call, const std::string& path);

    void arm(Fault fault);
    void disarm();
    // How many calls of the kind were made since construction, failed or not.
    std::size_t calls(FileCall call) const;
    // Called when an armed fault makes a call fail, before the failure is thrown.
    void onFailure(std::function<void(FileCall call, const std::string& path)> observer);

    bool exists(const std::string& path) override { return _base->exists(path); }
    void createDirectories(const std::string& path) override;
    Bytes readAll(const std::string& path) override;
    std::unique_ptr<const FileContents> readContents(const std::string& path) override;
    std::unique_ptr<WritableFile> openForAppend(const std::string& path) override;
    std::unique_ptr<WritableFile> createEmpty(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    // Counted as a removal.
    void removeDirectory(const std::string& path) override;
    // Counted as a read.
    std::vector<DirectoryEntry> list(const std::string& directory) override;
    std::unique_ptr<FileLock> lock(const std::string& path) override;
    void syncDirectory(const std::string& path) override;

    // Shared with the files this file system opened.
    struct State;

private:
    std::shared_ptr<FileSystem> _base;
    std::shared_ptr<State> _state;
};

}  // namespace velastra::store::test
