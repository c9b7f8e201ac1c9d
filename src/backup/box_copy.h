#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "store/box_store.h"
#include "store/file_system.h"

namespace velastra::backup {

// An open box at one moment: its file and how far that file held whole entries then. Taken
// on the thread that writes to the box, while no write is under way, so that the length
// ends at an entry boundary; the box's live entries are then exactly those of the file's
// first `length` bytes.
struct BoxSnapshot {
    QString name;
    QString path;
    std::uint64_t length = 0;
    std::size_t liveCount = 0;
};

// The snapshot of the store's open box `name`.
BoxSnapshot snapshotBox(const store::BoxStore& store, const char* name);

// One box file of a copy, as the manifest lists it.
struct CopiedFile {
    QString fileName;
    std::uint64_t size = 0;
    QByteArray sha256;  // hex
    std::size_t liveCount = 0;
};

// The box file no longer starts with what the snapshot saw (a compaction replaced it
// meanwhile): a fresh snapshot will do.
class BoxChanged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies the snapshot's bytes into `targetDirectory` under the box's file name, syncs the
// copy, reads it back (every file call through `fileSystem`, the box file's read too) and checks
// that it holds the same live keys and values as the box held at the snapshot. Safe on any thread:
// it only reads the box file, up to the snapshot's length, which later appends never change. Throws
// BoxChanged or BackupError.
CopiedFile copyBox(const BoxSnapshot& snapshot, const QString& targetDirectory,
                   store::FileSystem& fileSystem);

// Hex SHA-256 of the bytes.
QByteArray sha256Hex(store::ByteView bytes);

}  // namespace velastra::backup
