/*
 * Stores one sale, voids it and checks what that does to the sale's record, the products' stock
 * and the stock log. SetUp creates two products and a sale and keeps the record as stored in
 * `before`, which the tests compare with what the sales box holds afterwards. The sale goes in
 * through SalesRepo::createSale alone, which leaves the stock as it was, so a void here lifts the
 * stock above its starting count. Other tests call soldUnits directly, to check how items sold by
 * the box or by the unit become units of the catalogue.
 */
#include "till/sale_void.h"

#include "common/repo_error.h"
#include "common/utils.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "shop_fixture.h"
#include "till/cart.h"
#include "till/sale_lines.h"
#include "till/sales_repo.h"

namespace velastra::test {
namespace {

// Keeps the order in which the record yields its fields, so comparing two results checks the order
// of the fields as well as their presence.
std::vector<std::string> fieldNames(const Record& record) {
    std::vector<std::string> names;
    for (const auto& entry : record) {
        names.push_back(entry.first.toText());
    }
    return names;
}

// The item carries no "units" field, so the units it took have to be worked out from its name, its
// quantity and the product's box size.
Value item(const QString& productId, const char* name, double price, qint64 qty) {
    return Value(Record{{"productId", textValue(productId)},
                        {"name", name},
                        {"price", price},
                        {"qty", qty},
                        {"lineTotal", price * static_cast<double>(qty)}});
}

// The fallback of -1 keeps a missing stock field from passing for a real count of 0; a product
// that is not in the box makes value() throw.
qint64 stockOf(const Shop& shop, const QString& id) {
    return fieldWhole(asRecord(shop.box(boxes::kProducts)->read(ss(id))).value(), "stock", -1);
}

class SaleVoidTest : public ShopFixture {
protected:
    void SetUp() override {
        ShopFixture::SetUp();
        // 10 units a box; the sale took 2 boxes and 3 units of it, and 1 unit of another.
        benuron = ProductsRepo::create(shop(), QStringLiteral("Benuron"), 77, QDate(2027, 1, 1),
                                       25.0, 200.0, 10, QStringLiteral("u_ana"));
        aspirina = ProductsRepo::create(shop(), QStringLiteral("Aspirina"), 9, QDate(2027, 1, 1),
                                        10.0, 0.0, 0, QStringLiteral("u_ana"));
        // The total is 2 x 200 + 3 x 25 + 1 x 10 = 485. Benuron appears in two items, one by the
        // box and one by the unit, so that the tests can see them added together.
        saleId = SalesRepo::createSale(
            shop(),
            {item(benuron, "Benuron (Caixa)", 200.0, 2), item(benuron, "Benuron", 25.0, 3),
             item(aspirina, "Aspirina", 10.0, 1)},
            QStringLiteral("mpesa"), QStringLiteral("u_caixa"), 485.0, 485.0, 0.0);
        // Read back from the box rather than built by hand, so it includes what createSale adds
        // itself, such as the receipt number and the date.
        before = box(boxes::kSales)->read(ss(saleId)).value().map();
    }

