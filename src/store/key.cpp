#include "key.h"

#include <algorithm>

namespace velastra::store {
namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the code point that starts at `pos`. Keys are checked to be UTF-8 before they get
// here, but a stray byte must still compare consistently, so it stands for itself.
std::uint32_t codePointAt(std::string_view s, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (pos + extra >= s.size()) {
        return lead;
    }
    std::uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    }
    return cp;
}

// Position of a code point in UTF-16 code-unit order: supplementary code points are encoded
// with surrogates (D800..DFFF), which sort below U+E000..U+FFFF.
std::uint32_t utf16Rank(std::uint32_t cp) {
    if (cp < 0xD800) {
        return cp;
    }
    if (cp >= 0x10000) {
        return 0xD800 + (cp - 0x10000);
    }
    return cp + 0x110000;
}

}  // namespace

int compareUtf16(std::string_view a, std::string_view b) {
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const auto pos = static_cast<std::size_t>(mismatch.first - a.begin());
    if (pos == a.size() || pos == b.size()) {
        return a.size() == b.size() ? 0 : (pos == a.size() ? -1 : 1);
    }
    const auto ca = static_cast<unsigned char>(a[pos]);
    const auto cb = static_cast<unsigned char>(b[pos]);
    if (ca < 0x80 && cb < 0x80) {
        return ca < cb ? -1 : 1;
    }
    // Both texts share every byte before `pos`, so they share the start of this code point.
    std::size_t start = pos;
    while (start > 0 && isContinuation(static_cast<unsigned char>(a[start]))) {
        --start;
    }
    const auto ra = utf16Rank(codePointAt(a, start));
    const auto rb = utf16Rank(codePointAt(b, start));
    if (ra != rb) {
        return ra < rb ? -1 : 1;
    }
    return ca < cb ? -1 : 1;
}

int compareKeys(const KeyView& a, const KeyView& b) {
    if (a.isNumber != b.isNumber) {
        return a.isNumber ? -1 : 1;
    }
    if (a.isNumber) {
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    }
    return compareUtf16(a.text, b.text);
}

bool KeyLess::operator()(const Key& a, const Key& b) const {
    return compareKeys(a.view(), b.view()) < 0;
}

}  // namespace velastra::store
