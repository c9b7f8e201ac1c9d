// Superseded entries are counted, and the file is rewritten without them when they pile up.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store_test_support.h"

namespace velastra::store::test {
namespace {

// Writes and removes keys, then parses the box file to compare its entries with the count the box
// keeps in memory. A replaced or removed entry stays in the file until compaction rewrites it with
// the live entries only, which also resets the count. The parameterized suite pins down when a
// write triggers that, and the later tests cover a box with no live key, opening, and the bytes
// that remain.
class Superseded : public StoreTest {};

TEST_F(Superseded, ReplacingOrRemovingAnExistingKeyIsCountedWritingANewOneIsNot) {
    auto box = store().open("kv");
    box->write("y", 1);
    const std::size_t entriesBefore = entriesOf(readFile(boxFile("kv"))).size();
    const std::uint64_t supersededBefore = box->supersededCount();

    box->write("x", 1);
    box->write("x", 2);
    // The tombstone is appended but not counted itself. Three entries are added here, and only two
    // are superseded: the first "x" and the first "y".
    box->remove("y");

    const auto entries = entriesOf(readFile(boxFile("kv")));
    ASSERT_EQ(entries.size(), entriesBefore + 3);
    EXPECT_EQ(keysOf(entries), (std::vector<Key>{"y", "x", "x", "y"}));
    EXPECT_TRUE(entries.back().tombstone);
    EXPECT_EQ(box->supersededCount(), supersededBefore + 2);
    EXPECT_EQ(box->keys(), std::vector<Key>{"x"});
}

TEST_F(Superseded, RemovingAbsentKeysWritesNothing) {
    auto box = store().open("kv");
    box->write("y", 1);
    const Bytes file = readFile(boxFile("kv"));

    box->remove("absent");
    // None of these keys is present, the number 7 included, so no tombstone may be written and the
    // file must keep its exact bytes.
    box->removeAll({"a", "b", 7u});

    EXPECT_EQ(readFile(boxFile("kv")), file);
    EXPECT_EQ(box->fileSize(), file.size());
    EXPECT_EQ(box->supersededCount(), 0u);
    EXPECT_EQ(box->read("y"), Value(1));
}

TEST_F(Superseded, RemoveAllWritesOneTombstonePerPresentKey) {
    auto box = store().open("kv");
    box->writeAll({{"a", 1}, {"b", 2}, {"c", 3}});
    box->removeAll({"a", "absent", "c"});

    const auto entries = entriesOf(readFile(boxFile("kv")));
    // Three written entries are followed by two tombstones in the order of the request; "absent"
    // leaves no trace.
    EXPECT_EQ(keysOf(entries), (std::vector<Key>{"a", "b", "c", "a", "c"}));
    EXPECT_EQ(box->supersededCount(), 2u);
    EXPECT_EQ(box->keys(), std::vector<Key>{"b"});
}

// --- When a write compacts ------------------------------------------------------------------

struct RuleCase {
    std::string name;
    int liveKeys;      // keys in the box, "k0" among them
    int replacements;  // of "k0", each its own batch
    bool compacts;     // after the last replacement
    friend void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }
};

class CompactionRule : public StoreTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(CompactionRule, DecidesAfterEachWrite) {
    const RuleCase& c = GetParam();
    auto box = store().open("stock_log");
    std::vector<std::pair<Key, Value>> keys;
    for (int n = 0; n < c.liveKeys; ++n) {
        keys.emplace_back("k" + std::to_string(n), n);
    }
    // All keys are new, so the box starts with no superseded entry, and from here each write to
    // "k0" adds exactly one.
    box->writeAll(keys);
    ASSERT_EQ(box->supersededCount(), 0u);

    // The loop stops one short, so that the write after it is the one under test. For 61
    // replacements it makes 60 writes, the count must stand at 60, and the last write either
    // brings it to 61 or compacts it to 0.
    for (int n = 1; n < c.replacements; ++n) {
        box->write("k0", Value("v" + std::to_string(n)));
    }
    ASSERT_EQ(box->supersededCount(), static_cast<std::uint64_t>(c.replacements - 1))
        << "compacted too early";
    box->write("k0", "last");

