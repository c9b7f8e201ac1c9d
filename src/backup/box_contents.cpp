/*
 * Replays a box file's bytes through the store's own history reader into a map of live keys,
 * turning both an exception and a reported damage offset into BackupError.
 */
#include "box_contents.h"

#include "backup_error.h"
#include "store/box_history.h"
#include "store/store_error.h"

namespace velastra::backup {

LiveEntries readLiveEntries(store::ByteView file, const QString& fileName) {
    LiveEntries live;
    store::LiveMap<store::ByteView> liveSet(
        live, [](const store::HistoryEntry& entry) { return entry.value(); });
    store::BoxHistory history(liveSet);
    std::optional<std::uint64_t> damagedAt;
    try {
        damagedAt = history.read(file);
    } catch (const store::StoreError& error) {
        throw BackupError(QStringLiteral("%1 tem um registo ilegível: %2")
                              .arg(fileName, QString::fromStdString(error.what()))
                              .toStdString());
    }
    // Tests whether an offset is present, not whether it is nonzero, so damage starting at byte 0
    // is reported too.
    if (damagedAt) {
        throw BackupError(QStringLiteral("%1 está danificado a partir do byte %2.")
                              .arg(fileName)
                              .arg(*damagedAt)
                              .toStdString());
    }
    return live;
}

}  // namespace velastra::backup
