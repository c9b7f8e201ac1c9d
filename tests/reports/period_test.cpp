/*
 * Checks how a chosen period turns into a first and a last day, and what sales, costs, expenses
 * and best sellers come to between those days. Small builders make sale, item and expense records;
 * ReportFigures is built from them, or loaded from the shop's box in the last test, and
 * periodFigures then takes those figures, a period and the expenses. Amounts are mostly compared
 * as whole cents, so that sums of reals such as 0.1 and 0.2 cannot blur a result. The leap
 * February tests share a fixture whose sales sit right at both edges of the month.
 */
#include <gtest/gtest.h>

#include "common/money.h"
#include "expenses/expenses_repo.h"
#include "products/lots.h"
#include "report_records.h"
#include "reports/period_figures.h"
#include "reports/report_period.h"

namespace velastra::test {
namespace {

// Both ends belong to the period: a single day has `first` equal to `last`, and the week of
// Wednesday 2026-12-16 runs from the 14th to the 20th, past `today` itself.
struct PeriodCase {
    const char* label;
    PeriodChoice choice;
    QDate today;
    QDate first;
    QDate last;
};

class PeriodOfTest : public ::testing::TestWithParam<PeriodCase> {};

// The ISO text goes into the failure message, so that a wrong boundary can be read as a date.
TEST_P(PeriodOfTest, GivesTheDaysOfTheChoice) {
    const PeriodCase& c = GetParam();
    const ReportPeriod period = periodOf(c.choice, c.today);
    EXPECT_EQ(period.first, c.first) << period.first.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(period.last, c.last) << period.last.toString(Qt::ISODate).toStdString();
}

// 2026-12-14 is a Monday, 2026-12-20 a Sunday; 2024 is a leap year, 2100 is not.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PeriodOfTest,
    ::testing::Values(
        PeriodCase{"today", PeriodChoice::Today, {2026, 12, 16}, {2026, 12, 16}, {2026, 12, 16}},
        PeriodCase{"yesterdayOverNewYear",
                   PeriodChoice::Yesterday,
                   {2027, 1, 1},
                   {2026, 12, 31},
                   {2026, 12, 31}},
        PeriodCase{
            "weekOnMonday", PeriodChoice::ThisWeek, {2026, 12, 14}, {2026, 12, 14}, {2026, 12, 20}},
        PeriodCase{"weekOnWednesday",
                   PeriodChoice::ThisWeek,
                   {2026, 12, 16},
                   {2026, 12, 14},
                   {2026, 12, 20}},
        PeriodCase{"weekOnSundayBelongsToTheMondayBefore",
                   PeriodChoice::ThisWeek,
                   {2026, 12, 20},
                   {2026, 12, 14},
                   {2026, 12, 20}},
        PeriodCase{"weekAcrossTheYear",
                   PeriodChoice::ThisWeek,
                   {2027, 1, 1},
                   {2026, 12, 28},
                   {2027, 1, 3}},
        PeriodCase{"monthOf31Days",
                   PeriodChoice::ThisMonth,
                   {2026, 12, 16},
                   {2026, 12, 1},
                   {2026, 12, 31}},
        PeriodCase{"monthOf30DaysOnItsLastDay",
                   PeriodChoice::ThisMonth,
                   {2026, 4, 30},
                   {2026, 4, 1},
                   {2026, 4, 30}},
        PeriodCase{
            "leapFebruary", PeriodChoice::ThisMonth, {2024, 2, 29}, {2024, 2, 1}, {2024, 2, 29}},
        PeriodCase{"februaryOfACommonYear",
                   PeriodChoice::ThisMonth,
                   {2100, 2, 10},
                   {2100, 2, 1},
                   {2100, 2, 28}},
        PeriodCase{"lastMonthIsLeapFebruary",
                   PeriodChoice::LastMonth,
                   {2024, 3, 31},
                   {2024, 2, 1},
                   {2024, 2, 29}},
        PeriodCase{"lastMonthAcrossTheYear",
                   PeriodChoice::LastMonth,
                   {2027, 1, 15},
                   {2026, 12, 1},
                   {2026, 12, 31}},
        PeriodCase{"lastMonthFromTheFirst",
                   PeriodChoice::LastMonth,
                   {2026, 5, 1},
                   {2026, 4, 1},
                   {2026, 4, 30}}),
    [](const auto& tested) { return std::string(tested.param.label); });

// When both ends are the same day the text is that date alone, without the " a " that joins two
// different ends.
TEST(PeriodTextTest, NamesOneDayOrBothEnds) {
    EXPECT_EQ(periodText({{2026, 12, 1}, {2026, 12, 31}}),
              QStringLiteral("2026-12-01 a 2026-12-31"));
    EXPECT_EQ(periodText({{2024, 2, 29}, {2024, 2, 29}}), QStringLiteral("2024-02-29"));
}

// Leaves the date, total and items as they were, so a sale that drops out of the figures does so
// because of these marks and not for want of an amount.
Record voided(Record sale) {
    sale.set("voidedAt", "2024-03-01T10:00:00.000");
    sale.set("voidedBy", "u_farm");
    sale.set("voidReason", "Engano");
    return sale;
}

// `items` replaces whatever items saleRecord put in. The total is not worked out from them, so the
// caller must pass one that agrees with the lines.
Record saleWith(qint64 receiptNo, const char* date, double total, const char* payment,
                store::ValueList items) {
    Record sale = saleRecord(receiptNo, date, total, payment);
    sale.set("items", std::move(items));
    return sale;
}

// Stores no "units" field, unlike itemFromLots: the units sold have to be found from `qty`, and
// from the box size when the line is for boxes.
Value item(const char* productId, const char* name, double price, qint64 qty) {
    return Value(Record{{"productId", productId},
                        {"name", name},
                        {"price", price},
                        {"qty", qty},
                        {"lineTotal", price * static_cast<double>(qty)}});
}

// The id is the same for all, so a test that passes several expenses also shows that equal ids are
// not merged: 10.05 and 0.2 both count in February.
Record expense(const char* date, double amount) {
    return Record{{"id", "exp_1"}, {"date", date}, {"description", "Luz"}, {"amount", amount}};
}

// An item sold from lots, as the till stores it: which lots its units came from and what a unit
// of each cost, when known.
Value itemFromLots(const char* name, double lineTotal, qint64 units,
                   const std::vector<LotUnits>& lots) {
    // The unit price is derived from the line, 30.0 for 3 units giving 10.0, so `units` must not
    // be zero.
    Record sold{{"productId", "p_amox"},
                {"name", name},
                {"price", lineTotal / static_cast<double>(units)},
                {"qty", units},
                {"lineTotal", lineTotal},
                {"units", units}};
    // Without lots the field is left out altogether instead of being stored as an empty list; this
    // is how the "sold before lots" case gets its item.
    if (!lots.empty()) {
        sold.set(kLotsField, lotsValue(lots));
    }
    return Value(std::move(sold));
}

// The sales are split in two: items whose cost is known for all their units, which make the
// margin, and the rest, which are reported beside it. For a sale not voided, the two amounts add
// up to its total.
struct MarginCase {
    const char* label;
    std::vector<Value> items;  // of one sale of 2024-02-10
    bool voided;
    qint64 costCents;
    qint64 costedSalesCents;
    qint64 uncostedSalesCents;
    const char* text;
};

TEST(PeriodMargin, CostOfTheGoodsSoldAndGrossMarginFromTheLotsCosts) {
    const QDate expiry(2027, 1, 31);
    // These three units cost 3 x 2.50 = 7.50 and the two dear ones 2 x 4.00 = 8.00, so an item
    // taken from both lots costs 15.50; sold at 50.00 it leaves 34.50, or 69.0%.
    const LotUnits cheap{"L-1", expiry, 3, 2.5};
    const LotUnits dear{"L-2", expiry, 2, 4.0};
    // No cost is not a cost of zero: a single such unit takes the item's whole line out of the
    // margin, including the units whose cost is known.
    const LotUnits unknown{"", expiry, 1, std::nullopt};
    const MarginCase cases[] = {
        {"one lot, cost known",
         {itemFromLots("Amoxicilina", 30.0, 3, {cheap})},
         false,
         750,
         3000,
         0,
         "Custo das vendas: MZN 7.50 • Margem bruta: MZN 22.50 (75.0%)"},
        {"units from two lots",
         {itemFromLots("Amoxicilina", 50.0, 5, {cheap, dear})},
         false,
         1550,
         5000,
         0,
         "Custo das vendas: MZN 15.50 • Margem bruta: MZN 34.50 (69.0%)"},
        {"one unit of the item without a cost: the item stays out",
         {itemFromLots("Amoxicilina", 30.0, 3, {LotUnits{"L-2", expiry, 2, 4.0}, unknown}),
          itemFromLots("Amoxicilina", 10.0, 1, {LotUnits{"L-1", expiry, 1, 2.5}})},
         false,
         250,
         1000,
         3000,
         "Custo das vendas: MZN 2.50 • Margem bruta: MZN 7.50 (75.0%) • Vendas sem custo "
         "conhecido: MZN 30.00 (75.0% do total, fora da margem)"},
        {"sold before lots",
         {itemFromLots("Amoxicilina", 12.0, 2, {})},
         false,
         0,
         0,
         1200,
         "Margem bruta: sem custo conhecido neste período."},
        {"a voided sale counts in nothing",
         {itemFromLots("Amoxicilina", 30.0, 3, {cheap})},
         true,
         0,
         0,
         0,
         "Margem bruta: sem custo conhecido neste período."},
        {"sold at a loss",
         {itemFromLots("Amoxicilina", 6.0, 3, {cheap})},
         false,
         750,
         600,
         0,
         "Custo das vendas: MZN 7.50 • Margem bruta: MZN -1.50 (-25.0%)"},
    };
    for (const MarginCase& c : cases) {
        // Adding up the lines keeps the sale's total in step with its items. In the mixed case it
        // is 30.00 + 10.00 = 40.00, and the 30.00 without a full cost are the 75.0% named in the
        // text.
        double total = 0;
        for (const Value& sold : c.items) {
            total += fieldReal(sold.map(), "lineTotal");
        }
        Record sale = saleWith(1, "2024-02-10T12:00:00.000", total, "dinheiro",
                               store::ValueList(c.items.begin(), c.items.end()));
        // Marked last, once the items and total are in place, so that this case differs from "one
        // lot, cost known" in nothing but the void.
        if (c.voided) {
            sale = voided(std::move(sale));
        }
        const ReportFigures figures({sale}, {});
        const PeriodFigures day = periodFigures(figures, {{2024, 2, 10}, {2024, 2, 10}}, {});
        EXPECT_EQ(day.costCents, c.costCents) << c.label;
        EXPECT_EQ(day.costedSalesCents, c.costedSalesCents) << c.label;
        EXPECT_EQ(day.uncostedSalesCents(), c.uncostedSalesCents) << c.label;
        // The margin may be negative: at a loss it is 600 - 750 = -150 cents, shown as -25.0% of
        // the costed sales.
        EXPECT_EQ(day.marginCents(), c.costedSalesCents - c.costCents) << c.label;
        EXPECT_EQ(marginText(day), QString::fromUtf8(c.text)) << c.label;
    }
}

// The month of a leap February, with sales just outside it on both sides.
class PeriodFiguresTest : public ::testing::Test {
protected:
    // Sales 1 and 2 are a millisecond apart across the start of February, and sales 5 and 6 across
    // its end. The sales that must stay out carry large amounts (1000, 500 and 7000), so counting
    // one by mistake changes the totals plainly.
    void SetUp() override {
        Record benuron = productRecord(QStringLiteral("Benuron"), Value(50), QDate(2027, 1, 1));
        benuron.set("id", "p_ben");
        // Sale 3 is for two boxes, which this size turns into 20 units.
        benuron.set("unitsPerBox", 10);
        std::vector<Record> sales = {
            saleWith(1, "2024-01-31T23:59:59.999", 1000.0, "dinheiro",
                     {item("p_ben", "Benuron", 1000.0, 1)}),
            saleWith(2, "2024-02-01T00:00:00.000", 0.1, "dinheiro",
                     {item("p_asp", "Aspirina", 0.1, 1)}),
            saleWith(3, "2024-02-10T12:00:00.000", 0.2, "mpesa",
                     {item("p_ben", "Benuron (Caixa)", 0.1, 2)}),
            voided(saleWith(4, "2024-02-15T12:00:00.000", 500.0, "cartao",
                            {item("p_ben", "Benuron", 500.0, 1)})),
            saleWith(5, "2024-02-29T23:59:59.999", 30.0, "dinheiro",
                     {item("p_ben", "Benuron", 10.0, 3)}),
            saleWith(6, "2024-03-01T00:00:00.000", 7000.0, "dinheiro",
                     {item("p_ben", "Benuron", 7000.0, 1)}),
        };
        // Aspirina is sold but is not among the products given, so its place in the ranking has to
        // come from the sale's own item.
        figures = ReportFigures(std::move(sales), {benuron});
        // Not in date order, with 99.0 on either side of the month to show a wrong boundary.
        expenses = {
            expense("2024-01-31T23:00:00.000", 99.0), expense("2024-02-29T18:00:00.000", 10.05),
            expense("2024-02-01T08:00:00.000", 0.2), expense("2024-03-01T08:00:00.000", 99.0)};
    }

