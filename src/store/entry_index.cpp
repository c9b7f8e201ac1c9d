/*
 * Looks up, adds and removes entries in a two-level sorted list: a binary search over the blocks'
 * last keys picks one block, and a second inside it finds the entry. Keys are compared in place
 * through each entry's byte pointer, so those bytes must stay valid while the index holds the
 * entry. No block is left empty, which lets the code read a block's last entry unchecked.
 */
#include "entry_index.h"

#include <algorithm>
#include <cstring>

#include "format.h"

namespace velastra::store {
namespace {

constexpr std::size_t kBlockSize = 512;

bool entryBefore(const BoxEntry& entry, const KeyView& key) {
    return compareKeys(entry.key(), key) < 0;
}

}  // namespace

std::uint32_t BoxEntry::length() const {
    std::uint32_t n;
    // Entries are packed without padding, so the length may be unaligned; memcpy reads it at any
    // address.
    std::memcpy(&n, bytes, 4);
    return n;
}

KeyView BoxEntry::key() const {
    return entryKey(bytes);
}

ByteView BoxEntry::value() const {
    const std::uint8_t* key = bytes + format::kLengthFieldSize;
    const std::uint32_t keySize = key[0] == format::kKeyWholeNumber ? 5 : 2u + key[1];
    const std::uint32_t start = format::kLengthFieldSize + keySize;
    // A 2-byte text key takes 4 bytes, so the value starts at 8; a 17-byte entry then leaves 17 -
    // 4 - 8 = 5 value bytes.
    return ByteView(bytes + start, length() - format::kChecksumSize - start);
}

// The first block whose last key is not below `key`; the last block when every key is.
std::size_t EntryIndex::blockFor(const KeyView& key) const {
    const auto it = std::partition_point(_blocks.begin(), _blocks.end(), [&key](const Block& b) {
        return entryBefore(b.back(), key);
    });
    // Needs at least one block: with none, size() - 1 would wrap around.
    return it == _blocks.end() ? _blocks.size() - 1
                               : static_cast<std::size_t>(it - _blocks.begin());
}

EntryIndex::Block::const_iterator EntryIndex::firstNotBefore(const Block& block,
                                                            const KeyView& key) {
    return std::lower_bound(block.begin(), block.end(), key, entryBefore);
}

const BoxEntry* EntryIndex::find(const KeyView& key) const {
    if (_blocks.empty()) {
        return nullptr;
    }
    const Block& block = _blocks[blockFor(key)];
    const auto it = std::lower_bound(block.begin(), block.end(), key, entryBefore);
    return it != block.end() && compareKeys(it->key(), key) == 0 ? &*it : nullptr;
}

void EntryIndex::append(const BoxEntry& entry) {
    if (_blocks.empty() || _blocks.back().size() >= kBlockSize) {
        _blocks.emplace_back();
    }
    _blocks.back().push_back(entry);
    ++_size;
}

bool EntryIndex::put(const BoxEntry& entry) {
    const KeyView key = entry.key();
    if (_blocks.empty() || entryBefore(_blocks.back().back(), key)) {
        append(entry);
        return false;
    }
    const std::size_t at = blockFor(key);
    Block& block = _blocks[at];
    const auto it = std::lower_bound(block.begin(), block.end(), key, entryBefore);
    if (it != block.end() && compareKeys(it->key(), key) == 0) {
        *it = entry;
        return true;
    }
    block.insert(it, entry);
    ++_size;
    // At 513 entries the lower 256 stay and 257 move up. The block is cut before the insert, which
    // may move the blocks and leave `block` dangling.
    if (block.size() > kBlockSize) {
        Block upper(block.begin() + kBlockSize / 2, block.end());
        block.resize(kBlockSize / 2);
        _blocks.insert(_blocks.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(upper));
    }
    return false;
}

bool EntryIndex::erase(const KeyView& key) {
    if (_blocks.empty()) {
        return false;
    }
    const std::size_t at = blockFor(key);
    Block& block = _blocks[at];
    const auto it = std::lower_bound(block.begin(), block.end(), key, entryBefore);
    if (it == block.end() || compareKeys(it->key(), key) != 0) {
        return false;
    }
    block.erase(it);
    --_size;
    // An empty block would break the back() calls in blockFor and put.
    if (block.empty()) {
        _blocks.erase(_blocks.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return true;
}

}  // namespace velastra::store
