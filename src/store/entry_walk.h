#pragma once

// The walks over the entries of a box file, with the one check of an entry's frame. For the
// store's readers (box_file_reader.cpp, box_history.cpp) only: others use what they offer.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "box_history.h"
#include "entry_codec.h"
#include "file_system.h"
#include "format.h"
#include "store_error.h"

namespace velastra::store::walk {

// The bytes of a file that lies whole in memory.
class InPlaceBytes {
public:
    explicit InPlaceBytes(ByteView file) : _file(file) {}
    std::uint64_t size() const { return _file.size(); }
    const std::uint8_t* at(std::uint64_t offset, std::size_t) { return _file.data() + offset; }

private:
    ByteView _file;
};

// The bytes of a file copied into a window that moves along it.
class WindowBytes {
public:
    explicit WindowBytes(const FileContents& file) : _file(file), _size(file.bytes().size()) {}
    std::uint64_t size() const { return _size; }
    // `length` bytes from `offset`, which must lie within the file.
    const std::uint8_t* at(std::uint64_t offset, std::size_t length) {
        if (offset < _start || offset + length > _start + _filled) {
            constexpr std::size_t kWindow = 1 << 20;
            const auto filled = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max(length, kWindow), _size - offset));
            if (_window.size() < filled) {
                _window.resize(filled);
            }
            _file.copyOut(offset, _window.data(), filled);
            _start = offset;
            _filled = filled;
        }
        return _window.data() + (offset - _start);
    }

private:
    const FileContents& _file;
    std::uint64_t _size;
    Bytes _window;
    std::uint64_t _start = 0;
    std::size_t _filled = 0;
};

// The whole entry that starts at `pos`: its length field lies in the file, the length is
// possible there, and the checksum over it holds. Nothing when any of that fails. The bytes
// are the source's, valid until it is asked for others.
template <typename Source>
std::optional<ByteView> wholeEntryAt(Source& source, std::uint64_t pos) {
    const std::uint64_t left = source.size() - pos;
    if (left < format::kLengthFieldSize) {
        return std::nullopt;
    }
    std::uint32_t length;
    std::memcpy(&length, source.at(pos, format::kLengthFieldSize), sizeof length);
    if (length < format::kMinEntryLength || length > left) {
        return std::nullopt;
    }
    const ByteView entry(source.at(pos, length), length);
    std::uint32_t stored;
    std::memcpy(&stored, entry.data() + length - format::kChecksumSize, sizeof stored);
    if (crc32Of(entry.first(length - format::kChecksumSize)) != stored) {
        return std::nullopt;
    }
    return entry;
}

// Calls `onEntry(offset, shape, entry)` with each whole entry from the start, in file order;
// the entry's bytes are valid during the call. Returns where the first byte that starts no
// whole entry lies (a damaged tail), or nothing when the file ends cleanly. An entry whose
// frame holds but whose key or value cannot be read throws StoreError.
template <typename Source, typename OnEntry>
std::optional<std::uint64_t> entriesToDamage(Source& source, OnEntry&& onEntry) {
    std::uint64_t pos = 0;
    while (pos < source.size()) {
        const std::optional<ByteView> entry = wholeEntryAt(source, pos);
        if (!entry) {
            return pos;
        }
        onEntry(pos, checkEntryShape(*entry), *entry);
        pos += entry->size();
    }
    return std::nullopt;
}

// Calls `onEntry` as entriesToDamage does with every entry that can still be trusted, also past
// damage: after a byte that starts no whole entry, the walk looks for the next offset at which
// an entry with a possible length, a holding checksum and a readable value begins.
template <typename OnEntry>
SalvageCount entriesPastDamage(ByteView file, OnEntry&& onEntry) {
    InPlaceBytes source(file);
    SalvageCount met;
    std::uint64_t pos = 0;
    bool inDamage = false;
    while (pos < file.size()) {
        const std::optional<ByteView> entry = wholeEntryAt(source, pos);
        if (!entry) {
            if (!inDamage) {
                inDamage = true;
                ++met.damagedRegions;
            }
            ++met.damagedBytes;
            ++pos;
            continue;
        }
        EntryShape shape;
        try {
            shape = checkEntryShape(*entry);
        } catch (const StoreError&) {
            // A checksum that holds over bytes that do not read is either a value of a kind
            // this program does not know or, inside damage, a chance match: either way it is
            // no record to bring back, and its length cannot be trusted to skip by.
            if (inDamage) {
                ++met.damagedBytes;
                ++pos;
                continue;
            }
            ++met.unreadable;
            pos += entry->size();
            continue;
        }
        inDamage = false;
        onEntry(pos, shape, *entry);
        ++met.entries;
        pos += entry->size();
    }
    return met;
}

}  // namespace velastra::store::walk
