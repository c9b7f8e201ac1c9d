/*
 * Checks the arithmetic that spreads stock movements over a product's lots, and how lots are read
 * from and written to a product record. takeFirstExpired only plans: it returns the parts a sale
 * would draw. takeLotUnits and giveLotUnits then apply such parts to a vector of lots in place, so
 * the same parts can undo a sale. The dates are fixed against kToday, which decides which lots
 * count as expired.
 */
#include "products/lots.h"

#include <gtest/gtest.h>

namespace velastra {
namespace {

const QDate kToday(2026, 12, 17);

Lot lot(const char* code, int year, int month, qint64 units, std::optional<double> cost = {}) {
    return Lot{QString::fromUtf8(code), QDate(year, month, 1), units, cost};
}

// A part repeats the lot's code, expiry and cost and replaces only the units, which is what lets
// an emptied lot be rebuilt from it.
LotUnits part(const Lot& from, qint64 units) {
    return LotUnits{from.code, from.expiry, units, from.unitCost};
}

// Three deliveries in the order they arrived, not the order they expire.
const Lot kMarch = lot("L-MAR", 2027, 3, 10, 4.0);
const Lot kJanuary = lot("L-JAN", 2027, 1, 5, 3.5);
const Lot kJune = lot("L-JUN", 2027, 6, 20);
const Lot kExpired = lot("L-OLD", 2026, 11, 4, 3.0);

TEST(Lots, ASaleTakesTheLotsThatExpireFirstAndSpansTwoWhenOneRunsOut) {
    const std::vector<Lot> lots = {kMarch, kJanuary, kJune};
    EXPECT_EQ(takeFirstExpired(lots, 3, kToday, false), (std::vector{part(kJanuary, 3)}));
    EXPECT_EQ(takeFirstExpired(lots, 8, kToday, false),
              (std::vector{part(kJanuary, 5), part(kMarch, 3)}));
    // 35 is the exact sum 5 + 10 + 20, so each lot is drained without going below zero.
    EXPECT_EQ(takeFirstExpired(lots, 35, kToday, false),
              (std::vector{part(kJanuary, 5), part(kMarch, 10), part(kJune, 20)}));
}

TEST(Lots, ExpiredUnitsAreTakenOnlyWhenAllowedAndAfterTheGoodOnes) {
    const std::vector<Lot> lots = {kExpired, kMarch};
    // March holds 10, so its part of 12 is 2 more than it has, while the 4 expired units stay
    // untouched.
    EXPECT_EQ(takeFirstExpired(lots, 12, kToday, false), (std::vector{part(kMarch, 12)}))
        << "beyond the good units the stock goes below zero on the last lot, never the expired";
    // With expired units allowed, March gives its 10 and the expired lot only the remaining 2 of
    // its 4.
    EXPECT_EQ(takeFirstExpired(lots, 12, kToday, true),
              (std::vector{part(kMarch, 10), part(kExpired, 2)}));
    EXPECT_EQ(lotSoldFirst(lots, kToday), kMarch);
    EXPECT_EQ(lotSoldFirst({kExpired}, kToday), kExpired) << "only expired units: the guard asks";
}

TEST(Lots, AVoidPutsTheUnitsBackIntoTheLotsTheyCameFrom) {
    std::vector<Lot> lots = {kMarch, kJanuary, kJune};
    const std::vector<LotUnits> sold = takeFirstExpired(lots, 8, kToday, false);
    // Takes 5 from January, which reaches zero and leaves the list, and 3 from March, which drops
    // from 10 to 7.
    takeLotUnits(lots, sold);
    EXPECT_EQ(lots, (std::vector{lot("L-MAR", 2027, 3, 7, 4.0), kJune})) << "January emptied";
    EXPECT_EQ(earliestExpiry(lots), QDate(2027, 3, 1));

    giveLotUnits(lots, sold);
    // March is topped up where it stands, but January had gone and is added again at the end, so
    // the order differs from the start.
    EXPECT_EQ(lots, (std::vector{kMarch, kJune, kJanuary}));
    EXPECT_EQ(earliestExpiry(lots), QDate(2027, 1, 1));
}

TEST(Lots, AProductStoredWithoutLotsHasOneUnnamedLotWithItsStockAndExpiry) {
    const Record product{{"id", "p_1"}, {"stock", 42}, {"expiry", "2027-05-31"}};
    const std::vector<Lot> lots = lotsOf(product);
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_EQ(lots[0], (Lot{QString(), QDate(2027, 5, 31), 42, std::nullopt}));

    // Stored and read back as they are.
    Record withLots = product;
    withLots.set(kLotsField, lotsValue({kMarch, kJune}));
    EXPECT_EQ(lotsOf(withLots), (std::vector{kMarch, kJune}));
}

// Numbered lots go once emptied; the unnamed lot stays with its first expiry, and a part of
// it names it whatever expiry it carries: so tills that apply the same movements in another
// order hold the same lots.
TEST(Lots, AnEmptiedLotGoesButTheUnnamedOneStaysWithItsExpiry) {
    const Lot unnamed{QString(), QDate(2026, 12, 31), 2, std::nullopt};
    std::vector<Lot> lots = {kJanuary, unnamed, kMarch};
    takeLotUnits(lots, {part(kJanuary, 5), part(kMarch, 10), part(unnamed, 2)});
    EXPECT_EQ(lots, (std::vector<Lot>{{QString(), QDate(2026, 12, 31), 0, std::nullopt}}));
    EXPECT_EQ(earliestExpiry(lots), std::nullopt) << "no lot holds units";

    // The part says 2030, yet its 3 units join the empty unnamed lot, which keeps 2026-12-31.
    giveLotUnits(lots, {LotUnits{QString(), QDate(2030, 1, 1), 3, std::nullopt}});
    EXPECT_EQ(lots, (std::vector<Lot>{{QString(), QDate(2026, 12, 31), 3, std::nullopt}}));

    Record product{{"expiry", "2027-01-01"}};
    // The unnamed lot expires earlier but holds nothing, so the product's expiry comes from March.
    setProductLots(product, {kMarch, {QString(), QDate(2026, 12, 31), 0, std::nullopt}});
    EXPECT_EQ(fieldText(product, "expiry"), "2027-03-01");
    setProductLots(product, {{QString(), QDate(2026, 12, 31), 0, std::nullopt}});
    EXPECT_EQ(fieldText(product, "expiry"), "2026-12-31") << "nothing held: the unnamed lot's";
}

}  // namespace
}  // namespace velastra
