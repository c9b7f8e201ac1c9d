#include "restore.h"

#include <algorithm>
#include <iostream>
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

// The files of one box during a restore.
struct Placement {
    std::string box;        // the live box file
    std::string incoming;   // the copy's file, written beside it
    std::string keptAside;  // where the live file goes
};

std::vector<Placement> placementsOf(const std::string& directory, const std::string& stamp) {
    std::vector<Placement> placements;
    for (const char* name : boxes::kStartupOrder) {
        Placement placement;
        placement.box = directory + '/' + name + store::format::kBoxSuffix;
        placement.incoming = placement.box + ".restoring";
        placement.keptAside = placement.box + ".before-restore-" + stamp;
        placements.push_back(std::move(placement));
    }
    return placements;
}

std::string journalOf(const std::string& directory) {
    return directory + '/' + kRestoreJournal;
}

QString reasonOf(const std::exception& error) {
    return QString::fromStdString(error.what());
}

// The copy's files left beside the boxes; only ever removed when no journal names them.
void removeIncoming(const std::vector<Placement>& placements, store::FileSystem& fileSystem) {
    for (const Placement& placement : placements) {
        if (fileSystem.exists(placement.incoming)) {
            fileSystem.remove(placement.incoming);
        }
    }
}

// The boxes are whole without them; a later start removes what is left.
void removeIncomingQuietly(const std::vector<Placement>& placements,
                           store::FileSystem& fileSystem) {
    try {
        removeIncoming(placements, fileSystem);
    } catch (const store::StoreError& error) {
        std::cerr << "Could not remove the files of a restore: " << error.what() << '\n';
    }
}

// Puts back the boxes that the restore of the journal kept aside and forgets the journal.
// Each step is one rename, so that it can be taken again after a crash part way: a box
// whose incoming file is gone was replaced by it and goes back to being the incoming file;
// a box kept aside comes back.
void rollBack(const std::string& directory, store::FileSystem& fileSystem) {
    const std::string journal = journalOf(directory);
    const store::Bytes stampBytes = fileSystem.readAll(journal);
    const std::string stamp(stampBytes.begin(), stampBytes.end());
    // A journal cut short by a crash was written before any box was moved.
    if (!stamp.empty() && stamp.back() == '\n') {
        for (const Placement& placement :
             placementsOf(directory, stamp.substr(0, stamp.size() - 1))) {
            if (!fileSystem.exists(placement.incoming) && fileSystem.exists(placement.box)) {
                fileSystem.rename(placement.box, placement.incoming);
            }
            if (fileSystem.exists(placement.keptAside)) {
                fileSystem.rename(placement.keptAside, placement.box);
            }
        }
        fileSystem.syncDirectory(directory);
    }
    fileSystem.remove(journal);
    fileSystem.syncDirectory(directory);
    removeIncomingQuietly(placementsOf(directory, {}), fileSystem);
}

}  // namespace

void settleInterruptedRestore(store::FileSystem& fileSystem, const std::string& directory) {
    if (fileSystem.exists(journalOf(directory))) {
        std::cerr << "A restore was interrupted; the boxes it kept aside are put back.\n";
        rollBack(directory, fileSystem);
        return;
    }
    // Written by a restore that stopped before it moved anything.
    removeIncomingQuietly(placementsOf(directory, {}), fileSystem);
}

