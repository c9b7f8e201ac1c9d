// The box's index of live entries against an ordered map doing the same work: the orders in
// which keys arrive at a box (ascending ids, descending, shuffled with rewrites) and removals
// that empty whole blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/entry_codec.h"
#include "store/entry_index.h"
#include "store/key.h"

namespace velastra::store::test {
namespace {

class IndexAgainstMap {
public:
    // Stores a fresh entry for the key, as a write would.
    void put(const Key& key) {
        const Value value(static_cast<std::int64_t>(++_writes));
        Bytes& bytes = _entries.emplace_back();
        encodeEntry(bytes, key, &value);
        const bool replaced = _index.put(BoxEntry{bytes.data(), 0});
        EXPECT_EQ(replaced, _expected.contains(key)) << describe(key);
        _expected[key] = value;
    }

    void erase(const Key& key) {
        EXPECT_EQ(_index.erase(key.view()), _expected.erase(key) == 1) << describe(key);
    }

    void expectSame(const std::vector<Key>& probes) const {
        ASSERT_EQ(_index.size(), _expected.size());
        auto expected = _expected.begin();
        _index.forEach([&](const BoxEntry& entry) {
            EXPECT_EQ(entry.key().toKey(), expected->first);
            EXPECT_EQ(decodeValue(entry.value()), expected->second);
            ++expected;
            return true;
        });
        EXPECT_EQ(expected, _expected.end());
        for (const Key& probe : probes) {
            const BoxEntry* found = _index.find(probe.view());
            const auto it = _expected.find(probe);
            ASSERT_EQ(found != nullptr, it != _expected.end()) << describe(probe);
            if (found != nullptr) {
                EXPECT_EQ(decodeValue(found->value()), it->second) << describe(probe);
            }
        }
        // A walk from a key starts at the first key not before it, present or not, and goes
        // to the end: checked from a spread of the probes, the ones absent included.
        for (std::size_t p = 0; p < probes.size(); ++p) {
            if (p % 97 != 0 && p + 3 < probes.size()) {
                continue;
            }
            auto tail = _expected.lower_bound(probes[p]);
            _index.forEachFrom(probes[p].view(), [&](const BoxEntry& entry) {
                EXPECT_TRUE(tail != _expected.end()) << describe(probes[p]);
                if (tail == _expected.end()) {
                    return false;
                }
                EXPECT_EQ(entry.key().toKey(), tail->first) << describe(probes[p]);
                ++tail;
                return true;
            });
            EXPECT_TRUE(tail == _expected.end()) << describe(probes[p]);
        }
    }

private:
    static std::string describe(const Key& key) {
        return key.isNumber() ? std::to_string(key.number()) : key.text();
    }

    EntryIndex _index;
    std::map<Key, Value, KeyLess> _expected;
    std::deque<Bytes> _entries;
    std::int64_t _writes = 0;
};

// Sale-like ids in creation order, and whole numbers, across several blocks.
std::vector<Key> someKeys(std::size_t count) {
    std::vector<Key> keys;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 7 == 0) {
            keys.emplace_back(static_cast<std::uint32_t>(i * 3));
        } else {
            keys.emplace_back("s_17659" + std::to_string(10'000'000 + i) + "_" +
                              std::to_string(i % 97));
        }
    }
    std::sort(keys.begin(), keys.end(), KeyLess{});
    return keys;
}

enum class Arrival { Ascending, Descending, Shuffled };

class EntryIndexOrders : public ::testing::TestWithParam<Arrival> {};

TEST_P(EntryIndexOrders, KeepsTheOrderAndFindsEveryKeyThroughWritesAndRemovals) {
    std::vector<Key> keys = someKeys(5'000);
    std::vector<Key> probes = keys;
    probes.emplace_back("absent");
    probes.emplace_back(std::uint32_t{1});
    probes.emplace_back("");
    probes.emplace_back("s_17659100004");  // between two ids
    probes.emplace_back("zzz");            // after every key
    std::mt19937 random(11);
    if (GetParam() == Arrival::Descending) {
        std::reverse(keys.begin(), keys.end());
    } else if (GetParam() == Arrival::Shuffled) {
        std::shuffle(keys.begin(), keys.end(), random);
    }

    IndexAgainstMap index;
    for (const Key& key : keys) {
        index.put(key);
    }
    index.expectSame(probes);

    // Rewrites of a third of the keys, then removal of a run long enough to empty whole
    // blocks, of scattered keys, and of keys that are not there.
    for (std::size_t i = 0; i < keys.size(); i += 3) {
        index.put(keys[i]);
    }
    std::vector<Key> sorted = someKeys(5'000);
    for (std::size_t i = 1'000; i < 2'500; ++i) {
        index.erase(sorted[i]);
    }
    for (std::size_t i = 0; i < sorted.size(); i += 11) {
        index.erase(sorted[i]);
    }
    index.erase(Key("absent"));
    index.expectSame(probes);

    // Everything back, then everything gone.
    std::shuffle(sorted.begin(), sorted.end(), random);
    for (const Key& key : sorted) {
        index.put(key);
    }
    index.expectSame(probes);
    for (const Key& key : sorted) {
        index.erase(key);
    }
    index.expectSame(probes);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, EntryIndexOrders,
                         ::testing::Values(Arrival::Ascending, Arrival::Descending,
                                           Arrival::Shuffled),
                         [](const ::testing::TestParamInfo<Arrival>& arrival) {
                             switch (arrival.param) {
                                 case Arrival::Ascending:
                                     return "Ascending";
                                 case Arrival::Descending:
                                     return "Descending";
                                 case Arrival::Shuffled:
                                     break;
                             }
                             return "Shuffled";
                         });

}  // namespace
}  // namespace velastra::store::test
