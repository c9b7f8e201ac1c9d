#include "common/record_digest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store/box_store.h"

namespace velastra {
namespace {

using store::BoxStore;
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
    void clear() {}
};

Value numbered(std::int64_t n) {
    return Map{{Value("n"), Value(n)}};
}

class RecordDigestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        BoxStore::initialize(_dir.path().toStdString());
    }
    void TearDown() override {
        BoxStore::observeOpening("sales", "test", {});
        BoxStore::closeAll();
    }

    // What the digest holds, by each record's number, checked against where each lies.
    static std::map<std::int64_t, std::uint64_t> held(RecordDigest<NumberGatherer>& digest) {
        std::map<std::int64_t, std::uint64_t> found;
        const auto box = BoxStore::find("sales");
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
    static std::map<std::int64_t, std::uint64_t> walked() {
        std::map<std::int64_t, std::uint64_t> found;
        const auto box = BoxStore::find("sales");
        for (const store::Key& key : box->keys()) {
            const Value value = *box->read(key);
            if (value.isMap()) {
                found.emplace(value.map().get("n")->whole(), *box->offsetOf(key));
            }
        }
        return found;
    }

    QTemporaryDir _dir;
};

TEST_F(RecordDigestTest, TheOpeningGathersAndLaterWritesAreAddedWithoutAWalk) {
    RecordDigest<NumberGatherer> digest("sales");
    digest.followOpenings("test");
    {
        auto box = BoxStore::open("sales");
        box->writeAll({{"a", numbered(1)}, {"b", numbered(2)}, {"c", numbered(3)}});
        box->write("b", numbered(20));  // overwritten
        box->remove("c");
        box->write("x", "not a record");
        box->write("d", numbered(4));
        box->close();
    }
    auto box = BoxStore::open("sales");
    const int atOpening = digest.gatherer().gathered;
    EXPECT_EQ(atOpening, 5) << "each record entry in the file, once";
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(held(digest).size(), 3u);

    const auto handedOut = digest.items();
    box->writeAll({{"e", numbered(5)}, {"a", numbered(10)}});
    box->remove("d");
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(handedOut->size(), 3u) << "what was handed out stays as it was";
    EXPECT_EQ(handedOut->back().fact, 4);
    EXPECT_EQ(digest.gatherer().gathered, atOpening + 2) << "only the new records";
}

TEST_F(RecordDigestTest, ABoxOpenedUnwatchedOrRewrittenIsWalkedAgain) {
    RecordDigest<NumberGatherer> digest("sales");
    auto box = BoxStore::open("sales");
    for (int n = 0; n < 80; ++n) {
        box->write("k" + std::to_string(n % 8), numbered(n));  // 72 overwritten
    }
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(digest.gatherer().gathered, 8);

    box->compact();
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(digest.gatherer().gathered, 16) << "the file was rewritten";

    // The same box name opened again: another file, whatever its size.
    box->close();
    box = BoxStore::open("sales");
    box->write("k0", numbered(100));
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(digest.gatherer().gathered, 24);
}

TEST_F(RecordDigestTest, AnOpeningThatCutADamagedTailKeepsOnlyWhatItKept) {
    RecordDigest<NumberGatherer> digest("sales");
    digest.followOpenings("test");
    std::uint64_t whole = 0;
    {
        auto box = BoxStore::open("sales");
        box->write("a", numbered(1));
        box->write("b", numbered(2));
        whole = box->fileSize();
        box->write("c", numbered(3));
        box->close();
    }
    const std::string path = _dir.filePath("sales.box").toStdString();
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 2);
    BoxStore::setConsole([](const std::string&) {});
    auto box = BoxStore::open("sales");
    BoxStore::setConsole({});
    ASSERT_EQ(box->fileSize(), whole);
    box->write("d", numbered(4));
    EXPECT_EQ(held(digest), walked());
    EXPECT_EQ(held(digest).size(), 3u);
    EXPECT_EQ(digest.gatherer().gathered, 3) << "two at opening and one written since";
}

}  // namespace
}  // namespace velastra
