/*
 * Runs one attempt to open a box from a second process, so that a test sees the store's lock from
 * outside. The constructor starts the child and leaves it blocked reading a pipe; tryOpenNow
 * writes one byte into it, then finish closes the pipe, waits, and hands back the exit code that
 * tryOpen chose. A pipe closed without that byte tells the child to exit without trying the box,
 * which is how the destructor ends a child that was never told. A set _go marks a child not yet
 * waited for.
 */
#include "other_process.h"

#include <stdexcept>

#include "store/box_store.h"
#include "store/store_error.h"

#ifdef _WIN32
#include <shellapi.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace velastra::store::test {
namespace {

int tryOpen(const std::filesystem::path& home, const std::string& name) {
    BoxStore store(home.string());
    try {
        store.open(name)->close();
        return kOpened;
    } catch (const StoreError& error) {
        // Asked before the message is looked at, so a failed open that left the box registered
        // counts as 12 even when the error names the lock file.
        if (store.isOpen(name)) {
            return kRefusedButRegistered;
        }
        // The operating system's error names the lock file.
        return std::string(error.what()).find(name + ".lock") != std::string::npos ? kRefused
                                                                                   : kOtherFailure;
    } catch (...) {
        return kOtherFailure;
    }
}

}  // namespace

#ifdef _WIN32

namespace {

constexpr const wchar_t* kChildFlag = L"--velastra-other-process";

[[noreturn]] void failed(const char* what) {
    throw std::runtime_error(std::string(what) + " failed, error " +
                             std::to_string(::GetLastError()));
}

std::wstring thisProgram() {
    // Holds the longest path Windows allows, 32,767 characters and the terminator, so no retry
    // with a larger buffer is needed.
    std::wstring path(32768, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
        failed("GetModuleFileNameW");
    }
    // Drops the unused null characters; left in, they would end the command line right after the
    // program's path.
    path.resize(length);
    return path;
}

}  // namespace

OtherProcess::OtherProcess(const std::filesystem::path& home, const std::string& box) {
    // Makes both pipe ends inheritable; the write end is taken back below. A child holding its own
    // copy of that end would never see the pipe close, and finish would wait for ever.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    if (!::CreatePipe(&readEnd, &_go, &inherited, 0)) {
        failed("CreatePipe");
    }
    ::SetHandleInformation(_go, HANDLE_FLAG_INHERIT, 0);

    // The child waits on its standard input for the word to go.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    // The quotes keep a path with spaces in one piece, so that the child counts exactly the four
    // arguments otherProcessMain asks for.
    std::wstring command = L"\"" + thisProgram() + L"\" " + kChildFlag + L" \"" + home.wstring() +
                           L"\" " + std::filesystem::path(box).wstring();
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, hence the mutable buffer. Handle inheritance
    // must be on for the child to receive the read end.
    const BOOL ok = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     nullptr, &startup, &started);
    ::CloseHandle(readEnd);
    if (!ok) {
        failed("CreateProcessW");
    }
    ::CloseHandle(started.hThread);
    _process = started.hProcess;
}

OtherProcess::~OtherProcess() {
    if (_go != nullptr) {
        finish();
    }
}

int OtherProcess::tryOpenNow() {
    const char signal = 'g';
    DWORD written = 0;
    // On failure _go stays set, so the destructor still ends the child and waits for it.
    if (!::WriteFile(_go, &signal, 1, &written, nullptr) || written != 1) {
        return -1;
    }
    return finish();
}

// Closing comes before waiting: a child that was never told is released only by the closed pipe. A
// byte already written stays readable after the close.
int OtherProcess::finish() {
    ::CloseHandle(_go);
    _go = nullptr;
    DWORD code = 0;
    const bool ended = ::WaitForSingleObject(_process, INFINITE) == WAIT_OBJECT_0 &&
                       ::GetExitCodeProcess(_process, &code);
    ::CloseHandle(_process);
    _process = nullptr;
    return ended ? static_cast<int>(code) : -1;
}

std::optional<int> otherProcessMain(int, char**) {
    // The wide command line, so that any home directory comes through.
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // An ordinary test run lacks the flag or has another argument count; it gets nullopt and main
    // goes on to the tests.
    if (argv == nullptr || argc != 4 || std::wstring(argv[1]) != kChildFlag) {
        ::LocalFree(argv);
        return std::nullopt;
    }
    const std::filesystem::path home(argv[2]);
    const std::string box = std::filesystem::path(argv[3]).string();
    ::LocalFree(argv);
    char signal = 0;
    DWORD read = 0;
    const bool told =
        ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &signal, 1, &read, nullptr) && read == 1;
    return told ? tryOpen(home, box) : kOtherFailure;
}

#else

OtherProcess::OtherProcess(const std::filesystem::path& home, const std::string& box) {
    int go[2] = {-1, -1};
    if (::pipe(go) != 0) {
        throw std::runtime_error("pipe failed");
    }
    _pid = ::fork();
    if (_pid < 0) {
        throw std::runtime_error("fork failed");
    }
    // The child closes its copy of the write end, or its read could never report end of file. It
    // leaves through _exit, so the parent's static destructors and buffered output do not run a
    // second time here.
    if (_pid == 0) {
        ::close(go[1]);
        char signal = 0;
        const bool told = ::read(go[0], &signal, 1) == 1;
        ::_exit(told ? tryOpen(home, box) : kOtherFailure);
    }
    ::close(go[0]);
    _go = go[1];
}

OtherProcess::~OtherProcess() {
    if (_go >= 0) {
        finish();
    }
}

int OtherProcess::tryOpenNow() {
    const char signal = 'g';
    if (::write(_go, &signal, 1) != 1) {
        return -1;
    }
    return finish();
}

int OtherProcess::finish() {
    ::close(_go);
    _go = -1;
    int status = 0;
    // A child killed by a signal has no exit code and gives -1; one that exits with 11 gives
    // kOpened.
    if (::waitpid(_pid, &status, 0) != _pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::optional<int> otherProcessMain(int, char**) {
    return std::nullopt;  // forked children never reach main
}

#endif

}  // namespace velastra::store::test
