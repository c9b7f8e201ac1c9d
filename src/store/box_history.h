#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "entry_codec.h"
#include "file_system.h"
#include "key.h"

namespace velastra::store {

// One whole entry of a box file as its history meets it: its frame checked (length and
// checksum) and its key and value proven readable.
struct HistoryEntry {
    std::uint64_t offset = 0;  // where it starts in its file
    EntryShape shape;
    ByteView bytes;  // the whole entry: in the file, or in a copy valid during the call

    std::uint32_t length() const { return static_cast<std::uint32_t>(bytes.size()); }
    std::uint64_t end() const { return offset + bytes.size(); }
    KeyView key() const { return entryKey(bytes.data()); }
    // The value's bytes (type byte and payload); empty for a tombstone.
    ByteView value() const { return bytes.subspan(shape.valueOffset, shape.valueLength); }
};

// Where a history keeps the entry in force for each key. BoxHistory says what each entry does;
// the set only keeps the result, in whatever form its reader needs.
class LiveEntrySet {
public:
    virtual ~LiveEntrySet() = default;
    // Makes `entry` the one in force for its key; true when it replaced one.
    virtual bool put(const HistoryEntry& entry) = 0;
    // Takes the key of `tombstone` out; true when it was there.
    virtual bool erase(const HistoryEntry& tombstone) = 0;
};

// The live entries as a map from each key to what `make` takes of its entry.
template <typename T>
class LiveMap final : public LiveEntrySet {
public:
    using Map = std::map<Key, T, KeyLess>;
    using Make = std::function<T(const HistoryEntry&)>;

    LiveMap(Map& into, Make make) : _map(into), _make(std::move(make)) {}

    bool put(const HistoryEntry& entry) override {
        return !_map.insert_or_assign(entry.key().toKey(), _make(entry)).second;
    }
    bool erase(const HistoryEntry& tombstone) override {
        return _map.erase(tombstone.key().toKey()) > 0;
    }

private:
    Map& _map;
    Make _make;
};

// What the entries of a history did.
struct HistoryCounts {
    std::uint64_t entries = 0;     // whole entries applied, tombstones included
    std::uint64_t superseded = 0;  // entries in force that a later entry replaced or removed
    std::uint64_t tombstones = 0;  // removals, also of keys that were absent

    bool operator==(const HistoryCounts&) const = default;
};

// What reading one file past its damage met.
struct SalvageCount {
    std::uint64_t entries = 0;       // whole entries whose checksum holds and whose value reads
    std::uint64_t unreadable = 0;    // entries whose checksum holds but whose value does not read
    std::uint64_t damagedBytes = 0;  // bytes skipped because no whole entry starts there
    std::uint64_t damagedRegions = 0;

    bool operator==(const SalvageCount&) const = default;
};

// The history of a box, read as the store reads it when the box opens: the entries of its file
// in the order written, each checked, the newest entry of a key in force and a tombstone
// removing its key. Every reader of box files (the opening, the backup's check, velastra-box)
// reads them through this, each keeping the live entries in a set of its own. Several files
// may be read into one history in turn, a later one's entries winning.
class BoxHistory {
public:
    explicit BoxHistory(LiveEntrySet& live) : _live(live) {}

    // Reads `file` up to its end or a damaged tail (a short length field, an impossible length
    // or a checksum mismatch), whose start it returns. An entry whose checksum matches but
    // whose key or value cannot be read throws StoreError with the store's message: that is
    // not a torn write but data this reader does not understand; appliedUpTo() then tells
    // where it starts.
    std::optional<std::uint64_t> read(ByteView file);
    // The same over a file's contents read through FileContents::copyOut a window at a time,
    // leaving a mapping's pages untouched: the entries handed to the set are copies, valid
    // during the call.
    std::optional<std::uint64_t> read(const FileContents& file);
    // Reads every entry of `file` that can still be trusted, also past damage: after a byte
    // that starts no whole entry, the next offset at which an entry with a possible length, a
    // holding checksum and a readable value begins. An entry whose value does not read is left
    // out. Damage in the middle of a file thus costs only the entries it touches.
    SalvageCount salvage(ByteView file);

    const HistoryCounts& counts() const { return _counts; }
    // Where the last entry read ends in its file.
    std::uint64_t appliedUpTo() const { return _appliedUpTo; }

private:
    void apply(const HistoryEntry& entry);

    LiveEntrySet& _live;
    HistoryCounts _counts;
    std::uint64_t _appliedUpTo = 0;
};

}  // namespace velastra::store
