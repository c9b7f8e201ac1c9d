#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entry_codec.h"

namespace velastra::store {

// A file opened for writing at chosen offsets. Every failure throws StoreError carrying the
// path and the operating system's error text.
class WritableFile {
public:
    virtual ~WritableFile() = default;
    // Writes all of `data` at `offset`, retrying short writes.
    virtual void writeAt(std::uint64_t offset, ByteView data) = 0;
    virtual void truncate(std::uint64_t size) = 0;
    // Returns once the file's data has reached the storage device.
    virtual void sync() = 0;
    virtual std::uint64_t size() = 0;
};

// The whole contents of a file held in memory: a copy, or a read-only mapping of the file.
class FileContents {
public:
    virtual ~FileContents() = default;
    virtual ByteView bytes() const = 0;
    // Copies bytes of the file, which must lie within bytes(). A mapping reads them through
    // the system instead, leaving its pages untouched: a walk over a whole file of years of
    // records then neither waits on every page nor keeps them all resident.
    virtual void copyOut(std::uint64_t offset, std::uint8_t* into, std::size_t size) const;
};

// Contents held as a vector of bytes.
class BytesContents final : public FileContents {
public:
    explicit BytesContents(Bytes bytes) : _bytes(std::move(bytes)) {}
    ByteView bytes() const override { return _bytes; }

private:
    Bytes _bytes;
};

// Held while a lock file stays exclusively locked; the destructor releases the lock.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// One name found in a directory.
struct DirectoryEntry {
    std::string name;  // without the directory
    bool directory = false;

    bool operator==(const DirectoryEntry&) const = default;
};

// Every file operation of the store goes through this interface, so that tests can make a
// chosen operation fail.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool exists(const std::string& path) = 0;
    virtual void createDirectories(const std::string& path) = 0;
    // The whole file, read in one go.
    virtual Bytes readAll(const std::string& path) = 0;
    // The whole file for as long as the result lives; a mapping where the system has one. The
    // file must then not shrink below what was read while the result lives.
    virtual std::unique_ptr<const FileContents> readContents(const std::string& path) {
        return std::make_unique<BytesContents>(readAll(path));
    }
    // Opens an existing file for writing, or creates it; never empties it.
    virtual std::unique_ptr<WritableFile> openForAppend(const std::string& path) = 0;
    // Creates the file, or empties an existing one.
    virtual std::unique_ptr<WritableFile> createEmpty(const std::string& path) = 0;
    // Renames, replacing the target if it exists.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual void remove(const std::string& path) = 0;
    // Removes a directory, which must be empty.
    virtual void removeDirectory(const std::string& path) = 0;
    // What the directory holds, files and directories, sorted by name; "." and ".." left out.
    virtual std::vector<DirectoryEntry> list(const std::string& directory) = 0;
    // Opens the file for writing (creating or emptying it) and takes an exclusive lock on it
    // without waiting; throws when another process holds it.
    virtual std::unique_ptr<FileLock> lock(const std::string& path) = 0;
    // Makes renames and new files in the directory durable.
    virtual void syncDirectory(const std::string& path) = 0;

    // The operating system's file system.
    static std::shared_ptr<FileSystem> native();
};

// The platform's path separator.
char pathSeparator();

}  // namespace velastra::store
