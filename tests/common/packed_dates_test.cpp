/*
 * Checks that packed date keys can stand in for their texts: each key gives its text back, and
 * less() orders keys as the texts themselves compare. One PackedDates serves all the keys, and the
 * comparisons run after the last text is added, so earlier keys must still hold by then.
 */
#include "common/packed_dates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velastra {
namespace {

TEST(PackedDates, KeysOrderAsTheirTextsAndGiveThemBack) {
    // Dates this program writes, next to texts of other forms that fall between them.
    const std::vector<std::string> texts = {
        "",
        "0000-00-00T00:00:00.000",
        "2025-07-01",
        "2025-07-01 08:00",
        "2025-07-01T08:00:00.000",
        "2025-07-01T08:00:00.0001",
        "2025-07-01T08:00:00.001",
        "2025-07-01T08:00:00.001000",
        "2025-07-01T08:00:00+02:00",
        "2025-12-31T23:59:59.999",
        "2026-01-01T00:00:00.000",
        "2026-01-01T00:00:00.00a",
        "20250703",
        "9999-99-99T99:99:99.999",
        "Amanhã",
    };
    PackedDates dates;
    std::vector<PackedDates::Key> keys;
    for (const std::string& text : texts) {
        keys.push_back(dates.keyOf(text));
        EXPECT_EQ(dates.text(keys.back()), text);
    }
    for (std::size_t a = 0; a < texts.size(); ++a) {
        for (std::size_t b = 0; b < texts.size(); ++b) {
            // The expected order comes from comparing the strings, not from their place in the
            // list: "+02:00" sorts before ".000" though listed later.
            EXPECT_EQ(dates.less(keys[a], keys[b]), texts[a] < texts[b])
                << '"' << texts[a] << "\" against \"" << texts[b] << '"';
        }
    }
    // Only the texts of another form are kept aside.
    EXPECT_EQ(dates.keyOf("2026-12-16T09:30:00.000"), dates.keyOf("2026-12-16T09:30:00.000"));
    // Unequal keys therefore do not prove unequal texts.
    EXPECT_NE(dates.keyOf("Amanhã"), dates.keyOf("Amanhã"));
}

}  // namespace
}  // namespace velastra
