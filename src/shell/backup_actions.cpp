/*
 * Copies the shop's boxes to a folder and puts such a copy back in their place. Both ways split
 * the work: the open store is handled on the calling thread, while the slow file work goes through
 * runOffThread under a busy dialog. Both also refuse while the daily copy runs, copying by an
 * exception and restoring by its answer. A restore checks the folder, asks, prepares the files and
 * only then replaces the boxes, reopens the store and signs the user out.
 */
#include "backup_actions.h"

#include <QDir>
#include <QScopeGuard>

#include "accounts/auth.h"
#include "backup/backup_error.h"
#include "backup/backup_folder.h"
#include "backup/daily_copy.h"
#include "backup/restore.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "common/shop.h"
#include "off_thread.h"
#include "startup.h"
#include "till/receipt_numbers.h"
#include "ui/form_dialog.h"

namespace velastra {
namespace {

QString countsText(const backup::Manifest& manifest) {
    // A box the manifest does not name is shown as 0.
    const auto count = [&](const char* name) {
        const auto it = manifest.counts.find(QLatin1String(name));
        return QString::number(it == manifest.counts.end() ? 0 : it->second);
    };
    return QStringLiteral(
               "Utilizadores: %1\nProdutos: %2\nVendas: %3\nMovimentos: %4\n"
               "Despesas: %5")
        .arg(count("users"), count("products"), count("sales"), count("movements"),
             count("expenses"));
}

}  // namespace

bool dailyCopyRunning(Shop& shop) {
    // The pointer turns null when the window's DailyCopy is destroyed; that counts as not running.
    const QPointer<backup::DailyCopy>& copy = shop.part<DailyCopyOfShop>().copy;
    return copy && copy->isRunning();
}

QString copyToFolder(Shop& shop, const QString& parentFolder, QWidget* parent) {
    if (dailyCopyRunning(shop)) {
        throw backup::BackupError(kDailyCopyRunning.toStdString());
    }
    // One reading of the clock serves both the folder's name and the copy itself. 5 March 2024 at
    // 14:07 gives "velastra-backup-2024-03-05-1407", so two copies within a minute get the same
    // name.
    const QDateTime now = clock::now();
    const QString folder = parentFolder + QStringLiteral("/velastra-backup-") +
                           now.toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    // Measured here, on the boxes' thread; only the files are read and written off it.
    std::vector<backup::BoxSnapshot> snapshots;
    for (const char* name : boxes::kStartupOrder) {
        snapshots.push_back(backup::snapshotBox(shop.store(), name));
    }
    const std::shared_ptr<store::FileSystem> fileSystem = shop.store().fileSystem();
    // The work holds local variables by reference, so runOffThread must not return before it has
    // ended.
    runOffThread(parent, QStringLiteral("A copiar…"),
                 [&] { backup::writeBackupFolder(snapshots, folder, now, *fileSystem); });
    return QStringLiteral("Cópia de segurança guardada em ") + backup::shownPath(folder) +
           QLatin1Char('.');
}

RestoreAnswer restoreWithConfirmation(Shop& shop, QWidget* parent, const QString& folder) {
    if (dailyCopyRunning(shop)) {
        return {false, kDailyCopyRunning};
    }
    const std::shared_ptr<store::FileSystem> fileSystem = shop.store().fileSystem();
    const std::string directory = shop.store().directory();
    backup::Manifest manifest;
    // Only a BackupError becomes an answer here; any other exception goes on to the caller.
    try {
        runOffThread(parent, QStringLiteral("A verificar…"),
                     [&] { manifest = backup::checkBackupFolder(folder, *fileSystem); });
    } catch (const backup::BackupError& error) {
        return {false, QString::fromStdString(error.what())};
    }
    ui::FormDialog dialog(QStringLiteral("Restaurar cópia"), QStringLiteral("Restaurar"), parent);
    dialog.addText(QStringLiteral("Cópia de ") +
                   manifest.created.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    dialog.addText(countsText(manifest));
    dialog.addText(QStringLiteral("Substituir os dados actuais por esta cópia?"));
    // Declining answers not restored with an empty message, which tells it apart from a refusal or
    // a failure.
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    // The daily copy may have started while the question was open.
    if (dailyCopyRunning(shop)) {
        return {false, kDailyCopyRunning};
    }
    // No daily copy starts while the boxes are being replaced.
    const QPointer<backup::DailyCopy> daily = shop.part<DailyCopyOfShop>().copy;
    if (daily) {
        daily->setPaused(true);
    }
    // Runs on every way out from here, a failure included. The pointer is tested again because the
    // DailyCopy may be gone by then.
    const auto resume = qScopeGuard([daily] {
        if (daily) {
            daily->setPaused(false);
        }
    });
    try {
        // Numbers given before the restore stay given, whatever the copy's sales say.
        const qint64 lastReceipt = shop.part<ReceiptNumbers>().highest();
        // Preparing comes before the commit, so a failure here goes to the catch while the open
        // boxes have not been touched.
        backup::PreparedRestore prepared;
        runOffThread(parent, QStringLiteral("A restaurar…"), [&] {
            prepared = backup::prepareRestore(folder, *fileSystem, directory, clock::now());
        });
        backup::commitRestore(prepared, shop.store(), [&shop] { openStore(shop); });
        // Needs the number read before the commit: if 120 was given and the copy's sales end at
        // 100, the next receipts still go above 120.
        shop.part<ReceiptNumbers>().keepAbove(lastReceipt);
        // The copy may remember whoever was signed in when it was made; after a restore
        // everyone signs in again.
        Auth::logout(shop);
    } catch (const std::exception& error) {
        return {false, QString::fromStdString(error.what())};
    }
    return {true, {}};
}

}  // namespace velastra
