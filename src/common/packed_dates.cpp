#include "packed_dates.h"

namespace velastra {
namespace {

// "yyyy-MM-ddTHH:mm:ss.zzz": 17 digits, whose number is below 2^57.
constexpr std::string_view kPattern = "0000-00-00T00:00:00.000";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// 0 is the empty text, a packed date is its number plus one, and any other text is its place
// among the texts kept aside with the top bit set.
PackedDates::Key PackedDates::keyOf(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (text.size() == kPattern.size()) {
        Key number = 0;
        bool packed = true;
        for (std::size_t i = 0; i < text.size() && packed; ++i) {
            if (kPattern[i] == '0') {
                packed = isDigit(text[i]);
                number = number * 10 + static_cast<Key>(text[i] - '0');
            } else {
                packed = text[i] == kPattern[i];
            }
        }
        if (packed) {
            return number + 1;
        }
    }
    _otherTexts.emplace_back(text);
    return kOther | (_otherTexts.size() - 1);
}

std::string PackedDates::text(Key key) const {
    if (key & kOther) {
        return _otherTexts[static_cast<std::size_t>(key & ~kOther)];
    }
    if (key == 0) {
        return {};
    }
    std::string text(kPattern);
    Key number = key - 1;
    for (std::size_t i = text.size(); i-- > 0;) {
        if (kPattern[i] == '0') {
            text[i] = static_cast<char>('0' + number % 10);
            number /= 10;
        }
    }
    return text;
}

}  // namespace velastra
