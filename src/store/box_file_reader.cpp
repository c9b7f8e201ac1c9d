#include "box_file_reader.h"

#include <cstring>

#include "format.h"

namespace velastra::store {

std::optional<std::uint64_t> scanBoxFileInPlace(
    ByteView file, const std::function<void(const CheckedEntry&)>& onEntry) {
    std::uint64_t pos = 0;
    const std::uint64_t size = file.size();
    while (pos < size) {
        if (size - pos < format::kLengthFieldSize) {
            return pos;
        }
        std::uint32_t length;
        std::memcpy(&length, file.data() + pos, 4);
        if (length < format::kMinEntryLength || length > size - pos) {
            return pos;
        }
        const ByteView entry = file.subspan(pos, length);
        std::uint32_t stored;
        std::memcpy(&stored, entry.data() + length - format::kChecksumSize, 4);
        if (crc32Of(entry.first(length - format::kChecksumSize)) != stored) {
            return pos;
        }
        onEntry(CheckedEntry{pos, length, checkEntryShape(entry)});
        pos += length;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> scanBoxFile(ByteView file,
                                         const std::function<void(ScannedEntry&)>& onEntry) {
    return scanBoxFileInPlace(file, [&](const CheckedEntry& checked) {
        const EntryShape& shape = checked.shape;
        ScannedEntry scanned{checked.offset, checked.length,
                             EntryLayout{entryKey(file.data() + checked.offset).toKey(),
                                         shape.tombstone, shape.valueOffset, shape.valueLength}};
        onEntry(scanned);
    });
}

}  // namespace velastra::store
