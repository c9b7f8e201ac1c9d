#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velastra::store {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Appends the character with this Latin-1 code as UTF-8.
void appendLatin1(std::string& out, std::uint8_t code);

}  // namespace velastra::store

namespace velastra::store {

// The Latin-1 bytes of a UTF-8 text, or false when a character lies above U+00FF.
bool toLatin1(std::string_view utf8, std::string& out);

}  // namespace velastra::store
