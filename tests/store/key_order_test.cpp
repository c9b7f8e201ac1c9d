// Order of keys in the index: whole numbers first, then texts by UTF-16 code units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/key.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

// U+FF5E FULLWIDTH TILDE and U+1F600 GRINNING FACE: in UTF-8 bytes the tilde comes first,
// in UTF-16 code units (D83D DE00 against FF5E) the face does.
const std::string kTilde = "\xEF\xBD\x9E";
const std::string kFace = "\xF0\x9F\x98\x80";
// U+00E9, a single code unit above every ASCII letter, so it sorts after "z".
const std::string kEAcute = "\xC3\xA9";
const std::string kPrivateUse = "\xEE\x80\x80";   // U+E000
// The lowest surrogate pair, D800 DC00. It sorts before U+E000 by code units, although its first
// UTF-8 byte, F0, is above EE.
const std::string kLinearB = "\xF0\x90\x80\x80";  // U+10000
// The last code point below the surrogates: D7FF comes before D800, so it precedes even the lowest
// pair.
const std::string kHangulLast = "\xED\x9F\xBF";   // U+D7FF

struct TextPair {
    std::string a;
    std::string b;
    int expected;  // sign of compareUtf16(a, b)
};

// Reduces a comparison to -1, 0 or 1, so the table relies on the sign of compareUtf16 and not on
// its size.
int sign(int n) {
    return (n > 0) - (n < 0);
}

TEST(CompareUtf16, OrdersByCodeUnits) {
    const std::vector<TextPair> pairs = {
        {"a", "b", -1},
        {"a", "a", 0},
        {"", "a", -1},
        {"ab", "a", 1},
        {"Z", "a", -1},
        {"z", kEAcute, -1},
        {kFace, kTilde, -1},
        {kLinearB, kPrivateUse, -1},
        {kHangulLast, kLinearB, -1},
        {kLinearB, kFace, -1},
        {"x" + kTilde, "x" + kFace, 1},
        {kFace + "a", kFace + "b", -1},
        {kFace, kFace + "a", -1},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.a + " against " + pair.b);
        EXPECT_EQ(sign(compareUtf16(pair.a, pair.b)), pair.expected);
        // Swapping the texts must flip the sign; for the equal pair both directions expect 0.
        EXPECT_EQ(sign(compareUtf16(pair.b, pair.a)), -pair.expected);
    }
}

class KeyOrder : public StoreTest {};

TEST_F(KeyOrder, WholeNumbersComeFirstThenTextsInUtf16Order) {
    // Issued out of order, with the largest 32-bit number just before the empty text, so that
    // number against text is tested at its edge.
    const std::vector<Key> issued = {kTilde, "b",  4294967295u, "", kFace,
                                     7u,     "ab", "a",         0u, kEAcute};
    const std::vector<Key> expected = {0u,   7u,  4294967295u, "",    "a",
                                       "ab", "b", kEAcute,     kFace, kTilde};

    auto box = store().open("order");
    for (std::size_t i = 0; i < issued.size(); ++i) {
        box->write(issued[i], static_cast<int>(i));
    }
    EXPECT_EQ(box->keys(), expected);

    box->close();
    box = store().open("order");
    EXPECT_EQ(box->keys(), expected) << "the index rebuilt from the file keeps the order";
}

TEST_F(KeyOrder, ValuesComeInKeyOrder) {
    auto box = store().open("order");
    box->writeAll({{"b", "b"}, {"a", "a"}, {7u, 7}});
    EXPECT_EQ(box->values(), (std::vector<Value>{7, "a", "b"}));

    std::vector<Value> visited;
    box->forEachValue([&](const Key&, Value value) {
        visited.push_back(std::move(value));
        // True after the first value, when the size is 1, and false after the second, so "b" is
        // never visited.
        return visited.size() < 2;
    });
    EXPECT_EQ(visited, (std::vector<Value>{7, "a"})) << "returning false stops the walk";
}

}  // namespace
}  // namespace velastra::store::test
