#include "box_log.h"

#include "store/box_history.h"
#include "store/store_error.h"

namespace velastra::tools {

BoxLog replayBoxFile(store::ByteView file) {
    BoxLog log;
    log.fileBytes = file.size();
    store::LiveMap<store::ScannedEntry> live(log.live, [](const store::HistoryEntry& entry) {
        return store::ScannedEntry{
            entry.offset, entry.length(),
            store::EntryLayout{entry.key().toKey(), false, entry.shape.valueOffset,
                               entry.shape.valueLength}};
    });
    store::BoxHistory history(live);
    try {
        log.damagedAt = history.read(file);
    } catch (const store::StoreError& error) {
        // Entries follow each other without gaps, so an unreadable one starts where the last
        // readable one ended.
        throw UnreadableEntry(history.appliedUpTo(), error.what());
    }
    log.entries = history.counts().entries;
    log.superseded = history.counts().superseded;
    log.tombstones = history.counts().tombstones;
    return log;
}

}  // namespace velastra::tools