    QString benuron;
    QString aspirina;
    QString saleId;
    Record before;
};

TEST_F(SaleVoidTest, KeepsTheSaleAndAddsTheThreeFieldsAfterItsOwn) {
    // An hour passes between sale and void, so voidedAt must come from the clock at the void and
    // can't be a copy of the sale's date.
    now = now.addSecs(3600);
    voidSale(shop(), saleId, QStringLiteral("  Cliente devolveu  "), QStringLiteral("u_farm"));

    // Closing and opening the boxes makes the read below come from the files, not from what the
    // boxes held in memory.
    shop().store().closeAll();
    for (const char* name : boxes::kStartupOrder) {
        shop().store().open(name);
    }
    const Record after = box(boxes::kSales)->read(ss(saleId)).value().map();
    std::vector<std::string> expected = fieldNames(before);
    expected.insert(expected.end(), {"voidedAt", "voidedBy", "voidReason"});
    EXPECT_EQ(fieldNames(after), expected);
    // Each field the sale had must keep its value; together with the list of names this means a
    // void only appends.
    for (const auto& [name, value] : before) {
        EXPECT_EQ(*after.get(name.toText()), value) << name.toText();
    }
    EXPECT_EQ(*after.get("voidedAt"), Value("2025-07-04T10:30:00.250"));
    EXPECT_EQ(*after.get("voidedBy"), Value("u_farm"));
    EXPECT_EQ(*after.get("voidReason"), Value("Cliente devolveu"));
    EXPECT_TRUE(isVoided(after));
    EXPECT_FALSE(isVoided(before));
    EXPECT_EQ(SalesRepo::list(shop()).size(), 1u);
}

TEST_F(SaleVoidTest, GivesEveryUnitBackToStockAsReturns) {
    ASSERT_EQ(stockOf(shop(), benuron), 77);
    voidSale(shop(), saleId, QStringLiteral("Engano"), QStringLiteral("u_farm"));
    // Two boxes of 10 and 3 single units make 23, so 77 becomes 100.
    EXPECT_EQ(stockOf(shop(), benuron), 77 + 23);
    EXPECT_EQ(stockOf(shop(), aspirina), 10);

    std::vector<std::pair<QString, qint64>> returns;
    for (const Record& movement : StockLogRepo::list(shop())) {
        if (fieldText(movement, "reason") == QStringLiteral("Devolução")) {
            EXPECT_EQ(fieldText(movement, "userId"), QStringLiteral("u_farm"));
            returns.emplace_back(fieldText(movement, "productId"),
                                 fieldWhole(movement, "quantityChange"));
        }
    }
    // Product ids decide the order after sorting, so the test doesn't depend on the order of the
    // log. The pairs still show that Benuron's two items give one movement of 23, not one of 20
    // and one of 3.
    std::sort(returns.begin(), returns.end());
    std::vector<std::pair<QString, qint64>> expected{{benuron, 23}, {aspirina, 1}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(returns, expected);
}

TEST_F(SaleVoidTest, RefusesASecondVoidAndChangesNothing) {
    voidSale(shop(), saleId, QStringLiteral("Engano"), QStringLiteral("u_farm"));
    const Record once = box(boxes::kSales)->read(ss(saleId)).value().map();
    const std::size_t movements = StockLogRepo::list(shop()).size();
    // The clock, reason and user all differ from the first void, so a second one that wrote
    // anything to the sale would show up against `once`.
    now = now.addSecs(60);
    try {
        voidSale(shop(), saleId, QStringLiteral("Outra vez"), QStringLiteral("u_admin"));
        FAIL() << "a voided sale was voided again";
    } catch (const RepoError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("Esta venda já foi anulada."));
    }
    EXPECT_EQ(box(boxes::kSales)->read(ss(saleId)).value().map(), once);
    EXPECT_EQ(StockLogRepo::list(shop()).size(), movements);
    EXPECT_EQ(stockOf(shop(), benuron), 100);
}

// One void that must be refused, with the sentence the user is shown; the label becomes part of
// the test's name.
struct Refusal {
    const char* label;
    const char* saleId;  // nullptr: the fixture's sale
    const char* reason;
    const char* sentence;
};

class SaleVoidRefusalTest : public SaleVoidTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SaleVoidRefusalTest, StoresNothing) {
    const Refusal& refusal = GetParam();
    const QString id = refusal.saleId == nullptr ? saleId : QString::fromUtf8(refusal.saleId);
    try {
        voidSale(shop(), id, QString::fromUtf8(refusal.reason), QStringLiteral("u_farm"));
        FAIL() << "not refused";
    } catch (const RepoError& error) {
        EXPECT_EQ(error.sentence(), QString::fromUtf8(refusal.sentence));
    }
    // This reads the fixture's sale even when the void named an unknown id, so a refusal must
    // leave other sales alone too.
    EXPECT_EQ(box(boxes::kSales)->read(ss(saleId)).value().map(), before);
    EXPECT_EQ(stockOf(shop(), benuron), 77);
}

// A reason of blanks counts as empty, in keeping with the trimming of the reason seen in the first
// test.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SaleVoidRefusalTest,
    ::testing::Values(Refusal{"missing", "s_none", "Engano", "Venda não encontrada."},
                      Refusal{"emptyReason", nullptr, "   ", "Indique o motivo da anulação."}),
    [](const auto& tested) { return std::string(tested.param.label); });

