#include "common/record_digest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/shop.h"
#include "faulty_file_system.h"
#include "store/box_store.h"
#include "store/memory_file_system.h"
#include "store/store_error.h"

namespace velastra {
namespace {

using store::Map;
using store::Value;

// Each record's "n", and how many records it was asked about.
struct NumberGatherer {
    int gathered = 0;

    std::int64_t gather(const store::StoredRecord& record) {
        ++gathered;
        const auto n = record.value("n");
        return n && n->isWhole() ? n->whole() : -1;
    }
};

Value numbered(std::int64_t n) {
    return Map{{Value("n"), Value(n)}};
}

class RecordDigestTest : public ::testing::Test {
protected:
    Shop& shop() const { return *_shop; }

    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _shop = std::make_unique<Shop>(_dir.path());
    }
    void TearDown() override { shop().store().closeAll(); }

    // What the digest holds, by each record's number, checked against where each lies.
    std::map<std::int64_t, std::uint64_t> held(RecordDigest<NumberGatherer>& digest) {
        std::map<std::int64_t, std::uint64_t> found;
        const auto box = shop().store().find("sales");
        std::uint64_t previous = 0;
        for (const auto& item : *digest.items()) {
            EXPECT_TRUE(found.empty() || item.offset > previous) << "not by offset";
            previous = item.offset;
            EXPECT_EQ(box->readAt(item.offset), numbered(item.fact)) << "at " << item.offset;
            found.emplace(item.fact, item.offset);
        }
        return found;
    }

    // Every live record's number and where it lies, by a walk over the box.
    std::map<std::int64_t, std::uint64_t> walked() {
        std::map<std::int64_t, std::uint64_t> found;
        const auto box = shop().store().find("sales");
        for (const store::Key& key : box->keys()) {
            const Value value = *box->read(key);
            if (value.isMap()) {
                found.emplace(value.map().get("n")->whole(), *box->offsetOf(key));
            }
        }
        return found;
    }

    QTemporaryDir _dir;
    std::unique_ptr<Shop> _shop;
};

TEST_F(RecordDigestTest, GatheredInTheBackgroundThenWritesAreAddedWithoutAWalk) {
    RecordDigest<NumberGatherer> digest(shop().store(), "sales");
    {
        auto box = shop().store().open("sales");
        box->writeAll({{"a", numbered(1)}, {"b", numbered(2)}, {"c", numbered(3)}});
        box->write("b", numbered(20));  // overwritten
        box->remove("c");
        box->write("x", "not a record");
        box->write("d", numbered(4));
        box->close();
    }
    auto box = shop().store().open("sales");
    digest.gatherInBackground();
    // Written while the other thread reads: not in what it reads, added afterwards.
    box->write("e", numbered(5));
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(held(digest).size(), 4u);
    EXPECT_EQ(digest.gatherer().gathered, 6) << "each record entry in the file once, then e";

    const auto handedOut = digest.items();
    box->writeAll({{"f", numbered(6)}, {"a", numbered(10)}});
    box->remove("d");
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(handedOut->size(), 4u) << "what was handed out stays as it was";
    EXPECT_EQ(handedOut->back().fact, 5);
    EXPECT_EQ(digest.gatherer().gathered, 8) << "only the new records";
}

TEST_F(RecordDigestTest, ABoxOpenedUnwatchedOrRewrittenIsWalkedAgain) {
    RecordDigest<NumberGatherer> digest(shop().store(), "sales");
    auto box = shop().store().open("sales");
    for (int n = 0; n < 80; ++n) {
        box->write("k" + std::to_string(n % 8), numbered(n));  // 72 overwritten
    }
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(digest.gatherer().gathered, 8);

    // Every offset moved: what was held would read nothing.
    box->compact();
    EXPECT_EQ(held(digest), walked());

    // The same box name opened again: another file, whatever its size.
    box->close();
    box = shop().store().open("sales");
    box->write("k0", numbered(100));
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(digest.gatherer().gathered, 8) << "walked afresh, not brought up to date";
}

TEST_F(RecordDigestTest, ABackgroundGatheringOverARewrittenFileIsNotTaken) {
    RecordDigest<NumberGatherer> digest(shop().store(), "sales");
    auto box = shop().store().open("sales");
    for (int n = 0; n < 20; ++n) {
        box->write("k" + std::to_string(n % 4), numbered(n));
    }
    digest.gatherInBackground();
    box->compact();
    box->write("k9", numbered(99));
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(held(digest).size(), 5u);

    // Nor one begun before the box was opened again.
    digest.gatherInBackground();
    box->close();
    box = shop().store().open("sales");
    box->write("k8", numbered(98));
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(held(digest).size(), 6u);
}

// A compaction that fails leaves the file as it was, entries written over included: the digest
// must still take out the older version of a record written again before it.
TEST(RecordDigestFailedCompaction, TheRecordWrittenAgainIsHeldInItsNewVersionOnly) {
    using store::test::Fault;
    using store::test::FileCall;
    const auto disk = std::make_shared<store::test::FaultyFileSystem>(
        std::make_shared<store::MemoryFileSystem>());
    Shop shop(QStringLiteral("/pharmacy"), disk);
    shop.store().setConsole([](const std::string&) {});
    auto box = shop.store().open("sales");
    box->write("a", numbered(1));
    box->write("b", numbered(2));
    RecordDigest<NumberGatherer> digest(shop.store(), "sales");
    ASSERT_EQ(digest.items()->size(), 2u);

    box->write("a", numbered(10));  // a sale voided: the same key written again
    disk->arm(Fault{.call = FileCall::rename, .nth = 1, .lasting = true, .onPath = {}});
    EXPECT_THROW(box->compact(), store::StoreError);
    disk->disarm();

    std::vector<std::int64_t> facts;
    for (const auto& item : *digest.items()) {
        facts.push_back(item.fact);
    }
    EXPECT_EQ(facts, (std::vector<std::int64_t>{2, 10}));
}

}  // namespace
}  // namespace velastra
