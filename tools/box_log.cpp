#include "box_log.h"

#include "store/store_error.h"

namespace velastra::tools {

BoxLog replayBoxFile(store::ByteView file) {
    BoxLog log;
    log.fileBytes = file.size();
    // Entries follow each other without gaps, so an unreadable one starts where the last
    // readable one ended.
    std::uint64_t nextOffset = 0;
    try {
        log.damagedAt = store::scanBoxFile(file, [&](const store::ScannedEntry& entry) {
            ++log.entries;
            nextOffset = entry.offset + entry.length;
            if (entry.layout.tombstone) {
                ++log.tombstones;
                log.superseded += log.live.erase(entry.layout.key);
                return;
            }
            if (!log.live.insert_or_assign(entry.layout.key, entry).second) {
                ++log.superseded;
            }
        });
    } catch (const store::StoreError& error) {
        throw UnreadableEntry(nextOffset, error.what());
    }
    return log;
}

}  // namespace velastra::tools