    ReportFigures figures;
    std::vector<Record> expenses;
};

TEST_F(PeriodFiguresTest, CountsTheDaysOfThePeriodAndNoVoidedSale) {
    const PeriodFigures month =
        periodFigures(figures, periodOf(PeriodChoice::ThisMonth, {2024, 2, 29}), expenses);
    // Sales 2, 3 and 5; the voided sale 4 lies inside the month but is left out.
    EXPECT_EQ(month.saleCount, 3u);
    // 0.1 + 0.2 + 30 in cents, not as reals that would add up to 30.299999999999997.
    EXPECT_EQ(month.salesCents, 3030);
    EXPECT_EQ(month.expensesCents, 1025);
    // 30.30 of sales less 10.25 of expenses.
    EXPECT_EQ(month.netCents(), 2005);
    // There is no row for "cartao": its one sale in the month is the voided one, and a method with
    // nothing counted is not listed at zero.
    ASSERT_EQ(month.byPay.size(), 2u);
    EXPECT_EQ(month.byPay[0].first, QStringLiteral("dinheiro"));
    EXPECT_EQ(money::toCents(month.byPay[0].second), 3010);
    EXPECT_EQ(month.byPay[1].first, QStringLiteral("mpesa"));
    EXPECT_EQ(money::toCents(month.byPay[1].second), 20);

    // One entry for each day of the period, days without sales included, so the index is the day
    // of the month less one.
    ASSERT_EQ(month.centsByDay.size(), 29u);
    EXPECT_EQ(month.centsByDay[0], 10);
    EXPECT_EQ(month.centsByDay[9], 20);
    EXPECT_EQ(month.centsByDay[14], 0);  // the voided sale's day
    EXPECT_EQ(month.centsByDay[28], 3000);
}

TEST_F(PeriodFiguresTest, RanksProductsByUnitsCountingBoxesInUnits) {
    const PeriodFigures month =
        periodFigures(figures, periodOf(PeriodChoice::ThisMonth, {2024, 2, 29}), expenses);
    // The box line and the unit line of p_ben meet in one row, under the name without "(Caixa)".
    ASSERT_EQ(month.topProducts.size(), 2u);
    EXPECT_EQ(month.topProducts[0].name, QStringLiteral("Benuron"));
    EXPECT_EQ(month.topProducts[0].units, 2 * 10 + 3);
    EXPECT_EQ(month.topProducts[0].cents, 20 + 3000);
    EXPECT_EQ(month.topProducts[1].name, QStringLiteral("Aspirina"));
    EXPECT_EQ(month.topProducts[1].units, 1);
}

TEST_F(PeriodFiguresTest, KeepsTwentyBestSellers) {
    store::ValueList items;
    // Quantities rise with i, so the items are stored in the reverse of the ranking expected; they
    // add up to the sale's total of 325.
    for (int i = 1; i <= 25; ++i) {
        const std::string id = "p_" + std::to_string(i);
        items.push_back(Value(Record{{"productId", id},
                                     {"name", "Produto " + std::to_string(i)},
                                     {"price", 1.0},
                                     {"qty", i},
                                     {"lineTotal", static_cast<double>(i)}}));
    }
    const ReportFigures many({saleWith(1, "2024-02-10T12:00:00.000", 325.0, "dinheiro", items)},
                             {});
    const PeriodFigures day = periodFigures(many, {{2024, 2, 10}, {2024, 2, 10}}, {});
    ASSERT_EQ(day.topProducts.size(), kTopProducts);
    EXPECT_EQ(day.topProducts.front().units, 25);
    // With 25 products selling 1 to 25 units, the twenty best are 25 down to 6.
    EXPECT_EQ(day.topProducts.back().units, 6);
}

TEST_F(PeriodFiguresTest, TodayLeavesTheVoidedSaleOutToo) {
    // This is the day of sale 4, six hours after it was sold; it is that day's one sale, so
    // today's figures must come out empty.
    const QDateTime noon(QDate(2024, 2, 15), QTime(18, 0));
    EXPECT_TRUE(figures._todaySales(noon).empty());
    EXPECT_EQ(figures._todayTotal(noon), 0.0);
    EXPECT_TRUE(figures._todayByPay(noon).empty());
    // It stays among the recent sales, which show it as voided.
    const auto recent = figures._recentSales();
    EXPECT_TRUE(std::any_of(recent.begin(), recent.end(), [](const Record* sale) {
        return reportText(*sale, "receiptNo") == QStringLiteral("4");
    }));
}

class StoredPeriodFiguresTest : public ShopFixture {};

// The same figures from sales read in place from the box, as the screen loads them.
TEST_F(StoredPeriodFiguresTest, ReadVoidedSalesFromTheBox) {
    const auto sales = box(boxes::kSales);
    // The three sales fall in one week, but just the last is on the fixture's current day, which
    // separates the week's total from today's.
    sales->write("s_1", saleRecord(1, "2025-07-01T10:00:00.000", 12.5));
    sales->write("s_2", voided(saleRecord(2, "2025-07-02T10:00:00.000", 40.0)));
    sales->write("s_3", saleRecord(3, "2025-07-04T09:00:00.000", 7.5, "cartao"));
    ExpensesRepo::create(shop(), QStringLiteral("Água"), QStringLiteral("u_ana"), 5.25);
    const ReportFigures loaded = ReportFigures::load(shop());
    const PeriodFigures week = periodFigures(loaded, periodOf(PeriodChoice::ThisWeek, now.date()),
                                             ExpensesRepo::list(shop()));
    // Monday to Sunday around Friday 4 July 2025; the week starts in the month before.
    EXPECT_EQ(week.period, (ReportPeriod{{2025, 6, 30}, {2025, 7, 6}}));
    EXPECT_EQ(week.saleCount, 2u);
    // 12.50 + 7.50; the voided 40.00 is left out after loading as well.
    EXPECT_EQ(week.salesCents, 2000);
    EXPECT_EQ(week.expensesCents, 525);
    EXPECT_EQ(week.topProducts.at(0).units, 4);
    EXPECT_EQ(loaded._todayTotal(now), 7.5);
}

}  // namespace
}  // namespace velastra::test
