/*
 * Checks and converts text encodings for the store. The validator walks the bytes in one pass,
 * with a fast path for ASCII runs and a full decode of each longer sequence. The two Latin-1
 * helpers go opposite ways between one-byte codes and UTF-8.
 */
#include "utf8.h"

#include <cstring>

namespace velastra::store {

bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Most stored text is ASCII: skip it eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t block;
            std::memcpy(&block, p, 8);
            // The mask tests the top bit of all eight bytes at once, so byte order does not
            // matter. One set bit sends the block to the byte-wise path below.
            if ((block & 0x8080808080808080ULL) != 0) {
                break;
            }
            p += 8;
        }
        if (p == end) {
            break;
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        std::uint32_t cp;
        std::uint32_t min;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // The lead byte counts too: a three-byte form with two bytes left gives 2 <= 2 and fails
        // before p[2] is read.
        if (end - p <= extra) {
            return false;
        }
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // E0 80 80 decodes to 0, below its minimum 0x800, so it is overlong; ED A0 80 gives the
        // surrogate 0xD800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        p += extra + 1;
    }
    return true;
}

void appendLatin1(std::string& out, std::uint8_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else {
        // Code 0xE9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace velastra::store

namespace velastra::store {

bool toLatin1(std::string_view utf8, std::string& out) {
    // On a false return, out holds the characters converted before the failure.
    out.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace velastra::store
