#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <string>

#include "manifest.h"
#include "store/box_store.h"

namespace velastra::backup {

// Beside the boxes while a restore moves them: the time stamp of the files it keeps aside.
inline constexpr const char* kRestoreJournal = "restore.journal";

// Puts the copy in `folder` in place of the six boxes of `store`. The copy is checked
// again and written beside the boxes first; only then are the boxes closed, each current box
// file kept aside as "<box>.box.before-restore-<time>" and the copy's file renamed into its
// place. `reopen` opens the boxes again, as start-up does. Every file call goes through the
// store's file system. Throws BackupError; a failure before the first rename changes nothing,
// and one after it puts the old files back. Should putting them back fail too, the error
// says where they are kept and the boxes stay closed; settleInterruptedRestore finishes it.
// A crash at any moment leaves the old boxes or the copy's, whole, once that has run.
void restoreBackup(const QString& folder, store::BoxStore& store, const QDateTime& now,
                   const std::function<void()>& reopen);

// The two halves of restoreBackup. The first only reads the copy and writes beside the boxes,
// so that it may run on any thread; the second closes the boxes, moves the files and opens
// the boxes again, on the thread that owns them.
struct PreparedRestore {
    Manifest manifest;
    std::string stamp;  // of the files kept aside
};
PreparedRestore prepareRestore(const QString& folder, store::FileSystem& fileSystem,
                               const std::string& directory, const QDateTime& now);
void commitRestore(const PreparedRestore& prepared, store::BoxStore& store,
                   const std::function<void()>& reopen);

// Run before the boxes of `directory` open: puts back the boxes that a restore interrupted by
// a crash or a failure kept aside, and removes the copy's files it left. Throws StoreError.
void settleInterruptedRestore(store::FileSystem& fileSystem, const std::string& directory);

}  // namespace velastra::backup
