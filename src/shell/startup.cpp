#include "startup.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <iostream>

#include "auth_gate.h"
#include "backup/restore.h"
#include "cloud/cloud.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "daily_copy_start.h"
#include "modules.h"
#include "products/pending_movement.h"
#include "products/stock_log_repo.h"
#include "reports/sale_digest.h"
#include "screen_lock.h"
#include "store/format.h"
#include "store/store_error.h"
#include "sync/sync_controller.h"
#include "till/receipt_numbers.h"
#include "till/stock_journal.h"
#include "ui/icons.h"
#include "ui/main_window.h"
#include "ui/theme.h"

namespace velastra {
namespace {

using store::StoreError;

// Keeps the unreadable file beside the others for inspection, under a name that says what
// it is and when it was put aside.
void moveAside(const QString& directory, const char* name) {
    const QString path = directory + QLatin1Char('/') + QLatin1String(name) +
                         QLatin1String(store::format::kBoxSuffix);
    const QString stamp = clock::now().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    QString kept = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFile::exists(kept); ++n) {
        kept =
            path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    }
    QFile file(path);
    if (!file.rename(kept)) {
        throw StoreError("Cannot move the unreadable box file " + ss(path) +
                         " aside: " + ss(file.errorString()));
    }
    std::cerr << "Box " << name << " could not be read; its file was kept as " << ss(kept) << '\n';
}

}  // namespace

void returnLargeBuffersWhenFreed() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

QString applicationSupportDirectory() {
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (directory.isEmpty()) {
        throw StoreError("The application-support directory could not be found.");
    }
    return directory;
}

std::shared_ptr<store::RecordBox> _openBoxSafe(Shop& shop, const char* name) {
    try {
        return shop.store().open(name);
    } catch (const store::UnreadableValueError&) {
        // Only a value of a type the program cannot read moves the file aside; any other
        // failure stops the start.
    }
    moveAside(shop.directory(), name);
    return shop.store().open(name);
}

void openStore(Shop& shop) {
    // Watches the sales box's opening for the highest receipt number.
    shop.part<ReceiptNumbers>();
    // A restore cut short leaves the boxes it kept aside to be put back first.
    backup::settleInterruptedRestore(*shop.store().fileSystem(), shop.store().directory());
    // The movements are about as large as the sales: their file is read on the second core
    // while the boxes before them open here.
    shop.store().openInBackground({boxes::kStockLog});
    for (const char* name : boxes::kStartupOrder) {
        try {
            _openBoxSafe(shop, name);
        } catch (const std::exception& error) {
            // Say which file stopped the start, so that it can be found and looked at.
            throw StoreError(std::string(name) + store::format::kBoxSuffix + ": " + error.what());
        }
    }
    // A sale or void that a crash cut short gets its missing stock changes now. A failure
    // here does not stop the start: the next sale tries again.
    try {
        settleStockJournalToConsole(shop);
    } catch (const std::exception& error) {
        std::cerr << "The stock changes of the last sale could not be completed: " << error.what()
                  << '\n';
    }
    try {
        settlePendingMovement(shop, true);
    } catch (const std::exception& error) {
        std::cerr << "The last stock movement could not be completed: " << error.what() << '\n';
    }
    Cloud::init();
}

void gatherFactsInBackground(Shop& shop) {
    StockLogRepo::gatherDatesInBackground(shop);
    gatherSaleFactsInBackground(shop);
}

bool isInteractivePlatform() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void reportStartupFailure(const QString& error, bool interactive) {
    std::cerr << "Velastra could not start: " << ss(error) << '\n';
    if (!interactive) {
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velastra"),
                    QStringLiteral("O Velastra não pôde iniciar."), QMessageBox::Ok);
    box.setInformativeText(error);
    box.exec();
}

std::unique_ptr<ui::MainWindow> makeMainWindow(Shop& shop, const ModuleServices& services) {
    auto window = std::make_unique<ui::MainWindow>(std::make_unique<AuthGate>(shop, services));
    new ScreenLock(shop, *window, services);
    return window;
}

int runApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Velastra"));
    if (!ui::registerIconFont()) {
        std::cerr << "Could not register the icon font (Material Icons).\n";
    }
    ui::applyTheme(app);
    std::unique_ptr<Shop> shop;
    try {
        shop = std::make_unique<Shop>(applicationSupportDirectory());
        openStore(*shop);
    } catch (const std::exception& error) {
        reportStartupFailure(QString::fromStdString(error.what()), isInteractivePlatform());
        return 1;
    }
    const std::unique_ptr<ui::MainWindow> window = makeMainWindow(*shop, platformServices());
    window->show();
    gatherFactsInBackground(*shop);
    startDailyCopy(*window, *shop);
    // A linked till exchanges with its server from the start, before anyone signs in: users
    // and prices changed elsewhere are here by then.
    shop->part<sync::SyncController>();
    return QApplication::exec();
}

}  // namespace velastra
