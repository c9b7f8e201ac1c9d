#pragma once

#include <cstdint>
#include <functional>

#include "store/box_file_reader.h"

namespace velastra::tools {

// What salvaging one file found.
struct SalvageCount {
    std::uint64_t entries = 0;       // whole entries whose checksum holds and whose value reads
    std::uint64_t unreadable = 0;    // entries whose checksum holds but whose value does not read
    std::uint64_t damagedBytes = 0;  // bytes skipped because no whole entry starts there
    std::uint64_t damagedRegions = 0;
};

// Walks every entry of `file` that can still be trusted, in file order, also past damage:
// after a byte that starts no whole entry, the walk looks for the next offset at which an
// entry with a plausible length, a holding checksum and a readable value begins. Damage in
// the middle of a file thus costs only the entries it touches.
SalvageCount salvageEntries(store::ByteView file,
                            const std::function<void(const store::ScannedEntry&)>& onEntry);

}  // namespace velastra::tools
