#include "box_salvage.h"

#include <cstring>
#include <optional>

#include "store/format.h"
#include "store/store_error.h"

namespace velastra::tools {
namespace {

using store::ByteView;
namespace format = store::format;

std::optional<std::uint32_t> checkedLength(ByteView file, std::uint64_t at) {
    const std::uint64_t left = file.size() - at;
    if (left < format::kMinEntryLength) {
        return std::nullopt;
    }
    std::uint32_t length;
    std::memcpy(&length, file.data() + at, 4);
    if (length < format::kMinEntryLength || length > left) {
        return std::nullopt;
    }
    std::uint32_t stored;
    std::memcpy(&stored, file.data() + at + length - format::kChecksumSize, 4);
    if (store::crc32Of(file.subspan(at, length - format::kChecksumSize)) != stored) {
        return std::nullopt;
    }
    return length;
}

}  // namespace

SalvageCount salvageEntries(ByteView file,
                            const std::function<void(const store::ScannedEntry&)>& onEntry) {
    SalvageCount count;
    std::uint64_t pos = 0;
    std::optional<std::uint64_t> damageStart;
    while (pos < file.size()) {
        const auto length = checkedLength(file, pos);
        if (!length) {
            if (!damageStart) {
                damageStart = pos;
                ++count.damagedRegions;
            }
            ++count.damagedBytes;
            ++pos;
            continue;
        }
        const store::ByteView entry = file.subspan(pos, *length);
        std::optional<store::EntryLayout> layout;
        try {
            layout = store::checkEntry(entry);
        } catch (const store::StoreError&) {
            // A checksum that holds over bytes that do not read is either a value of a kind
            // this program does not know or, inside damage, a chance match: either way it is
            // no record to bring back, and its length cannot be trusted to skip by.
            if (damageStart) {
                ++count.damagedBytes;
                ++pos;
                continue;
            }
            ++count.unreadable;
            pos += *length;
            continue;
        }
        damageStart.reset();
        store::ScannedEntry scanned{pos, *length, std::move(*layout)};
        onEntry(scanned);
        ++count.entries;
        pos += *length;
    }
    return count;
}

}  // namespace velastra::tools
