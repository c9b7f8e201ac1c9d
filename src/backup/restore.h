#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

#include "store/box_store.h"

namespace velastra::backup {

// Puts the copy in `folder` in place of the six boxes of `store`. The copy is checked
// again and written beside the boxes first; only then are the boxes closed, each current box
// file kept aside as "<box>.box.before-restore-<time>" and the copy's file renamed into its
// place. `reopen` opens the boxes again, as start-up does. Throws BackupError; a failure
// before the first rename changes nothing, and one after it puts the old files back.
void restoreBackup(const QString& folder, store::BoxStore& store, const QDateTime& now,
                   const std::function<void()>& reopen);

}  // namespace velastra::backup
