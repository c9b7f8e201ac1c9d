#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "entry_codec.h"
#include "key.h"

namespace velastra::store {

// Where one live entry is: its bytes in memory (the file as read, or a batch as written) and
// its place in the box file. Its length, key and value are read from those bytes, so that the
// index holds no copy of them: a box holds about as much memory as its file.
struct BoxEntry {
    const std::uint8_t* bytes = nullptr;
    std::int64_t offset = 0;

    std::uint32_t length() const;
    KeyView key() const;
    // The value's bytes (type byte, payload and any bytes skipped before the checksum).
    ByteView value() const;
};

// The live entries of a box in key order, each 16 bytes. Entries are kept in sorted blocks of
// at most a few hundred, so that an insertion moves a few kilobytes at most, while keys that
// arrive in ascending order (record ids carry their creation time) fill whole blocks at the
// end without any search.
class EntryIndex {
public:
    const BoxEntry* find(const KeyView& key) const;
    // Adds the entry, or replaces the one with the same key; true when it replaced one.
    bool put(const BoxEntry& entry);
    // Adds an entry whose key the caller knows to be above every key held, without reading
    // any entry's bytes.
    void append(const BoxEntry& entry);
    // Takes the key out; true when it was there.
    bool erase(const KeyView& key);
    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }

    // Every entry in key order; return false from `visit` to stop.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const Block& block : _blocks) {
            for (const BoxEntry& entry : block) {
                if (!visit(entry)) {
                    return;
                }
            }
        }
    }
    // Every entry whose key is `first` or after it, in key order; return false from `visit`
    // to stop.
    template <typename Visit>
    void forEachFrom(const KeyView& first, Visit&& visit) const {
        if (_blocks.empty()) {
            return;
        }
        const std::size_t at = blockFor(first);
        const Block& block = _blocks[at];
        for (auto it = firstNotBefore(block, first); it != block.end(); ++it) {
            if (!visit(*it)) {
                return;
            }
        }
        for (std::size_t b = at + 1; b < _blocks.size(); ++b) {
            for (const BoxEntry& entry : _blocks[b]) {
                if (!visit(entry)) {
                    return;
                }
            }
        }
    }
    // Every entry, to be moved in memory (compaction); the keys must stay the same.
    template <typename Visit>
    void forEachMutable(Visit&& visit) {
        for (Block& block : _blocks) {
            for (BoxEntry& entry : block) {
                visit(entry);
            }
        }
    }

private:
    using Block = std::vector<BoxEntry>;

    std::size_t blockFor(const KeyView& key) const;
    static Block::const_iterator firstNotBefore(const Block& block, const KeyView& key);

    std::vector<Block> _blocks;
    std::size_t _size = 0;
};

}  // namespace velastra::store
