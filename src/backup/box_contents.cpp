#include "box_contents.h"

#include "backup_error.h"
#include "store/box_file_reader.h"
#include "store/store_error.h"

namespace velastra::backup {

LiveEntries readLiveEntries(store::ByteView file, const QString& fileName) {
    LiveEntries live;
    std::optional<std::uint64_t> damagedAt;
    try {
        damagedAt = store::scanBoxFile(file, [&](store::ScannedEntry& entry) {
            if (entry.layout.tombstone) {
                live.erase(entry.layout.key);
                return;
            }
            live.insert_or_assign(
                std::move(entry.layout.key),
                file.subspan(entry.offset + entry.layout.valueOffset, entry.layout.valueLength));
        });
    } catch (const store::StoreError& error) {
        throw BackupError(QStringLiteral("%1 tem um registo ilegível: %2")
                              .arg(fileName, QString::fromStdString(error.what()))
                              .toStdString());
    }
    if (damagedAt) {
        throw BackupError(QStringLiteral("%1 está danificado a partir do byte %2.")
                              .arg(fileName)
                              .arg(*damagedAt)
                              .toStdString());
    }
    return live;
}

}  // namespace velastra::backup
