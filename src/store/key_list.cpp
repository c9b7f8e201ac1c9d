/*
 * Packs number and text keys into 64-bit words in the order pushed, and unpacks one by position as
 * a view.
 */
#include "key_list.h"

#include <string_view>

namespace velastra::store {
namespace {

constexpr std::uint64_t kNumber = std::uint64_t{1} << 63;

}  // namespace

void KeyList::push(const KeyView& key) {
    if (key.isNumber) {
        _keys.push_back(kNumber | key.number);
        return;
    }
    // Taken before the append, the size is where this text starts: 2 bytes at start 3 give 3 * 256
    // + 2 = 770.
    _keys.push_back((static_cast<std::uint64_t>(_texts.size()) << 8) | key.text.size());
    _texts.append(key.text);
}

KeyView KeyList::operator[](std::size_t position) const {
    const std::uint64_t key = _keys[position];
    if ((key & kNumber) != 0) {
        return KeyView{true, static_cast<std::uint32_t>(key), {}};
    }
    return KeyView{false, 0, std::string_view(_texts).substr(key >> 8, key & 0xFF)};
}

void KeyList::clear() {
    _keys.clear();
    _texts.clear();
}

}  // namespace velastra::store
