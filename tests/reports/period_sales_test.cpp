#include <gtest/gtest.h>

#include <vector>

#include "common/labels.h"
#include "common/voided_sale.h"
#include "report_records.h"
#include "reports/period_sales.h"

namespace velastra::test {
namespace {

// A year of a busy counter, 2025: 40 sales a day from 08:00, ten minutes apart. Nine in ten
// are the shop's own, numbered 1, 2, ...; the tenth of each ten comes from the linked till "A",
// numbered on its own (so "123" and "A-123" both exist, on different days); one in 97 is
// voided; and one sale, on 2025-06-01, carries a number an older program stored as text.
constexpr int kDays = 365;
constexpr int kPerDay = 40;

std::vector<Record> yearOfSales() {
    std::vector<Record> sales;
    sales.reserve(kDays * kPerDay + 1);
    qint64 own = 0;
    qint64 linked = 0;
    for (int day = 0; day < kDays; ++day) {
        const QDate date = QDate(2025, 1, 1).addDays(day);
        for (int k = 0; k < kPerDay; ++k) {
            const QString moment =
                Utils::dateYmd(date) + QStringLiteral("T%1:%2:00.000")
                                           .arg(8 + k / 6, 2, 10, QLatin1Char('0'))
                                           .arg((k % 6) * 10, 2, 10, QLatin1Char('0'));
            const bool fromTill = k % 10 == 9;
            const QByteArray text = moment.toUtf8();
            Record sale = saleRecord(fromTill ? ++linked : ++own, text.constData());
            sale.set("id", "s_" + std::to_string(sales.size()));
            if (fromTill) {
                sale.set("till", "A");
            }
            if (sales.size() % 97 == 0) {
                sale.set(voidfield::kVoidedAt, text.constData());
            }
            sales.push_back(std::move(sale));
            if (day == 151 && k == 20) {
                Record older = saleRecord(0, "2025-06-01T11:25:00.000");
                older.set("receiptNo", "X9");
                older.set("id", "s_older");
                sales.push_back(std::move(older));
            }
        }
    }
    return sales;
}

const ReportFigures& yearFigures() {
    static const ReportFigures figures(yearOfSales(), {});
    return figures;
}

struct ListCase {
    const char* label;
    QDate first;
    QDate last;
    const char* search;
    std::size_t found;
    const char* newest;  // receipt of the first row; "" when none is found
    const char* oldest;  // of the last row
};

class PeriodSalesTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(PeriodSalesTest, ListsThePeriodNewestFirst) {
    const ListCase& c = GetParam();
    const ReportFigures& figures = yearFigures();
    const std::vector<std::size_t> positions =
        periodSales(figures, {c.first, c.last}, QString::fromUtf8(c.search));
    ASSERT_EQ(positions.size(), c.found);
    if (positions.empty()) {
        return;
    }
    EXPECT_EQ(receiptLabel(figures.readSale(positions.front())), QString::fromUtf8(c.newest));
    EXPECT_EQ(receiptLabel(figures.readSale(positions.back())), QString::fromUtf8(c.oldest));
    for (std::size_t i = 1; i < positions.size(); ++i) {
        ASSERT_GT(positions[i - 1], positions[i]) << "row " << i;
        ASSERT_GE(figures.dayAt(positions[i - 1]), figures.dayAt(positions[i])) << "row " << i;
        ASSERT_GE(figures.dayAt(positions[i]), dayNumber(c.first)) << "row " << i;
        ASSERT_LE(figures.dayAt(positions[i - 1]), dayNumber(c.last)) << "row " << i;
    }
}

const QDate kNewYear{2025, 1, 1};
const QDate kYearEnd{2025, 12, 31};

// Own numbers: 36 a day, so 123 is sold on 2025-01-04 and 13105 opens 2025-12-31. The till's:
// 4 a day, so A-123 is sold on 2025-01-31 and A-1460 is the year's last sale.
INSTANTIATE_TEST_SUITE_P(
    AYear, PeriodSalesTest,
    ::testing::Values(
        ListCase{"wholeYear", kNewYear, kYearEnd, "", 14601, "A-1460", "1"},
        ListCase{"lastDay", kYearEnd, kYearEnd, "", 40, "A-1460", "13105"},
        ListCase{"january", kNewYear, {2025, 1, 31}, "", 1240, "A-124", "1"},
        ListCase{"daysWithoutSales", {2026, 1, 1}, {2026, 12, 31}, "", 0, "", ""},
        ListCase{"blankSearchIsNoSearch", kYearEnd, kYearEnd, "   ", 40, "A-1460", "13105"},
        ListCase{"numberAtEveryTill", kNewYear, kYearEnd, "123", 2, "A-123", "123"},
        ListCase{"numberWithTheTill", kNewYear, kYearEnd, "A-123", 1, "A-123", "A-123"},
        ListCase{"tillInAnyCase", kNewYear, kYearEnd, "a-123", 1, "A-123", "A-123"},
        ListCase{"spacesAround", kNewYear, kYearEnd, "  123 ", 2, "A-123", "123"},
        ListCase{"hashMark", kNewYear, kYearEnd, "#123", 2, "A-123", "123"},
        ListCase{"numberMark", kNewYear, kYearEnd, "Nº 123", 2, "A-123", "123"},
        ListCase{"onlyWithinThePeriod", kNewYear, {2025, 1, 10}, "123", 1, "123", "123"},
        ListCase{"tillOutsideThePeriod", kNewYear, {2025, 1, 10}, "A-123", 0, "", ""},
        ListCase{"twoDigits", kNewYear, kYearEnd, "A-10", 1, "A-10", "A-10"},
        ListCase{"unknownTill", kNewYear, kYearEnd, "B-123", 0, "", ""},
        ListCase{"notANumber", kNewYear, kYearEnd, "12a", 0, "", ""},
        ListCase{"negative", kNewYear, kYearEnd, "-5", 0, "", ""},
        ListCase{"beyondTheLast", kNewYear, kYearEnd, "99999", 0, "", ""},
        ListCase{"noPartialNumbers", kNewYear, kYearEnd, "12", 2, "A-12", "12"},
        ListCase{"numberStoredAsText", kNewYear, kYearEnd, "x9", 1, "X9", "X9"}),
    [](const ::testing::TestParamInfo<ListCase>& row) { return std::string(row.param.label); });

TEST(PeriodSalesVoided, AreListed) {
    const ReportFigures& figures = yearFigures();
    // The year's first sale, own number 1, is voided; A-1 is sold the same morning.
    const std::vector<std::size_t> found = periodSales(figures, {kNewYear, kNewYear}, "1");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(figures.voidedAt(found.back()));
    EXPECT_TRUE(isVoided(figures.readSale(found.back())));
}

}  // namespace
}  // namespace velastra::test
