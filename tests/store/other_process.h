#pragma once

#include <filesystem>
#include <optional>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/types.h>
#endif

namespace velastra::store::test {

// How the other process's attempt to open the box ended: its exit code.
enum OpenOutcome : int {
    kRefused = 10,
    kOpened = 11,
    kRefusedButRegistered = 12,
    kOtherFailure = 13,
};

// A second process that tries to open a box of the store at `home` when told to, as another
// copy of the application would. On POSIX systems it is forked at construction (its copy of
// the store then holds only the boxes open at that moment); on Windows it is this program
// started again, with the arguments that otherProcessMain recognises.
class OtherProcess {
public:
    OtherProcess(const std::filesystem::path& home, const std::string& box);
    ~OtherProcess();
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    // Lets the process try to open the box; returns its OpenOutcome, or -1 when it did not
    // end normally.
    int tryOpenNow();

private:
    int finish();

#ifdef _WIN32
    HANDLE _go = nullptr;
    HANDLE _process = nullptr;
#else
    int _go = -1;
    pid_t _pid = -1;
#endif
};

// In a program started by OtherProcess: does its work and returns the exit code. Otherwise
// nothing. The test program's main calls it first.
std::optional<int> otherProcessMain(int argc, char** argv);

}  // namespace velastra::store::test
