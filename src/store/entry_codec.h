#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "key.h"
#include "value.h"

namespace velastra::store {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// CRC-32 as zlib and PNG compute it.
std::uint32_t crc32Of(ByteView bytes);

// Appends one entry (length, key, value, checksum) to `out` and returns its length. A
// tombstone passes no value. Throws StoreError for a key or value that cannot be stored
// (text key over 255 bytes, text that is not UTF-8, ...); `out` is then left as it was.
std::uint32_t encodeEntry(Bytes& out, const Key& key, const Value* value);

// Where the value of a checked entry lies inside the entry, so that it can be decoded later.
struct EntryLayout {
    Key key;
    bool tombstone = false;
    std::uint32_t valueOffset = 0;  // from the start of the entry
    std::uint32_t valueLength = 0;
};

// Where the value of a checked entry lies, its key left in place.
struct EntryShape {
    bool tombstone = false;
    std::uint32_t valueOffset = 0;  // from the start of the entry
    std::uint32_t valueLength = 0;
};

// Walks the key and the value of an entry whose length and checksum have been checked, to
// prove that they can be read, without building or copying anything. Throws StoreError with
// the store's message for an unreadable key, type, count or text.
EntryShape checkEntryShape(ByteView entry);
// The same check, with the key decoded.
EntryLayout checkEntry(ByteView entry);
// The key of an entry that checkEntryShape accepted, read in place.
KeyView entryKey(const std::uint8_t* entry);

// Builds the value whose bytes (type byte and payload) were proven readable by checkEntry.
Value decodeValue(ByteView valueBytes);

// The top-level fields of a stored map, found where they lie in its bytes without building
// anything: for reading a few fields of many large records. Reuse one object for many
// records; what it gives stays valid as long as the bytes it read and until the next read.
class StoredRecord {
public:
    // Finds the fields of the value; false (and no fields) when it is not a map. The bytes
    // must have been proven readable by checkEntry. Keys that are not texts are left out.
    bool read(ByteView valueBytes);

    bool has(std::string_view field) const;
    // The field's stored text without a copy; nothing when it is missing or not a text.
    std::optional<std::string_view> text(std::string_view field) const;
    // The field built as a value; nothing when it is missing.
    std::optional<Value> value(std::string_view field) const;

private:
    struct Field {
        std::string_view name;
        ByteView value;  // type byte and payload
    };
    const ByteView* find(std::string_view field) const;

    std::vector<Field> _fields;
};

// One top-level field of a stored map, walking only the fields before it: for reading one
// field of every record of a large box. Nothing when the value is not a map or lacks it.
// The bytes must have been proven readable by checkEntry.
std::optional<Value> storedField(ByteView valueBytes, std::string_view field);

// Encodes one value (type byte and payload), for tests and tools.
Bytes encodeValue(const Value& value);

}  // namespace velastra::store
