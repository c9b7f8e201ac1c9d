/*
 * Checks how a sale's moment is worked out as microseconds of the shop's wall clock, counted from
 * 1970-01-01 00:00. A well-formed timestamp map goes before the date text; otherwise the date text
 * decides, and text that cannot be read gives no moment. The expected values hold only in a
 * process running at UTC+2.
 */
#include "reports/sale_moment.h"

#include <gtest/gtest.h>

#include "report_records.h"

namespace velastra::test {
namespace {

// QTime stops at milliseconds, so finer digits come in through `micros`: 10:11:12.345 with 678
// stands for 10:11:12.345678.
WallMicros wall(QDate date, QTime time, qint64 micros = 0) {
    return dayNumber(date) * kMicrosPerDay + time.msecsSinceStartOfDay() * 1000LL + micros;
}

Record saleWith(const char* field, Value value) {
    Record sale{{"id", "s_1"}};
    sale.set(field, std::move(value));
    return sale;
}

TEST(SaleMomentTest, ReadsTheStoredDateText) {
    const QDate day(2025, 7, 4);
    struct Case {
        const char* text;
        std::optional<WallMicros> moment;
    };
    const Case cases[] = {
        {"2025-07-04T10:11:12.345", wall(day, QTime(10, 11, 12, 345))},
        {"2025-07-04T10:11:12.345678", wall(day, QTime(10, 11, 12, 345), 678)},
        {"2025-07-04T10:11:12.5", wall(day, QTime(10, 11, 12, 500))},
        {"2025-07-04T10:11:12", wall(day, QTime(10, 11, 12))},
        {"2025-07-04T10:11", wall(day, QTime(10, 11))},
        {"2025-07-04", wall(day, QTime(0, 0))},
        {"1970-01-01", 0},
        {"1969-12-31T23:59:59", -1'000'000},
        {"2025-07-04T08:11:12Z", wall(day, QTime(10, 11, 12))},  // the tests run at UTC+2
        {"2025-13-01", std::nullopt},
        {"2025-7-4", std::nullopt},
        {"", std::nullopt},
        {"amanhã", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(saleWallMoment(saleWith("date", Value(c.text))), c.moment);
    }
}

TEST(SaleMomentTest, ACloudTimestampCountsItsMicroseconds) {
    // 2025-07-04T08:00:00Z is 10:00 in Maputo; 1,999 nanoseconds are 1 whole microsecond.
    const qint64 seconds = 1'751'616'000;
    Record sale =
        saleWith("timestamp", Value(Record{{"seconds", seconds}, {"nanoseconds", 1'999}}));
    // The date disagrees on purpose: a result in 2020 would show that it was preferred to the
    // timestamp.
    sale.set("date", "2020-01-01T00:00:00");
    EXPECT_EQ(saleWallMoment(sale), wall(QDate(2025, 7, 4), QTime(10, 0), 1));
    EXPECT_EQ(saleMoment(sale), QDateTime(QDate(2025, 7, 4), QTime(10, 0)));
}

TEST(SaleMomentTest, ATimestampOfAnotherShapeLeavesTheDateToDecide) {
    const char* date = "2025-07-04T10:00:00";
    // In turn: no nanoseconds, seconds that are not whole, negative nanoseconds, seconds too large
    // to count as 64-bit microseconds, text instead of a map, and null.
    const Value shapes[] = {
        Value(Record{{"seconds", 1'751'616'000}}),
        Value(Record{{"seconds", 1.7e9}, {"nanoseconds", 0}}),
        Value(Record{{"seconds", 1'751'616'000}, {"nanoseconds", -1}}),
        Value(Record{{"seconds", qint64{1} << 60}, {"nanoseconds", 0}}),
        Value("2020-01-01T00:00:00"),
        Value(nullptr),
    };
    for (const Value& shape : shapes) {
        SCOPED_TRACE(shape.toText());
        Record sale = saleWith("date", Value(date));
        sale.set("timestamp", shape);
        EXPECT_EQ(saleWallMoment(sale), wall(QDate(2025, 7, 4), QTime(10, 0)));
    }
}

TEST(SaleMomentTest, DaysRoundDownBeforeTheEpoch) {
    // Plain integer division would give 0 here and put the last microsecond of 1969 on the epoch's
    // own day.
    EXPECT_EQ(wallDay(-1), -1);
    EXPECT_EQ(wallDay(0), 0);
    EXPECT_EQ(dateOfDay(wallDay(wall(QDate(1960, 3, 1), QTime(12, 0)))), QDate(1960, 3, 1));
    EXPECT_EQ(wallToDateTime(wall(QDate(1960, 3, 1), QTime(12, 34, 56, 789), 321)),
              QDateTime(QDate(1960, 3, 1), QTime(12, 34, 56, 789)));
}

}  // namespace
}  // namespace velastra::test
