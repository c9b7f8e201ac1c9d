/*
 * Feeds the entries of a box file, read whole or past damage, through one function that updates
 * the live set and the counts. The counts run on over several files, while the applied position
 * starts again at 0 with each.
 */
#include "box_history.h"

#include "entry_walk.h"

namespace velastra::store {

// The rule of the format, applied here and nowhere else: the newest entry of a key wins and a
// tombstone removes its key.
void BoxHistory::apply(const HistoryEntry& entry) {
    // Two puts of one key and then two tombstones for it give 4 entries, 2 superseded and 2
    // tombstones.
    ++_counts.entries;
    if (entry.shape.tombstone) {
        ++_counts.tombstones;
        if (_live.erase(entry)) {
            ++_counts.superseded;
        }
    } else if (_live.put(entry)) {
        ++_counts.superseded;
    }
    // Moved only after the set took the entry: if that throws, the position still marks the
    // previous entry's end.
    _appliedUpTo = entry.end();
}

std::optional<std::uint64_t> BoxHistory::read(ByteView file) {
    _appliedUpTo = 0;
    walk::InPlaceBytes source(file);
    return walk::entriesToDamage(
        source, [this](std::uint64_t offset, const EntryShape& shape, ByteView entry) {
            apply(HistoryEntry{offset, shape, entry});
        });
}

std::optional<std::uint64_t> BoxHistory::read(const FileContents& file) {
    _appliedUpTo = 0;
    walk::WindowBytes source(file);
    return walk::entriesToDamage(
        source, [this](std::uint64_t offset, const EntryShape& shape, ByteView entry) {
            apply(HistoryEntry{offset, shape, entry});
        });
}

SalvageCount BoxHistory::salvage(ByteView file) {
    _appliedUpTo = 0;
    return walk::entriesPastDamage(
        file, [this](std::uint64_t offset, const EntryShape& shape, ByteView entry) {
            apply(HistoryEntry{offset, shape, entry});
        });
}

}  // namespace velastra::store
