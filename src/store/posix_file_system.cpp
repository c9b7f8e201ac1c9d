// The store's file operations on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "file_system.h"
#include "store_error.h"

namespace velastra::store {
namespace {

// Takes the error number as an argument, because errno itself can change in calls made between the
// failure and the message.
[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw StoreError(what + " " + path + ": " + std::strerror(error) + " (errno " +
                     std::to_string(error) + ")");
}

// Owns one file descriptor and closes it on every way out, exceptions included; -1 stands for
// none. Copying is deleted because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }
    int release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};

int openOrFail(const std::string& path, int flags) {
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor from passing to a program started by this process.
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail("Cannot open", path, errno);
    }
    return fd;
}

// Opens a file of the store's own: never through a link, which could lead a write or a read
// anywhere, and never anything but a regular file, whose read could wait for ever (a FIFO) or
// never end (a device). A file written to must have no other name: a box whose file is also
// another box would overwrite that box.
int openFileOrFail(const std::string& path, int flags) {
    int fd;
    do {
        // Not blocking, so that opening a FIFO returns at once, to be refused below.
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP) {
        throw StoreError("Cannot open " + path + ": it is a link, not a file of its own");
    }
    // A FIFO without a reader fails with ENXIO when opened for writing; opened for reading it
    // succeeds and is caught by the S_ISREG check.
    if (fd < 0 && errno == ENXIO) {
        throw StoreError("Cannot open " + path + ": not a regular file");
    }
    if (fd < 0) {
        fail("Cannot open", path, errno);
    }
    // Owns the descriptor while the checks below may throw; release at the end hands it to the
    // caller. The checks ask about the descriptor, not the path, so they judge the very file that
    // was opened.
    Descriptor opened(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fail("Cannot open", path, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        throw StoreError("Cannot open " + path + ": not a regular file");
    }
    // The mask isolates the access mode, since flags such as O_CREAT share the same number.
    // Reading a file with several names is allowed.
    if ((flags & O_ACCMODE) != O_RDONLY && st.st_nlink > 1) {
        throw StoreError("Cannot open " + path +
                         ": the file has another name too, as a link, not a file of its own");
    }
    // Non-blocking mode served the open alone; reading the flags first keeps the others when it is
    // cleared.
    const int blocking = ::fcntl(fd, F_GETFL);
    if (blocking < 0 || ::fcntl(fd, F_SETFL, blocking & ~O_NONBLOCK) != 0) {
        fail("Cannot open", path, errno);
    }
    return opened.release();
}

class PosixWritableFile final : public WritableFile {
public:
    PosixWritableFile(std::string path, int fd) : _path(std::move(path)), _fd(fd) {}

    void writeAt(std::uint64_t offset, ByteView data) override {
        const std::uint8_t* p = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            // pwrite may store fewer bytes than asked: after 60 of 100, the loop goes on with the
            // remaining 40 at an offset 60 higher. A failure part way leaves the earlier bytes in
            // the file.
            const ssize_t n = ::pwrite(_fd.get(), p, left, static_cast<off_t>(offset));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("Cannot write", _path, errno);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
        }
    }

    void truncate(std::uint64_t size) override {
        if (::ftruncate(_fd.get(), static_cast<off_t>(size)) != 0) {
            fail("Cannot truncate", _path, errno);
        }
    }

    void sync() override {
        // Writes out the data and the size needed to read it back, but not the file's name; a new
        // name needs syncDirectory.
        if (::fdatasync(_fd.get()) != 0) {
            fail("Cannot sync", _path, errno);
        }
    }

    std::uint64_t size() override {
        struct stat st {};
        if (::fstat(_fd.get(), &st) != 0) {
            fail("Cannot read the size of", _path, errno);
        }
        return static_cast<std::uint64_t>(st.st_size);
    }

private:
    std::string _path;
    Descriptor _fd;
};

class PosixFileLock final : public FileLock {
public:
    explicit PosixFileLock(int fd) : _fd(fd) {}

private:
    Descriptor _fd;  // closing the descriptor releases the lock
};

std::size_t fileSize(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fail("Cannot read", path, errno);
    }
    return static_cast<std::size_t>(st.st_size);
}

// Owns the mapping and the descriptor. The mapping would live without the descriptor, which is
// kept for copyOut. Views from bytes() end with this object, and the size must not be 0, since
// such a length cannot be mapped.
class MappedContents final : public FileContents {
public:
    MappedContents(void* address, std::size_t size, int fd, std::string path)
        : _address(address), _size(size), _fd(fd), _path(std::move(path)) {}
    ~MappedContents() override { ::munmap(_address, _size); }
    MappedContents(const MappedContents&) = delete;
    MappedContents& operator=(const MappedContents&) = delete;

    ByteView bytes() const override {
        return ByteView(static_cast<const std::uint8_t*>(_address), _size);
    }

    // Reads through the descriptor, so a file that has shrunk gives a StoreError here, where
    // touching a lost page of the mapping would end the process with SIGBUS.
    void copyOut(std::uint64_t offset, std::uint8_t* into, std::size_t size) const override {
        while (size > 0) {
            const ssize_t n = ::pread(_fd.get(), into, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                fail("Cannot read", _path, errno);
            }
            if (n == 0) {
                fail("Cannot read", _path, EIO);  // the file shrank under its mapping
            }
            into += n;
            offset += static_cast<std::uint64_t>(n);
            size -= static_cast<std::size_t>(n);
        }
    }

private:
    void* _address;
    std::size_t _size;
    Descriptor _fd;
    std::string _path;
};

