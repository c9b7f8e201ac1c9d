#pragma once

#include <QString>

namespace velastra::bench {

// The argument that makes a benchmark program the launched program: it starts on the shop in
// the directory that follows "=", shows and draws the first screen as the application does,
// and ends there.
inline constexpr const char* kFirstScreenArgument = "--first-screen=";

// Starts `program` as a new process with kFirstScreenArgument and `directory`, and returns
// the milliseconds until it has drawn its first screen and ended. With `coldBoxes`, the box
// files are first dropped from the page cache, as after a reboot.
double launchToFirstScreen(const QString& program, const QString& directory, bool coldBoxes);

// The launched side: a real start-up, from QApplication to the first screen drawn. Never
// returns.
[[noreturn]] void showFirstScreenAndEnd(int argc, char** argv, const QString& directory);

}  // namespace velastra::bench