    const auto entries = entriesOf(readFile(boxFile("stock_log")));
    if (c.compacts) {
        EXPECT_EQ(box->supersededCount(), 0u);
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(c.liveKeys));
    } else {
        EXPECT_EQ(box->supersededCount(), static_cast<std::uint64_t>(c.replacements));
        // Without compaction every entry ever written is still there: 407 keys and 61 replacements
        // give 468 entries.
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(c.liveKeys + c.replacements));
    }
    EXPECT_EQ(box->fileSize(), std::filesystem::file_size(boxFile("stock_log")));
    EXPECT_EQ(box->read("k0"), Value("last"));

    // Reopening reads the file from scratch, so a rewrite that only looked right in memory would
    // show up here.
    box->close();
    box = store().open("stock_log");
    EXPECT_EQ(box->count(), static_cast<std::size_t>(c.liveKeys));
    EXPECT_EQ(box->read("k0"), Value("last"));
    // With one key, the last key is "k0" itself, whose value is now "last" and no longer its
    // number.
    if (c.liveKeys > 1) {
        EXPECT_EQ(box->read("k" + std::to_string(c.liveKeys - 1)), Value(c.liveKeys - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, CompactionRule,
                         ::testing::Values(RuleCase{"SixtyReplacementsOfTheOnlyKey", 1, 60, false},
                                           RuleCase{"SixtyFirstReplacementOfTheOnlyKey", 1, 61,
                                                    true},
                                           RuleCase{"SixtyFirstWith406LiveKeys", 406, 61, true},
                                           RuleCase{"SixtyFirstWith407LiveKeys", 407, 61, false},
                                           RuleCase{"SixtySecondWith407LiveKeys", 407, 62, true}),
                         [](const auto& p) { return p.param.name; });

class CompactionTrigger : public StoreTest {};

TEST_F(CompactionTrigger, WithNoLiveKeyAnyCountAboveSixtyCompacts) {
    auto box = store().open("kv");
    // Each round appends an entry and its tombstone but supersedes only one entry, so 60 rounds
    // leave 120 entries and a count of 60.
    for (int n = 1; n <= 60; ++n) {
        box->write("k", n);
        box->remove("k");
    }
    EXPECT_EQ(box->supersededCount(), 60u);
    EXPECT_EQ(entriesOf(readFile(boxFile("kv"))).size(), 120u);

    box->write("k", 61);
    // Writing the key anew supersedes nothing, so it is this removal that brings the count to 61.
    // No key is live at that moment, and the rewrite keeps no entry at all, tombstones included.
    box->remove("k");
    EXPECT_EQ(box->supersededCount(), 0u);
    EXPECT_EQ(box->fileSize(), 0u);
    EXPECT_TRUE(readFile(boxFile("kv")).empty());
}

TEST_F(CompactionTrigger, OpeningNeverCompacts) {
    Bytes file;
    // One hundred entries for the same key leave one live and 99 superseded, far past the limit,
    // so an unchanged file shows that opening alone does not apply the rule.
    for (int n = 0; n < 100; ++n) {
        const Value value(n);
        encodeEntry(file, "k", &value);
    }
    writeFile(boxFile("kv"), file);

    auto box = store().open("kv");
    EXPECT_EQ(box->supersededCount(), 99u);
    EXPECT_EQ(box->read("k"), Value(99));
    EXPECT_EQ(readFile(boxFile("kv")), file);

    box->write("other", 1);  // the first write after opening applies the rule
    EXPECT_EQ(keysOf(entriesOf(readFile(boxFile("kv")))), (std::vector<Key>{"k", "other"}));
}

// --- What compaction leaves -----------------------------------------------------------------

class Compaction : public StoreTest {};

TEST_F(Compaction, KeepsTheExactBytesOfEachLiveEntryInWrittenOrder) {
    auto box = store().open("products");
    box->writeAll({{"a", 1}, {"b", 1}, {"c", 1}});
    box->write("b", 2);
    box->write("d", Map{{Value("name"), Value("Paracetamol")}, {Value("stock"), Value(10)}});
    box->remove("a");
    // The file now reads a, b, c, b, d, the tombstone of a, c. The newest live entries lie in the
    // order b, d, c, which differs from key order and makes the order kept by compaction visible.
    box->write("c", 2);

    const Bytes before = readFile(boxFile("products"));
    std::map<std::string, Bytes> current;  // each key's newest entry
    for (const auto& entry : entriesOf(before)) {
        // Later entries overwrite earlier ones in the map, so each key ends with its newest bytes.
        // For "a" that is the tombstone, which the expected file leaves out.
        current[entry.key.text()] =
            Bytes(before.begin() + static_cast<std::ptrdiff_t>(entry.offset),
                  before.begin() + static_cast<std::ptrdiff_t>(entry.offset + entry.length));
    }
    const std::vector<Key> keys = box->keys();
    const std::vector<Value> values = box->values();

    box->compact();

    const Bytes after = readFile(boxFile("products"));
    // The bytes are compared with slices of the old file, so the live entries must be carried over
    // unchanged and in file order.
    EXPECT_EQ(after, concat({current["b"], current["d"], current["c"]}));
    EXPECT_FALSE(std::filesystem::exists(boxFile("products", ".boxc")));
    EXPECT_EQ(box->supersededCount(), 0u);
    EXPECT_EQ(box->fileSize(), after.size());
    EXPECT_EQ(box->keys(), keys);
    EXPECT_EQ(box->values(), values);

    box->compact();  // nothing superseded: nothing to do
    EXPECT_EQ(readFile(boxFile("products")), after);

    // Appending after the rewrite checks that the box goes on writing to the new file, at its new
    // end.
    box->write("e", 5);
    box->close();
    box = store().open("products");
    // The file order is b, d, c, e, yet the keys come back sorted.
    EXPECT_EQ(box->keys(), (std::vector<Key>{"b", "c", "d", "e"}));
    EXPECT_EQ(box->read("b"), Value(2));
    EXPECT_EQ(box->read("c"), Value(2));
    EXPECT_EQ(box->read("d"), values[2]);
    EXPECT_EQ(box->supersededCount(), 0u);
}

}  // namespace
}  // namespace velastra::store::test
