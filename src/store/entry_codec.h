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

// Decodes the key of an entry whose length and checksum have been checked, and walks its
// value to prove that it can be read, without building it. Throws StoreError with the
// store's message for an unreadable key, type, count or text.
EntryLayout checkEntry(ByteView entry);

// Builds the value whose bytes (type byte and payload) were proven readable by checkEntry.
Value decodeValue(ByteView valueBytes);

// Like decodeValue, but of a map only the entries under the named text keys are built, in
// their stored order; the bytes of the others are stepped over. Any other value is built
// whole.
Value decodeFields(ByteView valueBytes, std::span<const std::string_view> fields);

// Encodes one value (type byte and payload), for tests and tools.
Bytes encodeValue(const Value& value);

}  // namespace velastra::store
