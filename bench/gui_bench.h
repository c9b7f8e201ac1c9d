#pragma once

#include <functional>

#include "shell/modules.h"

class QWidget;

namespace velastra::bench {

// The screens' services with a printer and a share service that take everything and do
// nothing, so that no dialog ever waits for a person.
ModuleServices quietServices();

// The whole main() of a benchmark that draws: a QApplication on the offscreen platform
// (unless QT_QPA_PLATFORM says otherwise) with the program's icon font and theme, the
// benchmarks run, every box closed and the run's directory removed. `takeArgument` sees each
// argument first and returns true for one of its own, which Google Benchmark then never sees.
int runGuiBenchmarks(int argc, char** argv,
                     const std::function<bool(const char* argument)>& takeArgument = {});

// Types the one character `key` into the field, or takes the last character back with
// Backspace: a search benchmark alternates the two, so that every keystroke changes the list.
void typeOrTakeBack(QWidget* field, const char* key, bool type);

}  // namespace velastra::bench
