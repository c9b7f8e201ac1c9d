#include <QDate>

#include <map>
#include <utility>

#include "common/box_names.h"
#include "products/lots.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "products/write_off.h"
#include "shop_fixture.h"
#include "till/cart.h"
#include "till/sale_completion.h"
#include "till/sale_lines.h"
#include "till/sale_void.h"
#include "till/sales_repo.h"

namespace velastra::test {
namespace {

Delivery delivered(const char* lot, const QDate& expiry, std::optional<double> cost,
                   const char* supplier = "") {
    Delivery made;
    made.lot = QString::fromUtf8(lot);
    made.expiry = expiry;
    made.unitCost = cost;
    made.supplier = QString::fromUtf8(supplier);
    return made;
}

LotUnits part(const char* lot, const QDate& expiry, qint64 units, std::optional<double> cost) {
    return LotUnits{QString::fromUtf8(lot), expiry, units, cost};
}

// Sales at the till of a product received in three deliveries, over real boxes.
class LotSalesTest : public ShopFixture {
protected:
    void SetUp() override {
        ShopFixture::SetUp();
        putUser(QStringLiteral("u_ana"), QStringLiteral("Ana Tembe"));
        amoxi = ProductsRepo::create(shop(), QStringLiteral("Amoxicilina 500 mg"), 0, kMarch, 10.0,
                                     90.0, 10, QStringLiteral("u_admin"));
        // Received in another order than they expire.
        receive(10, delivered("L-MAR", kMarch, 4.0, "Medimoc"));
        receive(5, delivered("L-JAN", kJanuary, 3.5, "Medimoc"));
        receive(20, delivered("L-JUN", kJune, std::nullopt, "Maputo Pharma"));
    }

    void receive(qint64 units, const Delivery& delivery) {
        ProductsRepo::adjustStock(shop(), amoxi, units, QStringLiteral("Compra"),
                                  QStringLiteral("u_admin"), delivery);
    }

    Record product() { return ProductsRepo::get(shop(), amoxi).value(); }

    // The one movement logged with `reason`: movements of one millisecond list in any order.
    Record onlyMovement(const char* reason) {
        std::vector<Record> found;
        for (const Record& movement : StockLogRepo::list(shop())) {
            if (fieldText(movement, "reason") == QLatin1String(reason)) {
                found.push_back(movement);
            }
        }
        EXPECT_EQ(found.size(), 1u) << reason;
        return found.empty() ? Record() : found.front();
    }

    // Sells `units` single units and `boxes` boxes of the product at the till.
    Record sell(qint64 units, qint64 boxes) {
        Cart cart;
        cart.setProducts(ProductsRepo::list(shop()));
        for (qint64 i = 0; i < boxes; ++i) {
            EXPECT_EQ(cart.addToCart(*cart.product(amoxi), true), std::nullopt);
        }
        for (qint64 i = 0; i < units; ++i) {
            EXPECT_EQ(cart.addToCart(*cart.product(amoxi), false), std::nullopt);
        }
        cart.choosePayment(QStringLiteral("mpesa"));
        // The sale stored is the one printed: sales of one millisecond list in any order.
        Record printed;
        SaleCompletion completion(
            shop(), cart,
            [&printed](const Record& sale) {
                printed = sale;
                return QString();
            },
            [] { return QStringLiteral("u_ana"); });
        EXPECT_TRUE(completion.finishSale().completed);
        return printed;
    }

    // Each lot's units as the movements of the product add them up.
    std::map<std::pair<QString, QDate>, qint64> lotsByMovements() {
        std::map<std::pair<QString, QDate>, qint64> sums;
        for (const Record& movement : StockLogRepo::list(shop())) {
            for (const LotUnits& moved : lotPartsOf(movement.get(kLotsField))) {
                sums[{moved.code, moved.expiry.value_or(QDate())}] += moved.units;
            }
        }
        std::erase_if(sums, [](const auto& entry) { return entry.second == 0; });
        return sums;
    }

    std::map<std::pair<QString, QDate>, qint64> lotsHeld() {
        std::map<std::pair<QString, QDate>, qint64> held;
        for (const Lot& lot : lotsOf(product())) {
            if (lot.units != 0) {
                held[{lot.code, lot.expiry.value_or(QDate())}] = lot.units;
            }
        }
        return held;
    }