PreparedRestore prepareRestore(const QString& folder, store::FileSystem& fileSystem,
                               const std::string& directory, const QDateTime& now) {
    PreparedRestore prepared;
    prepared.manifest = checkBackupFolder(folder, fileSystem);
    prepared.stamp = now.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toStdString();
    const std::vector<Placement> placements = placementsOf(directory, prepared.stamp);

    // The copy's files are written beside the boxes first, whole and durable, so that what
    // follows is renames only. Whatever lies under their names already goes first: a file
    // (or a link) left there is never written through.
    try {
        removeIncoming(placements, fileSystem);
        for (const Placement& placement : placements) {
            const QString fileName =
                QString::fromStdString(placement.box.substr(directory.size() + 1));
            const auto listed =
                std::find_if(prepared.manifest.files.begin(), prepared.manifest.files.end(),
                             [&](const Manifest::File& file) { return file.name == fileName; });
            // A box the copy was made without (checkBackupFolder let only those through)
            // comes back empty, as it was then.
            const store::Bytes bytes =
                listed == prepared.manifest.files.end()
                    ? store::Bytes()
                    : fileSystem.readAll((folder + QLatin1Char('/') + fileName).toStdString());
            if (listed != prepared.manifest.files.end() && sha256Hex(bytes) != listed->sha256) {
                throw BackupError(
                    QStringLiteral("%1 mudou durante a restauração.").arg(fileName).toStdString());
            }
            auto out = fileSystem.createEmpty(placement.incoming);
            out->writeAt(0, bytes);
            out->sync();
        }
        fileSystem.syncDirectory(directory);
    } catch (const std::exception& error) {
        removeIncomingQuietly(placements, fileSystem);
        if (dynamic_cast<const store::StoreError*>(&error) != nullptr) {
            throw BackupError(
                (QStringLiteral("Não foi possível preparar a restauração: ") + reasonOf(error))
                    .toStdString());
        }
        throw;
    }
    return prepared;
}

void commitRestore(const PreparedRestore& prepared, store::BoxStore& store,
                   const std::function<void()>& reopen) {
    const auto fileSystem = store.fileSystem();
    const std::string directory = store.directory();
    const std::string& stamp = prepared.stamp;
    const std::vector<Placement> placements = placementsOf(directory, stamp);

    // From the journal's arrival until its removal, a crash or a failure puts the old boxes
    // back (see settleInterruptedRestore); its removal is the moment the copy takes over.
    store.closeAll();
    const std::string journal = journalOf(directory);
    bool journalWritten = false;
    try {
        {
            auto out = fileSystem->createEmpty(journal);
            journalWritten = true;
            const std::string line = stamp + '\n';
            out->writeAt(0, store::ByteView(reinterpret_cast<const std::uint8_t*>(line.data()),
                                            line.size()));
            out->sync();
        }
        fileSystem->syncDirectory(directory);
        for (const Placement& placement : placements) {
            if (fileSystem->exists(placement.box)) {
                fileSystem->rename(placement.box, placement.keptAside);
            }
            fileSystem->rename(placement.incoming, placement.box);
        }
        fileSystem->syncDirectory(directory);
        fileSystem->remove(journal);
    } catch (const store::StoreError& error) {
        try {
            if (journalWritten) {
                rollBack(directory, *fileSystem);
            } else {
                removeIncomingQuietly(placements, *fileSystem);
            }
        } catch (const store::StoreError& undoError) {
            // The boxes stay closed: opening what lies there now would mix the two.
            throw BackupError(
                (QStringLiteral("A cópia não foi restaurada: ") + reasonOf(error) +
                 QStringLiteral(". Não foi possível repor os dados anteriores por completo (") +
                 reasonOf(undoError) +
                 QStringLiteral("): os ficheiros anteriores ficam em %1 como "
                                "*.box.before-restore-%2 e voltam ao seu lugar quando o "
                                "Velastra abrir de novo.")
                     .arg(shownPath(QString::fromStdString(directory)),
                          QString::fromStdString(stamp)))
                    .toStdString());
        }
        reopen();
        throw BackupError(
            (QStringLiteral("A cópia não foi restaurada: ") + reasonOf(error)).toStdString());
    }
    try {
        fileSystem->syncDirectory(directory);
    } catch (const store::StoreError& error) {
        // The copy is in place; only the journal's removal may not have reached the disk, and
        // a start that still finds it puts the old boxes back, whole.
        std::cerr << "The end of a restore may not be durable: " << error.what() << '\n';
    }
    reopen();
}

void restoreBackup(const QString& folder, store::BoxStore& store, const QDateTime& now,
                   const std::function<void()>& reopen) {
    commitRestore(prepareRestore(folder, *store.fileSystem(), store.directory(), now), store,
                  reopen);
}

}  // namespace velastra::backup
