#include "restore.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

#include "backup_error.h"
#include "backup_folder.h"
#include "box_copy.h"
#include "common/box_names.h"
#include "store/box_store.h"
#include "store/format.h"
#include "store/store_error.h"

namespace velastra::backup {
namespace {

struct Placement {
    std::string box;       // the live box file
    std::string incoming;  // the copy's file, written beside it
    std::string keptAside;
    bool hadBox = false;
    bool moved = false;
    bool placed = false;
};

QString reasonOf(const store::StoreError& error) {
    return QString::fromStdString(error.what());
}

void removeQuietly(store::FileSystem& fileSystem, const std::string& path) {
    try {
        if (fileSystem.exists(path)) {
            fileSystem.remove(path);
        }
    } catch (const store::StoreError&) {
    }
}

// Back to the files as they were, as far as the file system lets it.
void undo(std::vector<Placement>& placements, store::FileSystem& fileSystem) {
    for (auto it = placements.rbegin(); it != placements.rend(); ++it) {
        try {
            if (it->placed) {
                fileSystem.remove(it->box);
            }
            if (it->moved) {
                fileSystem.rename(it->keptAside, it->box);
            }
        } catch (const store::StoreError&) {
        }
        removeQuietly(fileSystem, it->incoming);
    }
}

}  // namespace

void restoreBackup(const QString& folder, store::BoxStore& store, const QDateTime& now,
                   const std::function<void()>& reopen) {
    const auto fileSystem = store.fileSystem();
    const QString dataDirectory = QString::fromStdString(store.directory());
    const Manifest manifest = checkBackupFolder(folder, *fileSystem);
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));

    std::vector<Placement> placements;
    try {
        for (const char* name : boxes::kStartupOrder) {
            const QString fileName = QLatin1String(name) + QLatin1String(store::format::kBoxSuffix);
            Placement placement;
            placement.box = (dataDirectory + QLatin1Char('/') + fileName).toStdString();
            placement.incoming = placement.box + ".restoring";
            placement.keptAside = placement.box + ".before-restore-" + stamp.toStdString();
            placements.push_back(placement);
            const store::Bytes bytes =
                fileSystem->readAll((folder + QLatin1Char('/') + fileName).toStdString());
            const auto listed =
                std::find_if(manifest.files.begin(), manifest.files.end(),
                             [&](const Manifest::File& file) { return file.name == fileName; });
            if (sha256Hex(bytes) != listed->sha256) {
                throw BackupError(
                    QStringLiteral("%1 mudou durante a restauração.").arg(fileName).toStdString());
            }
            auto out = fileSystem->createEmpty(placement.incoming);
            out->writeAt(0, bytes);
            out->sync();
        }
    } catch (const store::StoreError& error) {
        undo(placements, *fileSystem);
        throw BackupError(
            (QStringLiteral("Não foi possível preparar a restauração: ") + reasonOf(error))
                .toStdString());
    } catch (...) {
        undo(placements, *fileSystem);
        throw;
    }

    store.closeAll();
    try {
        for (Placement& placement : placements) {
            placement.hadBox = fileSystem->exists(placement.box);
            if (placement.hadBox) {
                fileSystem->rename(placement.box, placement.keptAside);
                placement.moved = true;
            }
            fileSystem->rename(placement.incoming, placement.box);
            placement.placed = true;
        }
        fileSystem->syncDirectory(dataDirectory.toStdString());
    } catch (const store::StoreError& error) {
        undo(placements, *fileSystem);
        reopen();
        throw BackupError(
            (QStringLiteral("A cópia não foi restaurada: ") + reasonOf(error)).toStdString());
    }
    reopen();
}

}  // namespace velastra::backup
