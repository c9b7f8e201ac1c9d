/*
 * Checks the figures for one day's sales, the recent sales, low stock and expiry dates.
 * ReportFigures is given sales, products and, where a test needs them, thresholds; questions about
 * today also take the current moment as an argument, so the tests can hold it at 09:30 on 4 July
 * 2025. Most lists are turned into receipt numbers or names, which lets one comparison check both
 * content and order. The last tests write sales to the shop's box and require the loaded figures
 * to match those of the same sales given whole.
 */
#include "reports/report_figures.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "report_records.h"
#include "till/sales_repo.h"

namespace velastra::test {
namespace {

// The tests run in the shop's own zone, Africa/Maputo (UTC+2, no daylight saving).
const QDateTime kNow(QDate(2025, 7, 4), QTime(9, 30));
// Must stay below kNow: within a file these constants are initialised in the order they are
// defined.
const QDate kToday = kNow.date();

// Keeps the order of the list, so comparing the result also checks the sorting. The numbers are
// compared as text, the form in which reportText gives them.
std::vector<QString> receiptNos(const std::vector<const Record*>& sales) {
    std::vector<QString> numbers;
    for (const Record* sale : sales) {
        numbers.push_back(reportText(*sale, "receiptNo"));
    }
    return numbers;
}

std::vector<QString> names(const std::vector<const Record*>& products) {
    std::vector<QString> result;
    for (const Record* product : products) {
        result.push_back(reportText(*product, "name"));
    }
    return result;
}

// The expiry lists hold lots instead of products, so the name is reached through the lot's
// product.
std::vector<QString> names(const std::vector<ExpiringLot>& lots) {
    std::vector<QString> result;
    for (const ExpiringLot& lot : lots) {
        result.push_back(reportText(*lot.product, "name"));
    }
    return result;
}

// Reads the moment in the local zone: midnight at the start of 4 July in Maputo is 22:00 UTC on 3
// July.
qint64 secondsOf(const QDateTime& local) {
    return local.toSecsSinceEpoch();
}

// Covers how the day of a sale is found: text without a zone is local time, text with one is
// converted first, and a usable cloud timestamp wins over the date.
TEST(ReportFiguresTest, ASaleBelongsToTodayByItsLocalDate) {
    // One second before todayEarly. The case that adds 999,999,999 nanoseconds to it must still
    // fall on yesterday, so the fraction may not be rounded up.
    const qint64 yesterdayLate = secondsOf(QDateTime(kToday.addDays(-1), QTime(23, 59, 59)));
    const qint64 todayEarly = secondsOf(QDateTime(kToday, QTime(0, 0)));
    struct Case {
        const char* name;
        // An empty optional leaves the field out of the record; it does not store a null.
        std::optional<Value> date;
        std::optional<Value> timestamp;
        bool today;
    };
    // The zone cases work out like this: 22:30Z on 3 July is 00:30 on the 4th in Maputo, so it is
    // today, while 22:30Z on the 4th is already the 5th. 23:30 at -01:00 on the 3rd is 00:30Z, or
    // 02:30 local on the 4th.
    const Case cases[] = {
        {"23:59 yesterday", Value("2025-07-03T23:59:59.999"), {}, false},
        {"00:00 today", Value("2025-07-04T00:00:00.000"), {}, true},
        {"last microsecond of today", Value("2025-07-04T23:59:59.999999"), {}, true},
        {"00:00 tomorrow", Value("2025-07-05T00:00:00.000"), {}, false},
        {"the same day a year ago", Value("2024-07-04T09:30:00.000"), {}, false},
        {"a date alone", Value("2025-07-04"), {}, true},
        {"a space instead of T", Value("2025-07-04 08:15:00"), {}, true},
        {"UTC late yesterday is local today", Value("2025-07-03T22:30:00Z"), {}, true},
        {"UTC late today is local tomorrow", Value("2025-07-04T22:30:00Z"), {}, false},
        {"an offset", Value("2025-07-03T23:30:00-01:00"), {}, true},
        {"no date", {}, {}, false},
        {"a date that is a number", Value(20250704), {}, false},
        {"a date that does not parse", Value("ontem"), {}, false},
        {"30 February", Value("2025-02-30T10:00:00"), {}, false},
        {"an hour out of range", Value("2025-07-04T25:00:00"), {}, false},
        {"a cloud timestamp decides over the date", Value("2025-07-01T10:00:00.000"),
         Value(Record{{"seconds", todayEarly}, {"nanoseconds", 0}}), true},
        {"a cloud timestamp of yesterday", Value("2025-07-04T10:00:00.000"),
         Value(Record{{"seconds", yesterdayLate}, {"nanoseconds", 999'999'999}}), false},
        {"a cloud timestamp without a date",
         {},
         Value(Record{{"seconds", todayEarly}, {"nanoseconds", 5}}),
         true},
        {"the mirror's date-time value", Value("2025-07-01T10:00:00.000"),
         Value(store::DateTime{todayEarly * 1000, true, false}), true},
        {"a timestamp holding text leaves the date to decide", Value("2025-07-04T10:00:00"),
         Value("2025-07-01T10:00:00"), true},
        {"a timestamp holding a number leaves the date to decide", Value("2025-07-03T10:00:00"),
         Value(todayEarly), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record sale{{"id", "s_1"}, {"receiptNo", 1}};
        if (c.date) {
            sale.set("date", *c.date);
        }
        if (c.timestamp) {
            sale.set("timestamp", *c.timestamp);
        }
        sale.set("total", 7.5);
        const ReportFigures figures({sale}, {});
        // A date that cannot be read raises no error here; the sale is just not one of today's,
        // and the total must agree with the list.
        EXPECT_EQ(figures._todaySales(kNow).size(), c.today ? 1U : 0U);
        EXPECT_EQ(figures._todayTotal(kNow), c.today ? 7.5 : 0.0);
    }
}

TEST(ReportFiguresTest, WithNoSalesEveryFigureIsEmpty) {
    const ReportFigures figures;
    EXPECT_TRUE(figures._todaySales(kNow).empty());
    EXPECT_EQ(figures._todayTotal(kNow), 0.0);
    EXPECT_TRUE(figures._todayByPay(kNow).empty());
    EXPECT_TRUE(figures._recentSales().empty());
    // With no thresholds given, the defaults are 5 units and 30 days.
    EXPECT_EQ(figures.lowStockThreshold(), 5);
    EXPECT_EQ(figures.expiryWarnDays(), 30);
}

TEST(ReportFiguresTest, TotalsPerPaymentKeepTheOrderOfFirstUse) {
    const ReportFigures figures(
        {
            saleRecord(1, "2025-07-03T18:00:00.000", 99.0, "cartao"),  // yesterday: left out
            saleRecord(2, "2025-07-04T08:00:00.000", 10.0, "mpesa"),
            saleRecord(3, "2025-07-04T08:10:00.000", 2.5, "dinheiro"),
            saleRecord(4, "2025-07-04T08:20:00.000", 5.25, "mpesa"),
            saleRecord(5, "2025-07-04T08:30:00.000", std::nullopt, "mpesa"),
            saleRecord(6, "2025-07-04T08:40:00.000", 1.0, "paypal"),
            saleRecord(7, "2025-07-04T08:50:00.000", 3.0, nullptr),
        },
        {});
    // Sale 5 has no total and sale 7 no payment method, yet both are still listed.
    EXPECT_EQ(receiptNos(figures._todaySales(kNow)),
              (std::vector<QString>{"2", "3", "4", "5", "6", "7"}));
    // 10 + 2.5 + 5.25 + 1 + 3, the missing total counting as zero. These amounts are exact in
    // binary, so the reals can be compared for equality.
    EXPECT_EQ(figures._todayTotal(kNow), 21.75);
    // "mpesa" comes first because sale 2 used it first, and sale 4 adds to that row: 10 + 5.25. A
    // method outside the usual ones keeps its own name, and a missing one is gathered under the
    // empty name.
    EXPECT_EQ(figures._todayByPay(kNow),
              (PaymentTotals{{"mpesa", 15.25}, {"dinheiro", 2.5}, {"paypal", 1.0}, {"", 3.0}}));
}

// A product is expired from the day after its date. On the date itself it still counts as expiring
// soon, even with a window of 0 days.
TEST(ReportFiguresTest, ExpiryWindowsIncludeBothEnds) {
    struct Case {
        qint64 warnDays;
        qint64 expiresIn;  // days from today
        bool expired;
        bool soon;
    };
    // With a window of 30 days, day 0 and day 30 are both inside and day 31 is in neither list;
    // yesterday is expired whatever the window.
    const Case cases[] = {
        {30, -400, true, false}, {30, -1, true, false},  {30, 0, false, true}, {30, 1, false, true},
        {30, 30, false, true},   {30, 31, false, false}, {0, -1, true, false}, {0, 0, false, true},
        {0, 1, false, false},    {7, 7, false, true},    {7, 8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("warn %1 days, expires in %2")
                         .arg(c.warnDays)
                         .arg(c.expiresIn)
                         .toStdString());
        const ReportFigures figures({}, {productRecord("A", Value(1), kToday.addDays(c.expiresIn))},
                                    ReportThresholds{5, c.warnDays});
        EXPECT_EQ(figures._expired(kNow).size(), c.expired ? 1U : 0U);
        EXPECT_EQ(figures._expiringSoon(kNow).size(), c.soon ? 1U : 0U);
    }
}

TEST(ReportFiguresTest, ExpiryListsAreOrderedByDateAndSkipProductsWithoutOne) {
    // An empty text and a null, besides the product built without a date, are three ways of having
    // no expiry; none may appear in either list or stop the others from being listed.
    Record emptyExpiry = productRecord("Vazio", Value(1), std::nullopt);
    emptyExpiry.set("expiry", "");
    Record nullExpiry = productRecord("Nulo", Value(1), std::nullopt);
    nullExpiry.set("expiry", nullptr);
    const ReportFigures figures({}, {
                                        productRecord("Sem", Value(1), std::nullopt),
                                        emptyExpiry,
                                        nullExpiry,
                                        productRecord("B", Value(1), kToday.addDays(-2)),
                                        productRecord("C", Value(1), kToday.addDays(20)),
                                        productRecord("D", Value(1), kToday.addDays(-30)),
                                        productRecord("E", Value(1), kToday),
                                        productRecord("F", Value(1), kToday.addDays(3)),
                                    });
    // The longest expired comes first: D by 30 days, then B by 2.
    EXPECT_EQ(names(figures._expired(kNow)), (std::vector<QString>{"D", "B"}));
    EXPECT_EQ(names(figures._expiringSoon(kNow)), (std::vector<QString>{"E", "F", "C"}));
}

TEST(ReportFiguresTest, AWindowOfMillionsOfDaysHoldsEveryFutureDate) {
    // Five million days from 2025 reach past the year 9999, and today plus the largest qint64 does
    // not fit in a qint64, so the end of the window cannot be found by plain addition.
    for (const qint64 days : {qint64{5'000'000}, std::numeric_limits<qint64>::max()}) {
        const ReportFigures figures({},
                                    {productRecord("Longe", Value(1), QDate(9999, 12, 31)),
                                     productRecord("Antes", Value(1), kToday.addDays(-1))},
                                    ReportThresholds{5, days});
        EXPECT_EQ(names(figures._expiringSoon(kNow)), std::vector<QString>{"Longe"});
        // However wide the window, it opens today, so yesterday's date stays expired and does not
        // move to the other list.
        EXPECT_EQ(names(figures._expired(kNow)), std::vector<QString>{"Antes"});
    }
}

TEST(ReportFiguresTest, LowStockIsAtOrBelowTheThreshold) {
    struct Case {
        qint64 threshold;
        std::optional<Value> stock;
        bool low;
    };
    // The fraction is dropped before comparing: 5.9 counts as 5 and is low at a threshold of 5,
    // and 0.9 counts as 0 and is low at 0. A product with no stock field is low even at a
    // threshold of 0.
    const Case cases[] = {
        {5, Value(5), true},     {5, Value(6), false},    {5, Value(4), true},
        {5, std::nullopt, true}, {5, Value(5.9), true},   {5, Value(6.0), false},
        {0, Value(0), true},     {0, Value(-1), true},    {0, Value(1), false},
        {0, Value(0.9), true},   {0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("threshold %1, stock %2")
                         .arg(c.threshold)
                         .arg(c.stock ? qs(c.stock->toText()) : QStringLiteral("absent"))
                         .toStdString());
        const ReportFigures figures({}, {productRecord("A", c.stock, std::nullopt)},
                                    ReportThresholds{c.threshold, 30});
        EXPECT_EQ(figures._lowStock().size(), c.low ? 1U : 0U);
    }
}

TEST(ReportFiguresTest, LowStockIsOrderedByWholeStock) {
    const ReportFigures figures({},
                                {
                                    productRecord("Três", Value(3), std::nullopt),
                                    productRecord("Dois vírgula nove", Value(2.9), std::nullopt),
                                    productRecord("Sem", std::nullopt, std::nullopt),
                                    productRecord("Muitos", Value(50), std::nullopt),
                                    productRecord("Cinco", Value(5), std::nullopt),
                                });
    // The order follows the whole number, with the missing stock first, then 2.9 as 2, 3 and 5;
    // the 50 is above the default threshold.
    EXPECT_EQ(names(figures._lowStock()),
              (std::vector<QString>{"Sem", "Dois vírgula nove", "Três", "Cinco"}));
    EXPECT_EQ(ReportFigures::wholeStock(*figures._lowStock()[1]), 2);
}

TEST(ReportFiguresTest, RecentSalesAreTheTwentyNewestNewestFirst) {
    // 25 sales over several days, stored out of order; receipt n is sold at minute n.
    std::vector<Record> sales;
    for (const int n : {7,  3, 25, 1,  12, 18, 9, 22, 2,  15, 5,  20, 11,
                        24, 4, 8,  16, 13, 21, 6, 10, 19, 14, 23, 17}) {
        // Receipt n falls at noon n days after 1 June, so receipt 1 is on the 2nd and receipt 25
        // on the 26th. No two share a moment, which leaves just one right order.
        const QDateTime moment = QDateTime(QDate(2025, 6, 1), QTime(12, 0)).addSecs(n * 86'400L);
        sales.push_back(
            saleRecord(n, ss(Utils::timestamp(moment)).c_str(), 1.0, "dinheiro", "u_ana"));
    }
    const ReportFigures figures(std::move(sales), {});
    std::vector<QString> expected;
    // From 25 down to 6 is twenty receipts; the five oldest are dropped.
    for (int n = 25; n >= 6; --n) {
        expected.push_back(QString::number(n));
    }
    EXPECT_EQ(receiptNos(figures._recentSales()), expected);
}

TEST(ReportFiguresTest, RecentSalesPutUndatedSalesAtTheEpoch) {
    // A null date and an unreadable one both count as local midnight on 1 January 1970. Receipt 3
    // is a second later and receipt 2 an hour earlier, so they must stand on either side of those
    // two.
    const ReportFigures figures({saleRecord(1, nullptr), saleRecord(2, "1969-12-31T23:00:00"),
                                 saleRecord(3, "1970-01-01T00:00:01"), saleRecord(4, "ontem")},
                                {});
    const auto recent = figures._recentSales();
    ASSERT_EQ(recent.size(), 4U);
    EXPECT_EQ(reportText(*recent[0], "receiptNo"), "3");
    EXPECT_EQ(reportText(*recent[3], "receiptNo"), "2");
    // Receipts 1 and 4 tie, and either may stand at index 1; both have this moment, so the check
    // does not depend on how the tie falls.
    EXPECT_EQ(ReportFigures::recentMoment(*recent[1]), QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
}

// A sale's total held as text is refused; a product's stock held as text is listed among the
// low ones, first and marked, and hides none of the others.
TEST(ReportFiguresTest, ANumberFieldHoldingTextIsRefusedOrMarked) {
    Record sale = saleRecord(1, "2025-07-04T08:00:00");
    sale.set("total", "dez");
    // The refusal comes while the figures are being built, before a total is asked for, so a bad
    // amount cannot be passed over in a sum.
    EXPECT_THROW(ReportFigures({sale}, {}), std::runtime_error);

    const ReportFigures withBadStock({}, {productRecord("A", Value(1), std::nullopt),
                                          productRecord("B", Value("muito"), std::nullopt),
                                          productRecord("C", Value(50), std::nullopt)});
    const std::vector<const Record*> low = withBadStock._lowStock();
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(ReportFigures::stockText(*low[0]), QStringLiteral("ilegível (muito)"));
    // No number is given, so a caller has to deal with an unreadable stock instead of taking it
    // for zero.
    EXPECT_EQ(ReportFigures::wholeStock(*low[0]), std::nullopt);
    EXPECT_EQ(ReportFigures::stockText(*low[1]), QStringLiteral("1"));
}

TEST(ReportFiguresTest, DaysToExpiryCountCalendarDays) {
    // Days already past come out negative; the time of day in kNow plays no part.
    EXPECT_EQ(ReportFigures::daysToExpiry(productRecord("A", {}, kToday.addDays(-1)), kNow), -1);
    EXPECT_EQ(ReportFigures::daysToExpiry(productRecord("A", {}, kToday), kNow), 0);
    EXPECT_EQ(ReportFigures::daysToExpiry(productRecord("A", {}, kToday.addDays(45)), kNow), 45);
    EXPECT_EQ(ReportFigures::daysToExpiry(productRecord("A", {}, std::nullopt), kNow),
              std::nullopt);
    // Late in the evening it is still the same day.
    EXPECT_EQ(ReportFigures::daysToExpiry(productRecord("A", {}, kToday),
                                          QDateTime(kToday, QTime(23, 59, 59))),
              0);
}

// Loaded from the box, years of sales are read in place and only today's and the recent ones
// are built whole: the figures must be those of the same sales given whole.
class StoredFigures : public ShopFixture {};

TEST_F(StoredFigures, LoadingFromTheBoxGivesTheFiguresOfTheSameSalesGivenWhole) {
    std::vector<Record> sales;
    // The multiples of 7 (7, 14, 21 and 28) are sold today, about an hour before kNow and n
    // seconds apart; the others are sold n days back.
    for (int n = 1; n <= 30; ++n) {
        // Keys out of date order, days before today, a few today, several payment methods.
        // No two share a date, whose order among equals is not fixed.
        const QDateTime moment = kNow.addSecs(n % 7 == 0 ? -3600LL + n : -3600LL * 24 * n);
        // Today's four sales take one of these each: n = 7 gets the missing method, 14 "cartao",
        // 21 "dinheiro" and 28 "mpesa".
        const char* payments[] = {"mpesa", "dinheiro", "cartao", nullptr};
        Record sale =
            saleRecord(n, ss(Utils::timestamp(moment)).c_str(), 10.0 * n, payments[n % 4]);
        // 7919 shares no factor with 100, so the 30 keys all differ and no sale overwrites
        // another, yet they are scattered: 1 gives s_19, 2 gives s_38 and 6 gives s_14.
        box(boxes::kSales)->write("s_" + std::to_string((n * 7919) % 100), sale);
    }
    // A mirrored sale whose cloud timestamp (today) overrides its date text (last year).
    Record mirrored = saleRecord(31, "2024-07-04T10:00:00.000", 99.0, "emola");
    // One minute before kNow, which makes this the newest sale in the box.
    mirrored.set("timestamp", store::DateTime{kNow.addSecs(-60).toMSecsSinceEpoch(), true, false});
    box(boxes::kSales)->write("s_mirrored", mirrored);
    // Not a sale at all: both ways of reading must pass over it, or the counts below would be 33.
    box(boxes::kSales)->write("s_not_a_record", "texto");
    box(boxes::kSales)->write("s_undated", saleRecord(32, nullptr, 5.0));

    // Two routes to the same figures: load reads the box directly, while SalesRepo::list hands
    // over complete records.
    const ReportFigures loaded = ReportFigures::load(shop());
    const ReportFigures given(SalesRepo::list(shop()), {});
    ASSERT_EQ(loaded.saleCount(), given.saleCount());
    // The 30 of the loop, the mirrored one and the undated one.
    EXPECT_EQ(loaded.saleCount(), 32U);
    EXPECT_EQ(receiptNos(loaded._todaySales(kNow)), receiptNos(given._todaySales(kNow)));
    // Four from the loop and the mirrored one, which by its date text alone would belong to last
    // year.
    EXPECT_EQ(loaded._todaySales(kNow).size(), 5U);
    EXPECT_DOUBLE_EQ(loaded._todayTotal(kNow), given._todayTotal(kNow));
    EXPECT_EQ(loaded._todayByPay(kNow), given._todayByPay(kNow));
    EXPECT_EQ(receiptNos(loaded._recentSales()), receiptNos(given._recentSales()));
    // Handed out whole, items and all.
    for (const Record* sale : loaded._recentSales()) {
        // Stops the test when the field is missing, since the next line follows the pointer.
        ASSERT_NE(sale->get("items"), nullptr);
        EXPECT_EQ(sale->get("items")->list().size(), 1U);
    }
}

TEST_F(StoredFigures, AStoredTotalHoldingTextIsRefusedWhenLoading) {
    Record sale = saleRecord(1, "2025-07-04T08:00:00");
    sale.set("total", "dez");
    box(boxes::kSales)->write("s_1", sale);
    // The total is checked during the load itself: nothing is asked of the result, so a check put
    // off until the first sum would not throw here.
    EXPECT_THROW(ReportFigures::load(shop()), std::runtime_error);
}

}  // namespace
}  // namespace velastra::test
