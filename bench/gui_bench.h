#pragma once

#include <functional>

class QString;
class QWidget;

namespace velastra::bench {

// The whole main() of a benchmark that draws: a QApplication on the offscreen platform
// (unless QT_QPA_PLATFORM says otherwise) with the program's icon font and theme, the
// benchmarks run, every box closed and the run's directory removed. `takeArgument` sees each
// argument first and returns true for one of its own, which Google Benchmark then never sees.
int runGuiBenchmarks(int argc, char** argv,
                     const std::function<bool(const char* argument)>& takeArgument = {});

// One key pressed and released, sent straight to the widget as typing would.
void pressKey(QWidget* target, int key, const QString& text);

}  // namespace velastra::bench
