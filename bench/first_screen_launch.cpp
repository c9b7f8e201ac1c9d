/*
 * Times a program's start from two sides of a process boundary. launchToFirstScreen starts the
 * program and waits for it to end; showFirstScreenAndEnd runs inside that program and exits as
 * soon as the window is drawn. The exit is the signal the parent waits for, and status 0 is how
 * success is reported.
 */
#include "first_screen_launch.h"
#include "common/shop.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <stdexcept>

#include "gui_bench.h"
#include "shell/auth_gate.h"
#include "shell/modules.h"
#include "shell/startup.h"
#include "ui/icons.h"
#include "ui/main_window.h"
#include "ui/theme.h"

namespace velastra::bench {
namespace {

// Asks the kernel to forget the cached pages of every box file in the directory.
void dropFromPageCache(const QString& directory) {
    for (const QString& name : QDir(directory).entryList({QStringLiteral("*.box")}, QDir::Files)) {
        const QByteArray path = QDir(directory).filePath(name).toLocal8Bit();
        // The descriptor serves only the sync and the advice: dirty pages must be written out
        // first, because POSIX_FADV_DONTNEED does not discard them.
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0) {
            throw std::runtime_error("Cannot open " + path.toStdString());
        }
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

}  // namespace

double launchToFirstScreen(const QString& program, const QString& directory, bool coldBoxes) {
    if (coldBoxes) {
        dropFromPageCache(directory);
    }
    QProcess launched;
    launched.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    // Started before the process is, so that creating and loading it count too.
    timer.start();
    launched.start(program, {QLatin1String(kFirstScreenArgument) + directory});
    // A launch that fails, takes over 60 seconds, crashes or returns non-zero throws instead of
    // yielding a time.
    if (!launched.waitForFinished(60'000) || launched.exitStatus() != QProcess::NormalExit ||
        launched.exitCode() != 0) {
        throw std::runtime_error("The launched program did not show its first screen.");
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void showFirstScreenAndEnd(int argc, char** argv, const QString& directory) {
    returnLargeBuffersWhenFreed();
    // Must be set before the QApplication below is built, as it picks its platform then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velastra"));
    ui::registerIconFont();
    ui::applyTheme(app);
    Shop shop(directory);
    openStore(shop);
    ui::MainWindow window(std::make_unique<AuthGate>(shop, quietServices()));
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    window.repaint();
    // _exit skips the flushing of stdio buffers and all destructors, so buffered output is written
    // here.
    std::fflush(nullptr);
    // What the program would do after its first screen (and tearing down years of records)
    // is not part of the start.
    ::_exit(0);
}

}  // namespace velastra::bench