TEST_F(SaleVoidTest, CountsBoxItemsInUnitsOfTheCatalogue) {
    const Record sale = box(boxes::kSales)->read(ss(saleId)).value().map();
    const auto units = soldUnits(shop(), sale);
    ASSERT_EQ(units.size(), 2u);
    // One entry per product, in the order the products first appear in the sale: 2 x 10 + 3 = 23
    // for Benuron, then 1.
    EXPECT_EQ(units[0], (ProductUnits{benuron, 23, {}}));
    EXPECT_EQ(units[1], (ProductUnits{aspirina, 1, {}}));
}

// A product whose own name ends in " (Caixa)" is not its own box: a void gives back exactly the
// units each item took, as the sale kept them, or for a sale stored without them as its
// product's name tells a box line from a unit line.
TEST_F(SaleVoidTest, ReturnsExactlyTheUnitsEachItemTook) {
    // A box holds 30. A unit line bears the product's own name, while a box line has " (Caixa)"
    // added to it and so ends in it twice.
    const QString teste = ProductsRepo::create(shop(), QStringLiteral("Teste (Caixa)"), 100,
                                               QDate(2027, 1, 1), 5.0, 120.0, 30, "u_ana");
    struct Case {
        const char* label;
        Value item;
        qint64 units;
    };
    Record kept = item(teste, "Teste (Caixa) (Caixa)", 120.0, 1).map();
    // The kept 24 must win over the 30 the catalogue gives now, or a change of box size would
    // alter what an old sale returns.
    kept.set("units", qint64{24});  // the box held 24 when it was sold
    // Without kept units the whole name decides: equal to the product's it is 1 unit, with the
    // suffix added it is 2 x 30 = 60. Looking only for the ending would turn the first case into
    // 30.
    const std::vector<Case> cases = {
        {"a unit of it, stored without units", item(teste, "Teste (Caixa)", 5.0, 1), 1},
        {"two of its boxes, stored without units", item(teste, "Teste (Caixa) (Caixa)", 120.0, 2),
         60},
        {"a box whose units were kept", Value(kept), 24},
    };
    for (const Case& c : cases) {
        const Record sale{{"items", Value(store::ValueList{c.item})}};
        EXPECT_EQ(soldUnits(shop(), sale), (std::vector<ProductUnits>{{teste, c.units, {}}}))
            << c.label;
    }

    // Sold at the till, one unit, and voided: the stock is back where it was.
    Cart cart;
    cart.setProducts(ProductsRepo::list(shop()));
    ASSERT_FALSE(cart.addToCart(*cart.product(teste), false).has_value());
    const QString sold = SalesRepo::createSale(shop(), saleItems(cart.lines()),
                                               QStringLiteral("mpesa"), "u_caixa", 5.0, 5.0, 0.0);
    // createSale doesn't move stock, so the unit is taken here by hand: 100 goes to 99, and the
    // void brings it back to 100.
    ProductsRepo::adjustStock(shop(), teste, -1, QStringLiteral("Venda"), "u_caixa");
    voidSale(shop(), sold, QStringLiteral("Engano"), QStringLiteral("u_farm"));
    EXPECT_EQ(stockOf(shop(), teste), 100);
}

}  // namespace
}  // namespace velastra::test
