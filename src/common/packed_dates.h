#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velastra {

// Date texts held in eight bytes each, ordered exactly as the texts are: for lists of years of
// records in the order of their `date` text. A date in the form this program writes
// ("2026-12-16T09:30:00.000") is packed into the number itself; any other text is kept
// aside and still sorts as text among the others.
class PackedDates {
public:
    using Key = std::uint64_t;

    Key keyOf(std::string_view text);
    bool less(Key a, Key b) const { return ((a | b) & kOther) == 0 ? a < b : text(a) < text(b); }
    // Whether the key is a date packed into the number (or the empty text): such keys compare
    // as numbers, and are equal exactly when their texts are.
    static bool isPacked(Key key) { return (key & kOther) == 0; }
    // The text a key stands for.
    std::string text(Key key) const;

private:
    static constexpr Key kOther = Key(1) << 63;  // marks a text kept aside

    std::vector<std::string> _otherTexts;
};

}  // namespace velastra
