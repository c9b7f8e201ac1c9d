#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

#include "box_copy.h"
#include "manifest.h"
#include "store/file_system.h"

namespace velastra::backup {

// Writes the snapshots' boxes and their manifest into `folder`, which must not exist yet:
// into "<folder>.partial" first, renamed when whole, so that an interrupted copy never
// passes for one. Every file is read back and checked as it is written (see copyBox).
// Throws BoxChanged or BackupError.
Manifest writeBackupFolder(const std::vector<BoxSnapshot>& snapshots, const QString& folder,
                           const QDateTime& created, store::FileSystem& fileSystem);

// Checks a copy against its manifest and with the store's reader: every box of the program
// listed and present, with its size and SHA-256, whole entries only and the counted number
// of records. Returns the manifest; throws BackupError with the reason.
Manifest checkBackupFolder(const QString& folder, store::FileSystem& fileSystem);

// The copy's manifest alone, read and parsed, without checking the boxes against it: what
// tells a finished copy from a folder left half-written. Throws BackupError with the reason.
Manifest readManifest(const QString& folder, store::FileSystem& fileSystem);

// Removes the folder with everything in it, when it exists. Throws StoreError.
void removeFolder(const QString& folder, store::FileSystem& fileSystem);

// The folder's path as the user's system writes it.
QString shownPath(const QString& folder);

}  // namespace velastra::backup
