/*
 * Checks taking units out of stock for a reason other than a sale: what is stored, what is refused
 * and which lots the units come from. The fixture creates one product with 12 units, which already
 * logs one movement. A successful write-off therefore leaves two movements, and a refused one must
 * leave one. Results are read from the stored product and from the movement log, not from anything
 * the call returns.
 */
#include "products/write_off.h"

#include "common/repo_error.h"
#include "products/lots.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "repo_fixture.h"

namespace velastra::test {
namespace {

class WriteOffTest : public RepoFixture {
protected:
    void SetUp() override {
        // The base must run first: it opens the boxes that the product is written to and sets the
        // clock.
        RepoFixture::SetUp();
        // The expiry lies before the fixture's date of 4 July 2025, so these 12 units are expired
        // from the start. The lot test below depends on that.
        id = ProductsRepo::create(shop(), QStringLiteral("Benuron"), 12, QDate(2025, 6, 1), 25.0,
                                  0.0, 0, QStringLiteral("u_admin"));
    }

    qint64 stock() const { return fieldWhole(stored(boxes::kProducts, id), "stock", -1); }

    QString id;
};

struct Taken {
    qint64 units;
    const char* reason;
    qint64 stockAfter;
};

class WriteOffTakenTest : public WriteOffTest, public ::testing::WithParamInterface<Taken> {};

TEST_P(WriteOffTakenTest, TakesTheUnitsOutAndLogsThemWithTheReason) {
    const Taken& taken = GetParam();
    // A minute later, so that the write-off is the newest movement. With equal dates the order
    // would fall to the keys, whose suffixes are random, and `front()` could be the creation.
    now = now.addSecs(60);
    writeOffStock(shop(), id, taken.units, QString::fromUtf8(taken.reason),
                  QStringLiteral("u_farm"));
    reopen();
    EXPECT_EQ(stock(), taken.stockAfter);
    const std::vector<Record> movements = StockLogRepo::list(shop());
    ASSERT_EQ(movements.size(), 2u);
    const Record& newest = movements.front();
    EXPECT_EQ(fieldText(newest, "productId"), id);
    EXPECT_EQ(fieldText(newest, "productName"), QStringLiteral("Benuron"));
    // The caller gives the units as a positive number; the log holds them negative, so 3 units are
    // stored as -3.
    EXPECT_EQ(fieldWhole(newest, "quantityChange"), -taken.units);
    EXPECT_EQ(fieldText(newest, "reason"), QString::fromUtf8(taken.reason));
    EXPECT_EQ(fieldText(newest, "userId"), QStringLiteral("u_farm"));
}

// From 12 units: 12 - 3 = 9, 12 - 1 = 11, and 12 - 12 = 0, the largest amount that is still
// accepted.
INSTANTIATE_TEST_SUITE_P(Reasons, WriteOffTakenTest,
                         ::testing::Values(Taken{3, "Expirado", 9}, Taken{1, "Danificado", 11},
                                           Taken{12, "Ajuste de inventário", 0}));

TEST_F(WriteOffTest, RefusesMoreThanTheStockAndStoresNothing) {
    try {
        // One unit over the limit. The 12 units are also all expired, so the sentence expected
        // below shows that the limit of the stock is reported ahead of that of the expired units.
        writeOffStock(shop(), id, 13, QStringLiteral("Expirado"), QStringLiteral("u_farm"));
        FAIL() << "13 units were taken out of 12";
    } catch (const RepoError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("Quantidade superior ao stock (12)."));
    }
    EXPECT_EQ(stock(), 12);
    EXPECT_EQ(StockLogRepo::list(shop()).size(), 1u);
}

TEST_F(WriteOffTest, RefusesAMissingProduct) {
    try {
        writeOffStock(shop(), QStringLiteral("p_none"), 1, QStringLiteral("Danificado"),
                      QStringLiteral("u_farm"));
        FAIL() << "a missing product was written off";
    } catch (const RepoError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("Produto não encontrado."));
    }
    // The one movement left is the creation of the fixture's product; nothing is logged for an
    // unknown id.
    EXPECT_EQ(StockLogRepo::list(shop()).size(), 1u);
}

// "Expirado" takes what has expired from its own lots, earliest first, and leaves the good
// units on the shelf; another reason takes the units first expired first out, as a sale.
TEST_F(WriteOffTest, ExpiredUnitsComeOutOfTheExpiredLots) {
    const QDate today = now.date();
    const auto receive = [&](const char* lot, const QDate& expiry, qint64 units) {
        Delivery delivery;
        delivery.lot = QString::fromUtf8(lot);
        delivery.expiry = expiry;
        ProductsRepo::adjustStock(shop(), id, units, QStringLiteral("Compra"),
                                  QStringLiteral("u_admin"), delivery);
    };
    // Counted from 4 July, L-A expired on 4 June and L-B on 2 July, while L-C is good until
    // October. The unnamed lot, of 1 June, is the earliest.
    receive("L-A", today.addDays(-30), 3);
    receive("L-B", today.addDays(-2), 4);
    receive("L-C", today.addDays(100), 10);
    // The stock created with the product expired long ago: the unnamed lot, 12 units.
    const auto units = [&](const char* lot) {
        for (const Lot& held : lotsOf(stored(boxes::kProducts, id))) {
            if (held.code == QString::fromUtf8(lot)) {
                return held.units;
            }
        }
        // A lot that is no longer listed counts as 0 units, so the checks hold whether an emptied
        // lot is kept or dropped.
        return qint64{0};
    };
    try {
        // The stock is 29, so 20 would fit, but only 12 + 3 + 4 = 19 units have expired.
        writeOffStock(shop(), id, 20, QStringLiteral("Expirado"), QStringLiteral("u_farm"));
        FAIL() << "more than the expired units were taken";
    } catch (const RepoError& error) {
        EXPECT_EQ(error.sentence(),
                  QStringLiteral("Quantidade superior às unidades expiradas (19)."));
    }
    // The unnamed lot gives its 12 units and L-A the other 2, which leaves 1 of its 3.
    writeOffStock(shop(), id, 14, QStringLiteral("Expirado"), QStringLiteral("u_farm"));
    EXPECT_EQ(units(""), 0);
    EXPECT_EQ(units("L-A"), 1) << "the unnamed lot expired first, then L-A";
    EXPECT_EQ(units("L-B"), 4);
    EXPECT_EQ(units("L-C"), 10);
    // L-A and L-B still hold 5 expired units, yet the 3 come from L-C, 10 - 3 = 7: the good lot
    // that expires first goes first.
    writeOffStock(shop(), id, 3, QStringLiteral("Danificado"), QStringLiteral("u_farm"));
    EXPECT_EQ(units("L-C"), 7) << "a damaged box is taken from the good units first";
    EXPECT_EQ(stock(), 12 + 17 - 14 - 3);
}

TEST(WriteOffReasons, AreTheThreeOfferedInOrder) {
    EXPECT_STREQ(kWriteOffReasons[0], "Expirado");
    EXPECT_STREQ(kWriteOffReasons[1], "Danificado");
    EXPECT_STREQ(kWriteOffReasons[2], "Ajuste de inventário");
}

}  // namespace
}  // namespace velastra::test
