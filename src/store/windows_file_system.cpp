// The store's file operations on Windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "file_system.h"
#include "store_error.h"

namespace velastra::store {
namespace {

// Converts a UTF-8 path for the wide Windows calls. The first call only measures, the second fills
// a string of that size. With flags 0, malformed bytes are replaced instead of failing the call.
std::wstring wide(const std::string& utf8) {
    // The system call rejects a length of zero, so empty text never reaches it.
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// The reverse of wide. A length of -1 means "up to the terminating null", and that null is then
// counted and kept in the result; list cuts it off again.
std::string narrow(const wchar_t* text, int length) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// The system's own sentence for an error code, as Windows shows it to people.
std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast of &text. The buffer must go back through LocalFree.
    // Inserts are ignored because no arguments are passed for placeholders such as %1.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message = length > 0 ? narrow(text, static_cast<int>(length)) : "Unknown error";
    ::LocalFree(text);
    // System sentences usually end in a full stop and a line break, which would split the message
    // where fail appends the error number.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// Callers pass the error code in, because later system calls, the message lookup among them, may
// overwrite the thread's last error. Code 5 ends the message with "(error 5)".
[[noreturn]] void fail(const std::string& what, const std::string& path, DWORD error) {
    throw StoreError(what + " " + path + ": " + systemMessage(error) + " (error " +
                     std::to_string(error) + ")");
}

// Sole owner of a Windows handle, closed when the owner goes out of scope. Copying is off because
// two owners would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE h) : _h(h) {}
    ~Handle() {
        if (_h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(_h);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return _h; }
    // Hands the handle to the caller, who must close it from then on; the destructor then finds
    // INVALID_HANDLE_VALUE and does nothing.
    HANDLE release() { return std::exchange(_h, INVALID_HANDLE_VALUE); }

private:
    HANDLE _h;
};

// Opens a file of the store's own: a link (a reparse point) is opened as itself, never followed,
// and refused with anything but a regular file on a disk; a file written to must have no other
// name, for a box whose file is also another box would overwrite that box.
HANDLE openOrFail(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
    // Share everything: the box file is renamed over while its read handle may be open.
    HANDLE h = ::CreateFileW(
        wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail("Cannot open", path, ::GetLastError());
    }
    // Owns the handle while the checks run, so each throw below closes it.
    Handle opened(h);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) {
        fail("Cannot open", path, ::GetLastError());
    }
    // The attributes come from the open handle, not from the path, so they describe the very file
    // that was opened even if the name changes meanwhile.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        throw StoreError("Cannot open " + path + ": it is a link, not a file of its own");
    }
    if (::GetFileType(h) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw StoreError("Cannot open " + path + ": not a regular file");
    }
    // Applies only when write access is asked for: readAll accepts a file with several names.
    if ((access & GENERIC_WRITE) != 0 && info.nNumberOfLinks > 1) {
        throw StoreError("Cannot open " + path +
                         ": the file has another name too, as a link, not a file of its own");
    }
    return opened.release();
}

// Writes at explicit offsets through a handle it owns. Closing does not flush: data is forced to
// disk only by sync.
class WindowsWritableFile final : public WritableFile {
public:
    WindowsWritableFile(std::string path, HANDLE h) : _path(std::move(path)), _h(h) {}

    void writeAt(std::uint64_t offset, ByteView data) override {
        const std::uint8_t* p = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            // The handle is opened without FILE_FLAG_OVERLAPPED, so the write still blocks; the
            // structure only carries the position, split into two 32-bit halves. Offset
            // 0x100000005 gives Offset 5 and OffsetHigh 1.
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            // WriteFile takes a 32-bit length, so a larger buffer goes out in pieces of at most 1
            // GiB.
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(_h.get(), p, chunk, &written, &at)) {
                fail("Cannot write", _path, ::GetLastError());
            }
            // Advances by what was really written, so a short write goes on from where it stopped.
            p += written;
            left -= written;
            offset += written;
        }
    }

    // Windows refuses to cut a file while a view of it is mapped (ERROR_USER_MAPPED_FILE). This
    // layer maps nothing (readContents reads the whole file), and a box releases the file as it
    // read it before cutting a damaged tail, so a cut never meets a view of its own.
    void truncate(std::uint64_t size) override {
        // Sets the end of the file directly, without moving a file pointer. A size beyond the
        // current end lengthens the file.
        FILE_END_OF_FILE_INFO eof{};
        eof.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        if (!::SetFileInformationByHandle(_h.get(), FileEndOfFileInfo, &eof, sizeof eof)) {
            fail("Cannot truncate", _path, ::GetLastError());
        }
    }

    // Needs a handle with write access, which both openForAppend and createEmpty ask for.
    void sync() override {
        if (!::FlushFileBuffers(_h.get())) {
            fail("Cannot sync", _path, ::GetLastError());
        }
    }

    std::uint64_t size() override {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(_h.get(), &size)) {
            fail("Cannot read the size of", _path, ::GetLastError());
        }
        return static_cast<std::uint64_t>(size.QuadPart);
    }

private:
    std::string _path;
    Handle _h;
};

