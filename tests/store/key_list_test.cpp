// Keys kept side by side come back as they went in: whole numbers (the largest included),
// texts from empty to the longest a key may be, and multi-byte characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/key_list.h"

namespace velastra::store::test {
namespace {

TEST(KeyList, GivesBackEveryKeyInItsPlace) {
    const std::vector<Key> keys = {
        Key(std::uint32_t{0}),           Key("s_1765900000000_12345"),
        Key(std::uint32_t{4294967295u}), Key(""),
        Key(std::string(255, 'x')),      Key("Água \xF0\x9F\x98\x80"),
        Key(std::uint32_t{7}),           Key("s_1765900000000_12345"),
    };
    KeyList list;
    for (const Key& key : keys) {
        list.push(key.view());
    }
    ASSERT_EQ(list.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(list.key(i), keys[i]) << i;
        EXPECT_EQ(list[i], keys[i].view()) << i;
    }
    list.clear();
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace velastra::store::test
