#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "entry_codec.h"
#include "file_system.h"

namespace velastra::store {

// The walks over every entry of a box file, superseded ones and tombstones included. To read
// what a box file holds (newest entry of each key, tombstones removing), see BoxHistory.

// One whole entry found in a box file, with its key decoded and its value checked.
struct ScannedEntry {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    EntryLayout layout;
};

// One whole entry found in a box file, checked, with its key left in place.
struct CheckedEntry {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    EntryShape shape;
};

// The bytes of the whole entry that starts at `at` in `bytes`: its length is possible there and
// its checksum holds (the check every reader of box files makes). Nothing otherwise, also for
// an offset at or past the end. The key and value are not looked at.
std::optional<ByteView> wholeEntryAt(ByteView bytes, std::uint64_t at);

// The walk of scanBoxFile over a file's contents read through FileContents::copyOut, a window
// at a time, for reading boxes of years of records without touching their mapping. `onEntry`
// gets the entry's bytes as copied, valid during the call.
std::optional<std::uint64_t> scanBoxFileCopying(
    const FileContents& file,
    const std::function<void(const CheckedEntry&, const std::uint8_t* entry)>& onEntry);

// Walks the entries of a box file held in memory, in file order, handing each to `onEntry`,
// which may take the decoded key out of it.
// Returns the position of a damaged tail (a short length field, an impossible length or a
// checksum mismatch), or nothing when the file ends cleanly. An entry whose checksum matches
// but whose key or value cannot be read throws StoreError: that is not a torn write but
// data this reader does not understand, and cutting it would destroy it.
std::optional<std::uint64_t> scanBoxFile(ByteView file,
                                         const std::function<void(ScannedEntry&)>& onEntry);

}  // namespace velastra::store
