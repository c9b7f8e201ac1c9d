// Records found by where their entry starts in the box file: lists of years of records keep
// offsets instead of keys, so a stale offset must read as nothing, never as another record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store_test_support.h"

namespace velastra::store::test {
namespace {

// Holds a box to its promise about file offsets: `readAt` gives back a record from the offset that
// `offsetOf` reported for as long as that entry is the live one, also after the box is closed and
// opened again. Other tests walk the file from a given offset, over stored records or over raw
// entries, and watch the ranges reported while a box opens. They note offsets or `fileSize()` as
// marks, then write, remove or reopen and use the marks again. A compaction moves entries and so
// ends the validity of such marks; `rewrites()` counts these.
class EntryOffsets : public StoreTest {};

TEST_F(EntryOffsets, AnOffsetReadsItsRecordUntilTheKeyIsWrittenAgainOrRemoved) {
    auto box = store().open("stock_log");
    box->writeAll({{"a", 1}, {"b", 2}, {"c", 3}});
    box->write("d", Map{{Value("date"), Value("2026-12-16T10:00:00.000")}});
    const std::uint64_t a = *box->offsetOf("a");
    const std::uint64_t b = *box->offsetOf("b");
    const std::uint64_t c = *box->offsetOf("c");
    const std::uint64_t d = *box->offsetOf("d");
    EXPECT_EQ(box->readAt(b), Value(2));
    EXPECT_EQ(box->readAt(d), box->read("d"));
    EXPECT_EQ(box->liveOffsets(), (std::vector<std::uint64_t>{a, b, c, d}));
    EXPECT_FALSE(box->offsetOf("absent"));

    box->write("b", 20);
    box->remove("c");
    EXPECT_FALSE(box->readAt(b)) << "a superseded entry";
    EXPECT_FALSE(box->readAt(c)) << "a removed key";
    EXPECT_EQ(box->readAt(*box->offsetOf("b")), Value(20));
    // The list follows the file, not the keys: the rewritten "b" was appended last, so its new
    // offset comes after that of "d". "c" is gone because its latest entry is a tombstone.
    EXPECT_EQ(box->liveOffsets(), (std::vector<std::uint64_t>{a, d, *box->offsetOf("b")}));

    // Read again from the file, the same offsets still hold.
    box->close();
    box = store().open("stock_log");
    EXPECT_EQ(box->offsetOf("a"), a);
    EXPECT_EQ(box->readAt(a), Value(1));
    EXPECT_EQ(box->readAt(d), box->read("d"));
    EXPECT_FALSE(box->readAt(b));
}

TEST_F(EntryOffsets, AnOffsetThatIsNoEntryStartReadsAsNothing) {
    auto box = store().open("sales");
    // A record holding the exact bytes of another entry: found inside it, they are not an entry.
    Bytes inner;
    const Value seven(7);
    // The null value makes this a tombstone, and an entry with a value follows, so both kinds lie
    // hidden within the bytes of "a".
    encodeEntry(inner, Key("z"), nullptr);
    encodeEntry(inner, Key("inner"), &seven);
    box->write("a", Value(ByteList{Bytes(inner.begin(), inner.end())}));
    box->write("b", Map{{Value("total"), Value(150.0)}});
    box->close();
    box = store().open("sales");  // one chunk read from the file
    box->write("c", 3);           // and one written since
    const std::uint64_t end = box->fileSize();
    std::vector<std::uint64_t> starts = box->liveOffsets();
    // Tries each byte position up to seven past the end. Just the three starts of "a", "b" and "c"
    // may give a value; the others fall inside an entry, the embedded copies included, or beyond
    // the file.
    for (std::uint64_t at = 0; at < end + 8; ++at) {
        const bool isStart = std::find(starts.begin(), starts.end(), at) != starts.end();
        EXPECT_EQ(box->readAt(at).has_value(), isStart) << "offset " << at;
    }
    // Adding an entry's length to this offset would wrap round to a small number, a case the loop
    // above does not reach.
    EXPECT_FALSE(box->readAt(std::numeric_limits<std::uint64_t>::max()));
}

TEST_F(EntryOffsets, ACompactionRewritesTheFileAndIsCounted) {
    auto box = store().open("sales");
    box->writeAll({{"a", 1}, {"b", 2}});
    box->write("a", 10);
    EXPECT_EQ(box->rewrites(), 0u);
    box->compact();
    EXPECT_EQ(box->rewrites(), 1u);
    // The file held a=1, b=2, a=10. Dropping the superseded first entry moves "b" to the front,
    // with "a" behind it.
    EXPECT_EQ(box->offsetOf("b"), 0u);
    EXPECT_EQ(box->readAt(*box->offsetOf("a")), Value(10));
    // Offset 0 was the start of the first "a" and is now a valid start for "b". An offset kept
    // across a compaction can therefore name another record, and a changed `rewrites()` is the
    // sign to discard it.
    EXPECT_EQ(box->readAt(0), Value(2));
}

TEST_F(EntryOffsets, TheRecordsWrittenSinceAnEndAreVisitedInWrittenOrder) {
    auto box = store().open("sales");
    box->write("a", Map{{Value("n"), Value(1)}});
    box->close();
    box = store().open("sales");
    // New entries are appended, so the first one written in this opening starts exactly here, as
    // `records[0]` confirms below.
    const std::uint64_t opened = box->fileSize();
    box->writeAll({{"c", Map{{Value("n"), Value(2)}}}, {"b", 7}});
    const std::uint64_t middle = box->fileSize();
    box->write("a", Map{{Value("n"), Value(3)}});
    box->remove("c");

    const auto since = [&](std::uint64_t end) {
        std::vector<std::pair<std::uint64_t, Value>> seen;
        // The flag tells whether `end` was accepted as a mark. True with no visits means nothing
        // new, while false means the mark cannot be used.
        const bool known = box->forEachStoredRecordSince(
            end, [&](std::uint64_t start, const StoredRecord& record) {
                // The field is dereferenced unchecked, so every map written after the mark in this
                // test needs an "n".
                seen.emplace_back(start, *record.value("n"));
            });
        return std::make_pair(known, seen);
    };
    const auto [fromOpening, records] = since(opened);
    EXPECT_TRUE(fromOpening);
    // Not the number 7, which is no record, nor the tombstone; the overwritten "c" is there.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], std::make_pair(opened, Value(2)));
    EXPECT_EQ(records[1], std::make_pair(*box->offsetOf("a"), Value(3)));
    // After `middle` come the new "a" and the tombstone of "c", which leaves one record.
    EXPECT_EQ(since(middle).second.size(), 1u);
    EXPECT_EQ(since(box->fileSize()), std::make_pair(true, decltype(records){}));
    EXPECT_FALSE(since(opened + 1).first) << "not where a write ended";
    EXPECT_FALSE(since(0).first) << "inside the file as opened";
}

TEST_F(EntryOffsets, EveryEntryFromAnEntryStartIsVisitedAlsoAfterTheBoxOpensAgain) {
    auto box = store().open("products");
    box->write("a", 1);
    const std::uint64_t afterA = box->fileSize();
    box->writeAll({{"b", 2}, {"c", 3}});
    const std::uint64_t afterBC = box->fileSize();
    box->remove("a");
    box->close();
    box = store().open("products");
    box->write("d", 4);

    const auto from = [&](std::uint64_t start) {
        std::vector<std::pair<std::string, bool>> seen;  // key, removal
        const bool whole = box->forEachEntryFrom(start, [&](ByteView entry, std::uint64_t at) {
            // `entryBytesAt` also serves removed entries and tombstones, which `readAt` reports as
            // nothing: the walk from 0 passes the removed "a" and its tombstone.
            EXPECT_EQ(box->entryBytesAt(at)->size(), entry.size());
            const EntryLayout layout = checkEntry(entry);
            seen.emplace_back(layout.key.text(), layout.tombstone);
            return true;
        });
        return std::make_pair(whole, seen);
    };
    using Seen = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(from(afterA),
              std::make_pair(true, Seen{{"b", false}, {"c", false}, {"a", true}, {"d", false}}))
        << "inside the file as opened, across the later write";
    EXPECT_EQ(from(afterBC), std::make_pair(true, Seen{{"a", true}, {"d", false}}));
    // The five are a, b, c, the tombstone of "a", and d: the walk covers what the file holds, not
    // what is live.
    EXPECT_EQ(from(0).second.size(), 5u);
    EXPECT_EQ(from(box->fileSize()), std::make_pair(true, Seen{}));
    EXPECT_FALSE(from(afterA + 1).first) << "not where an entry starts";
    EXPECT_FALSE(from(box->fileSize() + 1).first) << "past the end";
    EXPECT_FALSE(box->entryBytesAt(afterA + 1));
    int visits = 0;
    // The first visit returns true (1 < 2) and the second false (2 < 2), so three entries stay
    // unvisited. Stopping early still gives true, as false stands for a start that was not
    // accepted.
    EXPECT_TRUE(box->forEachEntryFrom(0, [&](ByteView, std::uint64_t) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2) << "stopped by the visitor";
}

TEST_F(EntryOffsets, TheOpeningShowsWhereEachValueStartsAndEnds) {
    {
        auto box = store().open("stock_log");
        box->writeAll({{"a", 1}, {"b", 2}});
        box->write("a", 3);
        box->remove("b");
        box->close();
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    // Set before the box opens, because the callback runs during the opening.
    store().observeOpening("stock_log", "test",
                           {{}, [&](ByteView, std::uint64_t start, std::uint64_t end) {
                                seen.emplace_back(start, end);
                            }});
    auto box = store().open("stock_log");
    // The observer above writes into the local `seen`, so an empty one is set under the same names
    // once the opening is done.
    store().observeOpening("stock_log", "test", {});

    // Every value in file order, the overwritten ones too; the tombstone is not a value.
    const auto entries = entriesOf(readFile(boxFile("stock_log")));
    // The file holds a=1, b=2, a=3 and the removal of "b". With the tombstone last, the first
    // three of `entries` line up with `seen` by index.
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, entries[i].offset);
        EXPECT_EQ(seen[i].second, entries[i].offset + entries[i].length);
    }
    EXPECT_EQ(box->offsetOf("a"), seen[2].first);
}

}  // namespace
}  // namespace velastra::store::test
