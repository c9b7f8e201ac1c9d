/*
 * Adapts the shared entry walk to callers that want one entry, or each entry in file order. Bytes
 * in memory are walked in place, while file contents go through a window of copies. Both scans
 * pass on the walk's result unchanged, and differ in whether the key is decoded for the callback.
 */
#include "box_file_reader.h"

#include "entry_walk.h"

namespace velastra::store {

std::optional<ByteView> wholeEntryAt(ByteView bytes, std::uint64_t at) {
    if (at >= bytes.size()) {
        return std::nullopt;
    }
    walk::InPlaceBytes source(bytes);
    return walk::wholeEntryAt(source, at);
}

std::optional<std::uint64_t> scanBoxFileCopying(
    const FileContents& file,
    const std::function<void(const CheckedEntry&, const std::uint8_t* entry)>& onEntry) {
    walk::WindowBytes source(file);
    return walk::entriesToDamage(
        source, [&onEntry](std::uint64_t offset, const EntryShape& shape, ByteView entry) {
            onEntry(CheckedEntry{offset, static_cast<std::uint32_t>(entry.size()), shape},
                    entry.data());
        });
}

std::optional<std::uint64_t> scanBoxFile(ByteView file,
                                         const std::function<void(ScannedEntry&)>& onEntry) {
    walk::InPlaceBytes source(file);
    return walk::entriesToDamage(
        source, [&onEntry](std::uint64_t offset, const EntryShape& shape, ByteView entry) {
            // The key is decoded into a fresh local for each entry, so a callback that moves it
            // out disturbs neither the walk nor the file's bytes.
            ScannedEntry scanned{offset, static_cast<std::uint32_t>(entry.size()),
                                 EntryLayout{entryKey(entry.data()).toKey(), shape.tombstone,
                                             shape.valueOffset, shape.valueLength}};
            onEntry(scanned);
        });
}

}  // namespace velastra::store
