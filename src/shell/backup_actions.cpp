#include "backup_actions.h"

#include <QDir>

#include "accounts/auth.h"
#include "backup/backup_error.h"
#include "backup/backup_folder.h"
#include "backup/restore.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "startup.h"
#include "common/shop.h"
#include "ui/form_dialog.h"

namespace velastra {
namespace {

QString countsText(const backup::Manifest& manifest) {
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

QString copyToFolder(Shop& shop, const QString& parentFolder) {
    const QDateTime now = clock::now();
    const QString folder = parentFolder + QStringLiteral("/velastra-backup-") +
                           now.toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    std::vector<backup::BoxSnapshot> snapshots;
    for (const char* name : boxes::kStartupOrder) {
        snapshots.push_back(backup::snapshotBox(shop.store(), name));
    }
    backup::writeBackupFolder(snapshots, folder, now, *store::FileSystem::native());
    return QStringLiteral("Cópia de segurança guardada em ") + backup::shownPath(folder) +
           QLatin1Char('.');
}

RestoreAnswer restoreWithConfirmation(Shop& shop, QWidget* parent, const QString& folder) {
    backup::Manifest manifest;
    try {
        manifest = backup::checkBackupFolder(folder, *store::FileSystem::native());
    } catch (const backup::BackupError& error) {
        return {false, QString::fromStdString(error.what())};
    }
    ui::FormDialog dialog(QStringLiteral("Restaurar cópia"), QStringLiteral("Restaurar"), parent);
    dialog.addText(QStringLiteral("Cópia de ") +
                   manifest.created.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    dialog.addText(countsText(manifest));
    dialog.addText(QStringLiteral("Substituir os dados actuais por esta cópia?"));
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    try {
        backup::restoreBackup(folder, shop.store(), clock::now(), [&shop] { openStore(shop); });
        // The copy may remember whoever was signed in when it was made; after a restore
        // everyone signs in again.
        Auth::logout(shop);
    } catch (const std::exception& error) {
        return {false, QString::fromStdString(error.what())};
    }
    return {true, {}};
}

}  // namespace velastra
