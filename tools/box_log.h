#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "store/box_file_reader.h"
#include "store/key.h"

namespace velastra::tools {

// A box file replayed the way the store replays it when it opens the box, but without
// touching the file: a damaged tail is reported, never cut.
struct BoxLog {
    // The entry that is in force for each live key, in the index order of the store.
    std::map<store::Key, store::ScannedEntry, store::KeyLess> live;
    std::uint64_t entries = 0;     // whole entries before the end or the damaged tail
    std::uint64_t superseded = 0;  // replacements and removals of an existing entry
    std::uint64_t tombstones = 0;  // every deletion entry, also for a key that was absent
    std::uint64_t fileBytes = 0;
    std::optional<std::uint64_t> damagedAt;
};

// An entry whose checksum matches but whose key or value cannot be read. The store refuses
// to open such a file; the message is the store's own.
class UnreadableEntry : public std::runtime_error {
public:
    UnreadableEntry(std::uint64_t offset, const std::string& message)
        : std::runtime_error(message), _offset(offset) {}
    std::uint64_t offset() const { return _offset; }

private:
    std::uint64_t _offset;
};

// Replays every entry of `file` through the store's BoxHistory: the newest entry of a key
// wins, a tombstone removes its key. Throws UnreadableEntry.
BoxLog replayBoxFile(store::ByteView file);

}  // namespace velastra::tools
