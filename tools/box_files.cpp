/*
 * Reads an existing regular file whole into memory, and writes bytes to a path that must not exist
 * yet. Both functions explain a failure on `err` and signal it by an empty optional or false.
 */
#include "box_files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace velastra::tools {

std::optional<store::Bytes> readWholeFile(const std::string& path, std::ostream& err) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec) {
        err << "velastra-box: cannot open " << path << ": " << ec.message() << '\n';
        return std::nullopt;
    }
    if (std::filesystem::is_directory(status)) {
        err << "velastra-box: cannot read " << path << ": it is a directory\n";
        return std::nullopt;
    }
    // A FIFO would wait for ever and a device never end.
    if (!std::filesystem::is_regular_file(status)) {
        err << "velastra-box: cannot read " << path << ": not a regular file\n";
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
        err << "velastra-box: cannot open " << path << ": "
            << std::generic_category().message(errno) << '\n';
        return std::nullopt;
    }
    // No more than the file held when measured.
    store::Bytes bytes;
    char chunk[1 << 16];
    // A short read sets the stream's fail state yet still delivers bytes, so gcount() decides
    // whether to go on. For 100000 bytes the chunks are 65536 and 34464. A file that shrank
    // meanwhile ends the loop early and gives fewer bytes, without an error.
    while (bytes.size() < size &&
           (in.read(chunk, static_cast<std::streamsize>(
                               std::min<std::uintmax_t>(sizeof chunk, size - bytes.size()))) ||
            in.gcount() > 0)) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    if (in.bad()) {
        err << "velastra-box: cannot read " << path << '\n';
        return std::nullopt;
    }
    return bytes;
}

bool writeNewFile(const std::string& path, store::ByteView bytes, std::ostream& err) {
    const auto fail = [&](int code) {
        err << "velastra-box: cannot write " << path << ": "
            << std::generic_category().message(code) << '\n';
        return false;
    };
#ifdef _WIN32
    int fd = -1;
    if (_sopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYWR,
                 _S_IREAD | _S_IWRITE) != 0) {
        return fail(errno);
    }
#else
    // O_EXCL with O_CREAT makes the open fail when the path exists, so nothing is overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail(errno);
    }
#endif
    std::size_t done = 0;
    int code = 0;
    while (done < bytes.size() && code == 0) {
#ifdef _WIN32
        // _write returns its count as an int, so each step is capped at 1 << 30 to fit.
        const int step =
            _write(fd, bytes.data() + done,
                   static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30)));
#else
        const ssize_t step = ::write(fd, bytes.data() + done, bytes.size() - done);
#endif
        // An interrupted write is retried from the same `done`; another error sets `code`, which
        // ends the loop.
        if (step < 0) {
            if (errno != EINTR) {
                code = errno;
            }
            continue;
        }
        done += static_cast<std::size_t>(step);
    }
#ifdef _WIN32
    if (code == 0 && _commit(fd) != 0) {
        code = errno;
    }
    _close(fd);
#else
    // Success is reported only once the data has been synced.
    if (code == 0 && ::fsync(fd) != 0) {
        code = errno;
    }
    // Closes after a failed write too, but keeps the earlier error as the one reported.
    if (::close(fd) != 0 && code == 0) {
        code = errno;
    }
#endif
    if (code != 0) {
        // Reached only after the exclusive open succeeded, so the partial file is this call's own.
        // The error was saved in `code` because remove() may change errno.
        std::remove(path.c_str());
        return fail(code);
    }
    return true;
}

}  // namespace velastra::tools