// The plain way, for files that cannot be mapped.
Bytes readAllByReading(int fd, const std::string& path, std::size_t size) {
    Bytes data;
    // `size` is the upper limit, so bytes appended since it was taken are left out. If 10 were
    // expected and 6 are found, the result is cut to 6 at the end.
    data.resize(size);
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot read", path, errno);
        }
        if (n == 0) {
            break;  // the file shrank under us: keep what was there
        }
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

class PosixFileSystem final : public FileSystem {
public:
    bool exists(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    void createDirectories(const std::string& path) override {
        std::string partial;
        partial.reserve(path.size());
        for (std::size_t i = 0; i <= path.size(); ++i) {
            // For "/a/b" this makes "/a" and then "/a/b"; the leading slash is skipped, as the
            // part before it is empty.
            if (i == path.size() || (path[i] == '/' && i > 0)) {
                partial = path.substr(0, i);
                if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                    fail("Cannot create directory", partial, errno);
                }
            }
        }
        // EEXIST is also the answer when a file has the name, so the final path is checked to be a
        // directory.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            fail("Cannot create directory", path, errno);
        }
        if (!S_ISDIR(st.st_mode)) {
            fail("Cannot create directory", path, ENOTDIR);
        }
    }

    Bytes readAll(const std::string& path) override {
        Descriptor fd(openFileOrFail(path, O_RDONLY));
        return readAllByReading(fd.get(), path, fileSize(fd.get(), path));
    }

    // A box of a hundred megabytes is used where the system keeps it, instead of being copied
    // at every start. Its pages come in as records are read.
    std::unique_ptr<const FileContents> readContents(const std::string& path) override {
        Descriptor fd(openFileOrFail(path, O_RDONLY));
        const std::size_t size = fileSize(fd.get(), path);
        // mmap refuses a length of 0, so an empty file is read the plain way below, as is a file
        // that cannot be mapped.
        if (size > 0) {
            void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
            if (mapped != MAP_FAILED) {
                return std::make_unique<MappedContents>(mapped, size, fd.release(), path);
            }
        }
        return std::make_unique<BytesContents>(readAllByReading(fd.get(), path, size));
    }

    std::unique_ptr<WritableFile> openForAppend(const std::string& path) override {
        // O_APPEND is absent: with it, Linux has pwrite write at the end whatever offset is given.
        return std::make_unique<PosixWritableFile>(path, openFileOrFail(path, O_WRONLY | O_CREAT));
    }

    std::unique_ptr<WritableFile> createEmpty(const std::string& path) override {
        return std::make_unique<PosixWritableFile>(
            path, openFileOrFail(path, O_WRONLY | O_CREAT | O_TRUNC));
    }

    void rename(const std::string& from, const std::string& to) override {
        // Replaces an existing file at `to` in one step, so whoever opens it finds either the old
        // or the new one. The change is sure to survive a crash only after syncDirectory.
        if (::rename(from.c_str(), to.c_str()) != 0) {
            fail("Cannot rename " + from + " to", to, errno);
        }
    }

    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) {
            fail("Cannot delete", path, errno);
        }
    }

    void removeDirectory(const std::string& path) override {
        if (::rmdir(path.c_str()) != 0) {
            fail("Cannot delete directory", path, errno);
        }
    }

    std::vector<DirectoryEntry> list(const std::string& directory) override {
        DIR* dir = ::opendir(directory.c_str());
        if (dir == nullptr) {
            fail("Cannot list", directory, errno);
        }
        std::vector<DirectoryEntry> entries;
        // readdir returns null both at the end and on failure, and only errno tells them apart; it
        // is cleared before each call, as lstat below may set it.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            struct stat st {};
            const std::string path = directory + '/' + name;
            // A link to a directory is not one of the folder's own directories.
            const bool isDirectory = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            entries.push_back({name, isDirectory});
            errno = 0;
        }
        // Saved before closedir, which may overwrite errno.
        const int error = errno;
        ::closedir(dir);
        if (error != 0) {
            fail("Cannot list", directory, error);
        }
        std::ranges::sort(entries, {}, &DirectoryEntry::name);
        return entries;
    }

    std::unique_ptr<FileLock> lock(const std::string& path) override {
        const int fd = openFileOrFail(path, O_WRONLY | O_CREAT | O_TRUNC);
        // Holds the descriptor before flock is tried, so a refusal closes it. LOCK_NB fails at
        // once instead of waiting, and since the lock belongs to this one opening, a second
        // attempt from the same process is refused too.
        auto held = std::make_unique<PosixFileLock>(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            fail("Cannot lock", path, errno);
        }
        return held;
    }

    void syncDirectory(const std::string& path) override {
        // Makes names created, renamed or removed in the directory durable; O_DIRECTORY refuses a
        // path that is something else.
        Descriptor fd(openOrFail(path, O_RDONLY | O_DIRECTORY));
        if (::fsync(fd.get()) != 0) {
            fail("Cannot sync directory", path, errno);
        }
    }
};

}  // namespace

std::shared_ptr<FileSystem> FileSystem::native() {
    // Built at the first call, and only once even when several threads call together; it has no
    // fields, so its users share no state through it.
    static const auto fs = std::make_shared<PosixFileSystem>();
    return fs;
}

char pathSeparator() {
    return '/';
}

}  // namespace velastra::store
