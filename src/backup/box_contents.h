#pragma once

#include <QString>

#include <map>

#include "store/entry_codec.h"
#include "store/key.h"

namespace velastra::backup {

// The live keys of a box file with the bytes of their values, as the store's reader finds
// them when it opens the file. The views point into the bytes that were read.
using LiveEntries = std::map<store::Key, store::ByteView, store::KeyLess>;

// Replays a box file that must be whole: a damaged tail or an unreadable entry throws
// BackupError naming `fileName`.
LiveEntries readLiveEntries(store::ByteView file, const QString& fileName);

}  // namespace velastra::backup
