// velastra-showcase: takes a picture of every screen and main dialog of the application, in
// its real window over a copy of a shop's data directory (velastra-seed makes one), for
// people to look at. Where a platform dialog would wait for someone (printing, saving), the
// document is written to the output folder instead, and its pages are saved as pictures too.
//
//   velastra-showcase DATA_DIR OUT_DIR [--width N] [--height N]
//
// DATA_DIR is changed as the application would change it (a sign-in, one sale): give it a
// copy. It runs on any platform, the offscreen one included.
#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "documents/print_service.h"
#include "reports/share_service.h"
#include "reports/ui/file_save_service.h"
#include "scenes.h"
#include "shell/auth_gate.h"
#include "shell/startup.h"
#include "showcase.h"
#include "store/box_store.h"
#include "ui/icons.h"
#include "ui/main_window.h"
#include "ui/theme.h"

namespace {

using namespace velastra;

constexpr const char* kUsage =
    "usage: velastra-showcase DATA_DIR OUT_DIR [--width N] [--height N]\n";

// Where the print dialog would open: the receipt is kept as "receipt.pdf".
class ReceiptToFile final : public PrintService {
public:
    explicit ReceiptToFile(QDir out) : _out(std::move(out)) {}
    void printPdf(const QByteArray& pdf, const QString&) override {
        writeWholeFile(_out.filePath(QStringLiteral("receipt.pdf")), pdf);
    }
    void printPdfOn(const QString&, const QByteArray& pdf, const QString& jobName) override {
        printPdf(pdf, jobName);
    }
    QStringList printerNames() const override { return {}; }

private:
    QDir _out;
};

// Where the save dialog would open: the file is kept under the name it is offered with.
class OfferToFile final : public ShareService {
public:
    explicit OfferToFile(QDir out) : _out(std::move(out)) {}
    void offerFile(const QByteArray& bytes, const QString& fileName) override {
        writeWholeFile(_out.filePath(fileName), bytes);
    }
    std::optional<QString> saveFilesInFolder(const std::vector<SharedFile>& files) override {
        for (const SharedFile& file : files) {
            offerFile(file.bytes, file.fileName);
        }
        return _out.path();
    }

private:
    QDir _out;
};

// The platform plugins tell, for every window, which window-manager requests they ignore;
// nothing here depends on those, and the list of saved pictures is easier to read without.
QtMessageHandler otherNotes = nullptr;

void quietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    if (otherNotes != nullptr) {
        otherNotes(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

struct Options {
    QString data;
    QString out;
    int width = 1280;
    int height = 800;
};

std::optional<Options> readOptions(const QStringList& args) {
    Options options;
    QStringList places;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const bool sized = args[i] == QLatin1String("--width") || args[i] == "--height";
        if (sized && i + 1 < args.size()) {
            bool ok = false;
            const int value = args[i + 1].toInt(&ok);
            if (!ok || value < 200) {
                return std::nullopt;
            }
            (args[i] == QLatin1String("--width") ? options.width : options.height) = value;
            ++i;
        } else if (!args[i].startsWith(QLatin1String("--"))) {
            places << args[i];
        } else {
            return std::nullopt;
        }
    }
    if (places.size() != 2) {
        return std::nullopt;
    }
    options.data = places[0];
    options.out = places[1];
    return options;
}

}  // namespace

int main(int argc, char* argv[]) {
    otherNotes = qInstallMessageHandler(quietPlatformNotes);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velastra"));
    const std::optional<Options> options = readOptions(QApplication::arguments());
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QDir out(options->out);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(options->out));
        return 1;
    }
    ui::registerIconFont();
    ui::applyTheme(app);
    Shop shop(options->data);
    try {
        openStore(shop);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot open the store in %s: %s\n", qPrintable(options->data),
                     error.what());
        return 1;
    }
    {
        const ModuleServices services{nullptr, std::make_shared<ReceiptToFile>(out),
                                      std::make_shared<OfferToFile>(out), nullptr};
        ui::MainWindow window(std::make_unique<AuthGate>(shop, services));
        window.resize(options->width, options->height);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fputs("the window was not exposed\n", stderr);
        }
        showcase::Showcase show(shop, window, out);
        showcase::takeEveryScene(show);
    }
    return 0;
}