    const QDate kJanuary{2027, 1, 31};
    const QDate kMarch{2027, 3, 31};
    const QDate kJune{2027, 6, 30};
    QString amoxi;
};

TEST_F(LotSalesTest, ASaleTakesTheLotsThatExpireFirstAndAVoidGivesThemBack) {
    EXPECT_EQ(fieldText(product(), "expiry"), "2027-01-31") << "the earliest lot's";

    // A box and two units: twelve units, all of January's five and seven of March's.
    const Record sale = sell(2, 1);
    EXPECT_EQ(fieldWhole(product(), "stock"), 35 - 12);
    // The unnamed lot, empty since the product was made, stays with the product's first expiry.
    EXPECT_EQ(lotsOf(product()), (std::vector<Lot>{{"", kMarch, 0, std::nullopt},
                                                   {"L-MAR", kMarch, 3, 4.0},
                                                   {"L-JUN", kJune, 20, std::nullopt}}));
    EXPECT_EQ(fieldText(product(), "expiry"), "2027-03-31") << "January's lot is sold out";

    // Each item says which lots its own units came from, the box line first as in the cart.
    const store::ValueList& items = sale.get("items")->list();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(itemLots(items[0].map()),
              (std::vector{part("L-JAN", kJanuary, 5, 3.5), part("L-MAR", kMarch, 5, 4.0)}));
    EXPECT_EQ(itemLots(items[1].map()), (std::vector{part("L-MAR", kMarch, 2, 4.0)}));
    // And the one movement of the sale, signed as its change.
    const Record movement = onlyMovement("Venda");
    EXPECT_EQ(fieldWhole(movement, "quantityChange"), -12);
    EXPECT_EQ(lotPartsOf(movement.get(kLotsField)),
              (std::vector{part("L-JAN", kJanuary, -5, 3.5), part("L-MAR", kMarch, -7, 4.0)}));
    EXPECT_EQ(lotsByMovements(), lotsHeld());

    // The void puts the units back into the lots they came from, January's made again.
    voidSale(shop(), fieldText(sale, "id"), QStringLiteral("Engano"), QStringLiteral("u_admin"));
    EXPECT_EQ(fieldWhole(product(), "stock"), 35);
    EXPECT_EQ(lotsHeld(),
              (std::map<std::pair<QString, QDate>, qint64>{
                  {{"L-JAN", kJanuary}, 5}, {{"L-JUN", kJune}, 20}, {{"L-MAR", kMarch}, 10}}));
    EXPECT_EQ(fieldText(product(), "expiry"), "2027-01-31");
    EXPECT_EQ(lotsByMovements(), lotsHeld());
}

TEST_F(LotSalesTest, EveryLotStaysTheSumOfItsMovements) {
    const QDate past(2020, 5, 31);
    receive(4, delivered("L-OLD", past, 2.0));
    receive(6, delivered("L-MAR", kMarch, 5.0));  // more of a lot held: its cost averages
    const Record first = sell(3, 1);
    writeOffStock(shop(), amoxi, 4, QString::fromUtf8(kExpiredReason), QStringLiteral("u_admin"));
    writeOffStock(shop(), amoxi, 2, QStringLiteral("Danificado"), QStringLiteral("u_admin"));
    const Record second = sell(0, 2);
    voidSale(shop(), fieldText(first, "id"), QStringLiteral("Engano"), QStringLiteral("u_admin"));
    ProductsRepo::adjustStock(shop(), amoxi, 7, QStringLiteral("Compra"),
                              QStringLiteral("u_admin"));
    sell(9, 0);
    voidSale(shop(), fieldText(second, "id"), QStringLiteral("Engano"), QStringLiteral("u_admin"));

    qint64 stock = 0;
    for (const Record& movement : StockLogRepo::list(shop())) {
        stock += fieldWhole(movement, "quantityChange");
    }
    EXPECT_EQ(fieldWhole(product(), "stock"), stock);
    EXPECT_EQ(lotsByMovements(), lotsHeld());
    qint64 inLots = 0;
    for (const Lot& lot : lotsOf(product())) {
        inLots += lot.units;
    }
    EXPECT_EQ(inLots, stock);
    EXPECT_FALSE(lotsHeld().contains({"L-OLD", past})) << "the expired lot was written off";
    const std::vector<Lot> lots = lotsOf(product());
    const auto march =
        std::find_if(lots.begin(), lots.end(), [](const Lot& lot) { return lot.code == "L-MAR"; });
    ASSERT_NE(march, lots.end());
    EXPECT_NEAR(*march->unitCost, (10 * 4.0 + 6 * 5.0) / 16, 1e-9);
}

// A shop from before lots: its products read as one lot each, stock and expiry unchanged, and
// stay stored as they were until a delivery names a lot.
TEST_F(LotSalesTest, AnExistingShopStartsWithOneLotPerProduct) {
    const Record old{{"id", "p_old"},
                     {"name", "Paracetamol"},
                     {"stock", Value(qint64{40})},
                     {"expiry", "2026-11-30"},
                     {"priceUnit", 2.5},
                     {"priceBox", 0.0},
                     {"unitsPerBox", Value(qint64{0})},
                     {"createdAt", "2024-01-01T08:00:00.000"},
                     {"updatedAt", "2024-01-01T08:00:00.000"}};
    box(boxes::kProducts)->write("p_old", Value(old));
    EXPECT_EQ(lotsOf(old), (std::vector<Lot>{{"", QDate(2026, 11, 30), 40, std::nullopt}}));

    // A sale without lots named keeps the record's fields and the movement's seven.
    Cart cart;
    cart.setProducts(ProductsRepo::list(shop()));
    ASSERT_EQ(cart.addToCart(*cart.product("p_old"), false), std::nullopt);
    cart.choosePayment(QStringLiteral("mpesa"));
    SaleCompletion completion(
        shop(), cart, [](const Record&) { return QString(); },
        [] { return QStringLiteral("u_ana"); });
    ASSERT_TRUE(completion.finishSale().completed);
    Record expected = old;
    Record stored = ProductsRepo::get(shop(), "p_old").value();
    expected.set("stock", Value(qint64{39}));
    expected.set("updatedAt", *stored.get("updatedAt"));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(onlyMovement("Venda").size(), 7u);
    EXPECT_EQ(SalesRepo::list(shop()).back().get("items")->list()[0].map().get(kLotsField),
              nullptr);

    // The first named lot makes the stock before it the unnamed lot, with the old expiry.
    ProductsRepo::adjustStock(shop(), "p_old", 60, QStringLiteral("Compra"),
                              QStringLiteral("u_admin"),
                              delivered("L-77", QDate(2028, 2, 29), 1.2));
    stored = ProductsRepo::get(shop(), "p_old").value();
    EXPECT_EQ(fieldWhole(stored, "stock"), 99);
    EXPECT_EQ(fieldText(stored, "expiry"), "2026-11-30");
    EXPECT_EQ(lotsOf(stored), (std::vector<Lot>{{"", QDate(2026, 11, 30), 39, std::nullopt},
                                                {"L-77", QDate(2028, 2, 29), 60, 1.2}}));

    // The expiry the product dialog changes is then the unnamed lot's.
    ProductsRepo::update(shop(), "p_old", Record{{"expiry", "2028-06-30"}});
    stored = ProductsRepo::get(shop(), "p_old").value();
    EXPECT_EQ(lotsOf(stored), (std::vector<Lot>{{"L-77", QDate(2028, 2, 29), 60, 1.2},
                                                {"", QDate(2028, 6, 30), 39, std::nullopt}}));
    EXPECT_EQ(fieldText(stored, "expiry"), "2028-02-29") << "the earliest lot's";
}

TEST_F(LotSalesTest, AnEntryKeepsItsSupplierInvoiceAndCostAfterTheMovementsFields) {
    Delivery delivery = delivered("L-9", kJune, 3.75, "Medimoc");
    delivery.invoiceNo = QStringLiteral("FT 2026/118");
    delivery.lot = QStringLiteral("L-9");
    ProductsRepo::adjustStock(shop(), amoxi, 12, QStringLiteral("Entrada"),
                              QStringLiteral("u_admin"), delivery);
    const Record movement = onlyMovement("Entrada");
    QStringList fields;
    for (const auto& [field, value] : movement) {
        fields << qs(field.text());
    }
    EXPECT_EQ(fields,
              (QStringList{"id", "date", "productId", "productName", "quantityChange", "reason",
                           "userId", "lots", "unitCost", "supplier", "invoiceNo"}));
    EXPECT_EQ(fieldText(movement, "supplier"), "Medimoc");
    EXPECT_EQ(fieldText(movement, "invoiceNo"), "FT 2026/118");
    EXPECT_EQ(fieldReal(movement, "unitCost"), 3.75);
}

}  // namespace
}  // namespace velastra::test
