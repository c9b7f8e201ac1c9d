#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "key.h"

namespace velastra::store {

// Many keys kept without an allocation of their own each: the texts side by side in one
// buffer, eight bytes per key besides. For lists of every record of a box, such as the
// stock movements of years, which a screen keeps while it is open.
class KeyList {
public:
    void push(const KeyView& key);
    std::size_t size() const { return _keys.size(); }
    bool empty() const { return _keys.empty(); }
    // Valid until the next push.
    KeyView operator[](std::size_t position) const;
    Key key(std::size_t position) const { return (*this)[position].toKey(); }
    void reserve(std::size_t keys) { _keys.reserve(keys); }
    void clear();

private:
    // A whole number with the top bit set, or a text's start in `_texts` shifted left by 8
    // with its byte length (at most 255) below.
    std::vector<std::uint64_t> _keys;
    std::string _texts;
};

}  // namespace velastra::store