class WindowsFileLock final : public FileLock {
public:
    explicit WindowsFileLock(HANDLE h) : _h(h) {}

private:
    Handle _h;  // closing the handle releases the lock
};

class WindowsFileSystem final : public FileSystem {
public:
    // True for directories as well as files. Any failure to read the attributes, not only a
    // missing path, gives false.
    bool exists(const std::string& path) override {
        return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    void createDirectories(const std::string& path) override {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(wide(path)), ec);
        // A directory that already exists sets no error, so repeated calls are fine.
        if (ec) {
            throw StoreError("Cannot create directory " + path + ": " + ec.message());
        }
    }

    Bytes readAll(const std::string& path) override {
        Handle h(openOrFail(path, GENERIC_READ, OPEN_EXISTING));
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(h.get(), &size)) {
            fail("Cannot read", path, ::GetLastError());
        }
        // The size is taken once: bytes appended after this point are not read.
        Bytes data(static_cast<std::size_t>(size.QuadPart));
        std::size_t got = 0;
        while (got < data.size()) {
            DWORD n = 0;
            const auto chunk =
                static_cast<DWORD>(std::min<std::size_t>(data.size() - got, 1u << 30));
            if (!::ReadFile(h.get(), data.data() + got, chunk, &n, nullptr)) {
                fail("Cannot read", path, ::GetLastError());
            }
            // The file became shorter since its size was read; the resize below drops the part
            // that was never filled.
            if (n == 0) {
                break;
            }
            got += n;
        }
        data.resize(got);
        return data;
    }

    // Creates the file when it is missing and keeps its contents otherwise. Nothing moves to the
    // end: the caller passes the offset to writeAt.
    std::unique_ptr<WritableFile> openForAppend(const std::string& path) override {
        return std::make_unique<WindowsWritableFile>(path,
                                                     openOrFail(path, GENERIC_WRITE, OPEN_ALWAYS));
    }

    std::unique_ptr<WritableFile> createEmpty(const std::string& path) override {
        return std::make_unique<WindowsWritableFile>(
            path, openOrFail(path, GENERIC_WRITE, CREATE_ALWAYS));
    }

    void rename(const std::string& from, const std::string& to) override {
        // Replaces an existing target, and returns only once the move is on disk, which is why
        // syncDirectory has nothing left to do. Copying is not allowed, so a move to another
        // volume fails.
        if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            fail("Cannot rename " + from + " to", to, ::GetLastError());
        }
    }

    // A missing file is an error here, not a silent success.
    void remove(const std::string& path) override {
        if (!::DeleteFileW(wide(path).c_str())) {
            fail("Cannot delete", path, ::GetLastError());
        }
    }

    // Windows removes only an empty directory, so the contents must go first.
    void removeDirectory(const std::string& path) override {
        if (!::RemoveDirectoryW(wide(path).c_str())) {
            fail("Cannot delete directory", path, ::GetLastError());
        }
    }

    std::vector<DirectoryEntry> list(const std::string& directory) override {
        WIN32_FIND_DATAW found{};
        HANDLE search = ::FindFirstFileW(wide(directory + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            fail("Cannot list", directory, ::GetLastError());
        }
        std::vector<DirectoryEntry> entries;
        // FindFirstFileW has already filled in the first entry, so the body runs before the search
        // advances.
        do {
            const std::string name = narrow(found.cFileName, -1);
            const std::string trimmed = name.substr(0, name.find('\0'));
            if (trimmed != "." && trimmed != "..") {
                // A link to a directory (a junction) is not one of the folder's own directories.
                entries.push_back(
                    {trimmed, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                  (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0});
            }
        } while (::FindNextFileW(search, &found));
        // Read before FindClose, which may change it. The loop ends both at the end of the listing
        // and on a failure, and only this code tells them apart.
        const DWORD error = ::GetLastError();
        ::FindClose(search);
        if (error != ERROR_NO_MORE_FILES) {
            fail("Cannot list", directory, error);
        }
        // The file system promises no order; sorting the UTF-8 names by their bytes makes the
        // result repeatable.
        std::ranges::sort(entries, {}, &DirectoryEntry::name);
        return entries;
    }

    std::unique_ptr<FileLock> lock(const std::string& path) override {
        HANDLE h = openOrFail(path, GENERIC_WRITE, CREATE_ALWAYS);
        // Takes the handle before locking, so a failed lock closes it.
        auto held = std::make_unique<WindowsFileLock>(h);
        OVERLAPPED whole{};
        // Since openOrFail shares the file with everyone, exclusion rests on this lock alone. It
        // does not wait: if another handle holds the lock, the call fails at once. The range may
        // reach past the end of the file, so the empty file can be locked.
        if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                          MAXDWORD, &whole)) {
            fail("Cannot lock", path, ::GetLastError());
        }
        return held;
    }

    void syncDirectory(const std::string&) override {
        // NTFS journals renames made with MOVEFILE_WRITE_THROUGH; directories cannot be flushed.
    }
};

}  // namespace

std::shared_ptr<FileSystem> FileSystem::native() {
    // One instance, created on first use and shared by all callers; it has no fields of its own.
    static const auto fs = std::make_shared<WindowsFileSystem>();
    return fs;
}

char pathSeparator() {
    return '\\';
}

}  // namespace velastra::store
