/*
 * Runs drawing benchmarks inside a single QApplication. runGuiBenchmarks passes the arguments
 * through the caller's filter, then Qt, then the benchmark library, and turns an exception from a
 * benchmark into exit status 1, with the clean-up still done. The key helpers bypass the window
 * system by sending events directly to a widget.
 */
#include "gui_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>
#include <exception>

#include "bench_dir.h"
#include "documents/print_service.h"
#include "reports/share_service.h"
#include "seeded_shop.h"
#include "shell/startup.h"
#include "store/box_store.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace velastra::bench {
namespace {

class NoPrinter final : public PrintService {
public:
    void printPdf(const QByteArray&, const QString&) override {}
    void printPdfOn(const QString&, const QByteArray&, const QString&) override {}
    QStringList printerNames() const override { return {}; }
};

class NoShare final : public ShareService {
public:
    void offerFile(const QByteArray&, const QString&) override {}
    // Reports that no folder was saved to, so callers get an answer without a dialog.
    std::optional<QString> saveFilesInFolder(const std::vector<SharedFile>&) override {
        return std::nullopt;
    }
};

// One key pressed and released, sent straight to the widget as typing would.
void pressKey(QWidget* target, int key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

}  // namespace

ModuleServices quietServices() {
    ModuleServices services;
    services.print = std::make_shared<NoPrinter>();
    services.share = std::make_shared<NoShare>();
    return services;
}

int runGuiBenchmarks(int argc, char** argv,
                     const std::function<bool(const char* argument)>& takeArgument) {
    // Arguments that are not taken are moved down over the taken ones, with argv[0] left alone: if
    // the first of two is taken, the second moves to argv[1] and argc becomes 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (!takeArgument || !takeArgument(argv[i])) {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    returnLargeBuffersWhenFreed();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ui::registerIconFont();
    ui::applyTheme(app);
    // QApplication has already removed the options it knows, so whatever is left after this call
    // belongs to nobody and ends the run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        status = 1;
    }
    // Reached after a failed run as well. The shop is closed before the directory holding the
    // run's files is deleted.
    closeBenchShop();
    removeBenchDir();
    benchmark::Shutdown();
    return status;
}

void typeOrTakeBack(QWidget* field, const char* key, bool type) {
    if (type) {
        const QString typed = QString::fromLatin1(key);
        // `key` must hold at least one character, since the first is read for the key code; the
        // whole string travels as the event's text.
        pressKey(field, typed.at(0).unicode(), typed);
    } else {
        pressKey(field, Qt::Key_Backspace, QString());
    }
}

}  // namespace velastra::bench
