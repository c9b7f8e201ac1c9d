#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velastra::store {

// A box key: a whole number from 0 to 4,294,967,295 or a UTF-8 text of at most 255 bytes.
struct KeyView;

class Key {
public:
    Key(std::uint32_t number) : _key(number) {}
    Key(std::string text) : _key(std::move(text)) {}
    Key(std::string_view text) : _key(std::string(text)) {}
    Key(const char* text) : _key(std::string(text)) {}

    bool isNumber() const { return std::holds_alternative<std::uint32_t>(_key); }
    bool isText() const { return !isNumber(); }
    std::uint32_t number() const { return std::get<std::uint32_t>(_key); }
    const std::string& text() const { return std::get<std::string>(_key); }

    bool operator==(const Key& other) const = default;

    KeyView view() const;

private:
    std::variant<std::uint32_t, std::string> _key;
};

// A key without a copy of its text: the text points into bytes that must outlive the view.
struct KeyView {
    bool isNumber = true;
    std::uint32_t number = 0;
    std::string_view text;

    Key toKey() const { return isNumber ? Key(number) : Key(text); }
    bool operator==(const KeyView& other) const = default;
};

inline KeyView Key::view() const {
    return isNumber() ? KeyView{true, number(), {}} : KeyView{false, 0, text()};
}

// Orders texts by their UTF-16 code units, as the box index does. The UTF-8 byte order
// differs only where a code point above U+FFFF meets one from U+E000 to U+FFFF.
int compareUtf16(std::string_view a, std::string_view b);

// Whole numbers first, by value; then texts by UTF-16 code units. Negative, zero or positive
// as `a` sorts before, with or after `b`.
int compareKeys(const KeyView& a, const KeyView& b);

// The same order as a comparison of keys.
struct KeyLess {
    using is_transparent = void;
    bool operator()(const Key& a, const Key& b) const;
};

}  // namespace velastra::store
