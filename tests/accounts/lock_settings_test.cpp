/*
 * Checks how the automatic lock's settings are stored and when the lock falls due. The first tests
 * write to a real "kv" box and read back through the settings functions, including values of the
 * wrong kind. The last one needs no box, because lockIsDue works only on the times and minutes it
 * is given.
 */
#include "accounts/lock_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>

#include "common/record_access.h"
#include "common/shop.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

// A real "kv" box in a directory of the test's own.
class LockSettingsTest : public ::testing::Test {
protected:
    // The box must be open before any setting is read or written.
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _shop = std::make_unique<Shop>(_dir.path());
        _shop->store().open(settings::kBox);
    }
    void TearDown() override { _shop->store().closeAll(); }

    Shop& shop() { return *_shop; }
    std::shared_ptr<store::RecordBox> kv() { return shop().box(settings::kBox); }

    QTemporaryDir _dir;
    std::unique_ptr<Shop> _shop;
};

TEST_F(LockSettingsTest, LockMinutesAsStoredOrTheDefault) {
    struct Case {
        const char* name;
        // Without a value the key is absent, which is a different case from a stored null.
        std::optional<store::Value> stored;
        qint64 read;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, 10},
        {"never", store::Value(qint64{0}), 0},
        {"a whole number", store::Value(qint64{25}), 25},
        {"a text", textValue("cinco"), 10},
        {"negative", store::Value(qint64{-3}), 10},
        {"null", store::Value(), 10},
    };
    for (const Case& c : cases) {
        // Clears what the previous case stored; without this the absent case would depend on its
        // place in the list.
        kv()->remove(settings::kLockMinutes);
        if (c.stored) {
            kv()->write(settings::kLockMinutes, *c.stored);
        }
        EXPECT_EQ(readLockMinutes(shop()), c.read) << c.name;
    }
}

TEST_F(LockSettingsTest, WrittenMinutesAreReadBackAsWholeNumbers) {
    for (const qint64 minutes : {qint64{0}, qint64{1}, qint64{10}, qint64{240}}) {
        writeLockMinutes(shop(), minutes);
        EXPECT_EQ(readLockMinutes(shop()), minutes);
        const std::optional<store::Value> stored = kv()->read(settings::kLockMinutes);
        ASSERT_TRUE(stored && stored->isNumber());
        EXPECT_EQ(stored->toWhole(), minutes);
    }
    // A negative number is stored as 0, which means never lock. A negative number already in the
    // box reads as the default of 10 instead.
    writeLockMinutes(shop(), -5);
    EXPECT_EQ(readLockMinutes(shop()), 0);
}

TEST_F(LockSettingsTest, LastActivityIsStoredAsATimestampText) {
    const QDateTime moment(QDate(2026, 12, 16), QTime(10, 11, 12, 345));
    writeLastActivity(shop(), moment);

    const std::optional<store::Value> stored = kv()->read(settings::kLastActivity);
    ASSERT_TRUE(stored && stored->isText());
    EXPECT_EQ(stored->text(), "2026-12-16T10:11:12.345");
    EXPECT_EQ(readLastActivity(shop()), std::optional<QDateTime>(moment));
}

TEST_F(LockSettingsTest, AnUnreadableLastActivityIsUnknown) {
    // Nothing has been written yet, so this covers the absent key.
    EXPECT_EQ(readLastActivity(shop()), std::nullopt);
    for (const store::Value& bad : {textValue("ontem"), store::Value(qint64{5}), store::Value()}) {
        kv()->write(settings::kLastActivity, bad);
        EXPECT_EQ(readLastActivity(shop()), std::nullopt);
    }
}

TEST(LockIsDue, ByTheMinutesSinceTheLastUse) {
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    struct Case {
        const char* name;
        std::optional<QDateTime> last;
        qint64 minutes;
        bool due;
    };
    // The limit is inclusive: 9 min 59 s is not due, 10 min is. An unknown or future last use
    // counts as due, but 0 minutes switches the lock off even then. The largest qint64 would
    // overflow if it were multiplied into seconds, and it must still read as not due.
    const std::vector<Case> cases = {
        {"recent", now.addSecs(-9 * 60 - 59), 10, false},
        {"exactly the lock time", now.addSecs(-10 * 60), 10, true},
        {"long ago", now.addDays(-2), 10, true},
        {"unknown", std::nullopt, 10, true},
        {"later than now", now.addSecs(60), 10, true},
        {"never, long ago", now.addDays(-2), 0, false},
        {"never, unknown", std::nullopt, 0, false},
        {"a huge lock time", now.addDays(-400), std::numeric_limits<qint64>::max(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lockIsDue(c.last, now, c.minutes), c.due) << c.name;
    }
}

}  // namespace
}  // namespace velastra
