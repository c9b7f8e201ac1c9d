/*
 * Checks the till's Cart by loading it with made-up products, driving it through its public calls
 * and comparing what it then reports. Picks of units and boxes draw on one stock, and tables of
 * steps run against a single cart, so the outcome of one step is the starting point of the next.
 * Other tests cover what a line stores, the lookup by barcode, how typed money is read and the
 * change due. Choosing a payment method rewrites the received text, so tests that type an amount
 * choose the method first.
 */
#include "till/cart.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "case_label.h"

namespace velastra::test {
namespace {

// Case tables live here; their printer is found beside them.
using test::PrintTo;

// A nullopt argument leaves the field out of the record altogether, which is not the same input as
// a zero; the tables use both. The name is fixed because the refusal sentences expected below
// quote "Benuron". Stock and box size come in as Value so that a case can pass whole or real
// numbers.
Record product(const char* id, std::optional<Value> stock, std::optional<Value> unitsPerBox,
               double priceUnit = 12.5, std::optional<double> priceBox = 100.0) {
    Record p{{"id", id}, {"name", "Benuron"}};
    if (stock) {
        p.set("stock", *stock);
    }
    p.set("priceUnit", priceUnit);
    if (priceBox) {
        p.set("priceBox", *priceBox);
    }
    if (unitsPerBox) {
        p.set("unitsPerBox", *unitsPerBox);
    }
    return p;
}

// Works only for the product with id "p_1", which is why the stock cases all build their product
// under that id.
QString key(bool isBox) {
    return Cart::lineKey(QStringLiteral("p_1"), isBox);
}

// ---- The stock rule: one pick after another against one product -------------------------

enum class Pick { Unit, Box, IncUnit, IncBox, DecUnit, DecBox, RemoveBox };

// One pick with its expected outcome. The steps of a case share a cart, so stockLeft counts
// everything picked so far and not just this step.
struct Step {
    Pick pick;
    const char* refusal;  // nullptr when the pick is accepted
    qint64 stockLeft;     // after the pick
};

struct StockCase {
    const char* label;
    Record product;
    std::vector<Step> steps;
};

class CartStockRule : public ::testing::TestWithParam<StockCase> {};

// Plays the steps of a case in order on one cart. After each step it checks the answer, the stock
// left and that no line is empty; after a refusal it also checks that the cart did not move.
TEST_P(CartStockRule, UnitsAndBoxesOfAProductShareItsStock) {
    Cart cart;
    cart.setProducts({GetParam().product});
    const Record& p = cart.products().front();
    int n = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "step " << ++n);
        // Taken before the pick, because a refused pick is judged by comparing the cart with its
        // state just before.
        const auto linesBefore = cart.lines().size();
        const qint64 unitsBefore = cart.unitsInCart(QStringLiteral("p_1"));
        // dec1 and remove assign nothing here, so for those picks the value stays nullopt and
        // their table rows must have nullptr as refusal.
        std::optional<QString> refusal;
        switch (step.pick) {
            case Pick::Unit:
                refusal = cart.addToCart(p, false);
                break;
            case Pick::Box:
                refusal = cart.addToCart(p, true);
                break;
            // The two ways to add differ in wording: addToCart names the product and the units
            // left, while inc1 on an existing line says just "Stock insuficiente."
            case Pick::IncUnit:
                refusal = cart.inc1(key(false));
                break;
            case Pick::IncBox:
                refusal = cart.inc1(key(true));
                break;
            case Pick::DecUnit:
                cart.dec1(key(false));
                break;
            case Pick::DecBox:
                cart.dec1(key(true));
                break;
            case Pick::RemoveBox:
                cart.remove(key(true));
                break;
        }
        if (step.refusal == nullptr) {
            EXPECT_EQ(refusal, std::nullopt);
        } else {
            EXPECT_EQ(refusal, std::optional<QString>(QString::fromUtf8(step.refusal)));
            // Both are compared since either alone can miss a change: a quantity can grow without
            // adding a line, and the unit count says nothing of how many lines hold it.
            EXPECT_EQ(cart.lines().size(), linesBefore);
            EXPECT_EQ(cart.unitsInCart(QStringLiteral("p_1")), unitsBefore);
        }
        EXPECT_EQ(cart.stockLeft(p), step.stockLeft);
        // A line taken down to nothing has to leave the cart. In the third case DecUnit lowers a
        // quantity of 1, and a line kept at 0 would fail here.
        for (const CartLine& line : cart.lines()) {
            EXPECT_GE(line.qty, 1);
        }
    }
}

// The first case starts at 25 with boxes of 10: a box leaves 15, three units leave 12 and a second
// box leaves 2. A third box needs 10 and is refused, both as a new pick and through IncBox, yet
// two single units still fit. With 12.7 in stock and a box size of 5.9 the numbers are cut to 12
// and 5, so two boxes leave 7 and then 2; uncut, the first box would leave 6.8. Without a box size
// a box takes one unit.
INSTANTIATE_TEST_SUITE_P(
    Cart, CartStockRule,
    ::testing::Values(
        StockCase{"OneBoxAndThreeUnitsThenBoxesUntilRefused",
                  product("p_1", 25, 10),
                  {{Pick::Box, nullptr, 15},
                   {Pick::Unit, nullptr, 14},
                   {Pick::Unit, nullptr, 13},
                   {Pick::Unit, nullptr, 12},
                   {Pick::Box, nullptr, 2},
                   {Pick::Box, "Stock insuficiente para \"Benuron\". Restam 2 unidades.", 2},
                   {Pick::IncBox, "Stock insuficiente.", 2},
                   {Pick::Unit, nullptr, 1},
                   {Pick::IncUnit, nullptr, 0},
                   {Pick::Unit, "Stock insuficiente para \"Benuron\". Restam 0 unidades.", 0}}},
        StockCase{"GrowingABoxLineNeedsAFullBoxAUnitLineOneUnit",
                  product("p_1", 15, 10),
                  {{Pick::Box, nullptr, 5},
                   {Pick::IncBox, "Stock insuficiente.", 5},
                   {Pick::Unit, nullptr, 4},
                   {Pick::IncUnit, nullptr, 3},
                   {Pick::DecBox, nullptr, 13},
                   {Pick::IncUnit, nullptr, 12}}},
        StockCase{"TakingOffAndRemovingGiveTheStockBack",
                  product("p_1", 20, 10),
                  {{Pick::Box, nullptr, 10},
                   {Pick::IncBox, nullptr, 0},
                   {Pick::Unit, "Stock insuficiente para \"Benuron\". Restam 0 unidades.", 0},
                   {Pick::DecBox, nullptr, 10},
                   {Pick::Unit, nullptr, 9},
                   {Pick::DecUnit, nullptr, 10},
                   {Pick::Box, nullptr, 0},
                   {Pick::RemoveBox, nullptr, 20}}},
        StockCase{"OneUnitLeftStillSaysUnidades",
                  product("p_1", 1, 10),
                  {{Pick::Box, "Stock insuficiente para \"Benuron\". Restam 1 unidades.", 1},
                   {Pick::Unit, nullptr, 0}}},
        StockCase{"RealStockAndBoxSizeAreCutToWholeNumbers",
                  product("p_1", 12.7, 5.9),
                  {{Pick::Box, nullptr, 7},
                   {Pick::Box, nullptr, 2},
                   {Pick::Box, "Stock insuficiente para \"Benuron\". Restam 2 unidades.", 2}}},
        StockCase{"NoStockFieldIsNoStock",
                  product("p_1", std::nullopt, 10),
                  {{Pick::Unit, "Stock insuficiente para \"Benuron\". Restam 0 unidades.", 0}}},
        StockCase{"WithoutABoxSizeABoxIsOneUnit",
                  product("p_1", 2, std::nullopt),
                  {{Pick::Box, nullptr, 1},
                   {Pick::Box, nullptr, 0},
                   {Pick::Box, "Stock insuficiente para \"Benuron\". Restam 0 unidades.", 0}}}),
    CaseLabel());

// ---- Lines ---------------------------------------------------------------------------------

TEST(CartLines, SamePickTwiceIsOneLineAUnitAndABoxAreTwo) {
    // Three picks give two lines: the second unit raises the quantity of the first line, while the
    // box gets a line of its own because the key ends in _unit or _box.
    Cart cart;
    cart.setProducts({product("p_1", 100, 10, 12.5, 100.0)});
    const Record p = cart.products().front();
    ASSERT_EQ(cart.addToCart(p, false), std::nullopt);
    ASSERT_EQ(cart.addToCart(p, false), std::nullopt);
    ASSERT_EQ(cart.addToCart(p, true), std::nullopt);

    ASSERT_EQ(cart.lines().size(), 2u);
    // Lines stand in the order in which they were first picked, so the unit line is at 0 and the
    // box line at 1.
    const CartLine& unit = cart.lines()[0];
    EXPECT_EQ(unit.key(), QStringLiteral("p_1_unit"));
    EXPECT_EQ(unit.productId, QStringLiteral("p_1"));
    EXPECT_EQ(unit.name, QStringLiteral("Benuron"));
    EXPECT_EQ(unit.price, 12.5);
    EXPECT_EQ(unit.qty, 2);
    EXPECT_FALSE(unit.isBox);
    // A unit line counts 1 per item even though the product has a box size of 10; that size shows
    // only on the box line.
    EXPECT_EQ(unit.unitsPerItem, 1);
    const CartLine& box = cart.lines()[1];
    EXPECT_EQ(box.key(), QStringLiteral("p_1_box"));
    EXPECT_EQ(box.name, QStringLiteral("Benuron (Caixa)"));
    EXPECT_EQ(box.price, 100.0);
    EXPECT_EQ(box.qty, 1);
    EXPECT_TRUE(box.isBox);
    EXPECT_EQ(box.unitsPerItem, 10);
    // Counted in units across both lines: 2 x 1 + 1 x 10 = 12.
    EXPECT_EQ(cart.unitsInCart(QStringLiteral("p_1")), 12);
    // 2 x 12.5 + 1 x 100 = 125, each line at its own price.
    EXPECT_EQ(cart.total(), 125.0);
}

// The product list is replaced between two picks of the same product, with the price going from
// 12.5 to 99. The second pick joins the existing line and leaves its price alone, so the total is
// 2 x 12.5 = 25 and not 12.5 + 99. The product is fetched again after the second setProducts so
// that the pick uses the new record.
TEST(CartLines, ALineKeepsThePriceItWasCreatedWith) {
    Cart cart;
    cart.setProducts({product("p_1", 100, 10, 12.5)});
    ASSERT_EQ(cart.addToCart(cart.products().front(), false), std::nullopt);
    cart.setProducts({product("p_1", 100, 10, 99.0)});
    ASSERT_EQ(cart.addToCart(cart.products().front(), false), std::nullopt);
    EXPECT_EQ(cart.lines().front().price, 12.5);
    EXPECT_EQ(cart.total(), 25.0);
}

// The record has neither name nor prices. It can still be sold, as a line with an empty name and a
// price of 0.
TEST(CartLines, MissingPricesAreZeroAndUnknownKeysChangeNothing) {
    Record bare{{"id", "p_9"}, {"stock", 3}};
    Cart cart;
    cart.setProducts({bare});
    ASSERT_EQ(cart.addToCart(bare, false), std::nullopt);
    EXPECT_EQ(cart.lines().front().price, 0.0);
    EXPECT_EQ(cart.lines().front().name, QString());
    // An unknown key gives nullopt, the same answer as an accepted increase, so a caller cannot
    // tell the two apart by the result. The checks that follow show that no line was added.
    EXPECT_EQ(cart.inc1(QStringLiteral("p_404_unit")), std::nullopt);
    cart.dec1(QStringLiteral("p_404_unit"));
    EXPECT_EQ(cart.lines().size(), 1u);
    EXPECT_EQ(cart.unitsInCart(QStringLiteral("p_404")), 0);
    EXPECT_EQ(cart.total(), 0.0);
}

TEST(CartLines, ATypedQuantityStaysWithinTheStock) {
    Cart cart;
    // Stock 25, boxes of 10: one box and some units share the 25.
    cart.setProducts({product("p_1", 25, 10, 12.5, 100.0)});
    const Record p = cart.products().front();
    // Both lines are put in the cart first, because the steps below type quantities into lines
    // that already exist.
    ASSERT_EQ(cart.addToCart(p, true), std::nullopt);
    ASSERT_EQ(cart.addToCart(p, false), std::nullopt);
    const QString units = Cart::lineKey("p_1", false);
    const QString boxes = Cart::lineKey("p_1", true);
    const struct {
        QString key;
        qint64 typed;
        std::optional<QString> refusal;
        qint64 unitQty;  // afterwards; 0 when the line is gone
        qint64 boxQty;
    } steps[] = {
        {units, 15, std::nullopt, 15, 1},
        {units, 16, QStringLiteral("Stock insuficiente."), 15, 1},
        {boxes, 2, QStringLiteral("Stock insuficiente."), 15, 1},
        {units, 5, std::nullopt, 5, 1},
        {boxes, 2, std::nullopt, 5, 2},
        {boxes, 0, std::nullopt, 5, 0},
        {units, 25, std::nullopt, 25, 0},
    };
    // The steps build on each other. With one box, 15 units make 10 + 15 = 25 and just fit, while
    // 16 would make 26. Two boxes with 15 units would need 35 and are refused; once the units are
    // down to 5, two boxes make 20 + 5 = 25. Typing 0 drops the box line and frees its 20 units,
    // so 25 single units fit. A refused quantity leaves the old one standing and is not lowered to
    // what would fit.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key.toStdString() + " " + std::to_string(s.typed));
        EXPECT_EQ(cart.setQty(s.key, s.typed), s.refusal);
        // Looked up again after each setQty, since the call may have removed the line; a null
        // pointer then reads as quantity 0.
        const CartLine* unitLine = cart.line(units);
        const CartLine* boxLine = cart.line(boxes);
        EXPECT_EQ(unitLine ? unitLine->qty : 0, s.unitQty);
        EXPECT_EQ(boxLine ? boxLine->qty : 0, s.boxQty);
    }
}

// The first product carries no barcode at all. It must not turn up for the real code, nor for an
// empty search, and an id is not accepted in place of a code.
TEST(CartLines, FindsAProductByItsBarcodeOnly) {
    Record coded = product("p_1", 5, 0);
    coded.set("barcode", "5601234567890");
    Cart cart;
    cart.setProducts({product("p_0", 5, 0), coded});
    ASSERT_EQ(cart.productsByBarcode("5601234567890").size(), 1u);
    EXPECT_EQ(fieldText(*cart.productsByBarcode("5601234567890").front(), "id"), "p_1");
    EXPECT_TRUE(cart.productsByBarcode("p_1").empty());
    EXPECT_TRUE(cart.productsByBarcode("").empty());

    // One code on two products, as an older copy or a hand could write: both, in list order.
    Record twin = product("p_2", 5, 0);
    twin.set("barcode", "5601234567890");
    cart.setProducts({product("p_0", 5, 0), coded, twin});
    const auto both = cart.productsByBarcode("5601234567890");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(fieldText(*both[0], "id"), "p_1");
    EXPECT_EQ(fieldText(*both[1], "id"), "p_2");
}

// mpesa is chosen before the amount is typed, because choosing a method overwrites the received
// text. After clearing, the text is empty but the method stays for the next sale.
TEST(CartLines, ClearingEmptiesLinesAndAmountButKeepsTheMethod) {
    Cart cart;
    cart.setProducts({product("p_1", 10, 10)});
    ASSERT_EQ(cart.addToCart(cart.products().front(), false), std::nullopt);
    cart.choosePayment(QStringLiteral("mpesa"));
    cart.setReceivedText(QStringLiteral("50"));
    cart.clearCart();
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.receivedText(), QString());
    EXPECT_EQ(cart.payment(), QStringLiteral("mpesa"));
}

// Whether a product may be offered by the box, decided from its record alone without a cart. It is
// a separate question from addToCart, which in the stock table accepts a box of a product that has
// no box size.
struct BoxChoiceCase {
    const char* label;
    std::optional<double> priceBox;
    // A Value, so that the table can hold whole sizes and the real 0.5, which is too small to be a
    // box.
    std::optional<Value> unitsPerBox;
    bool canSellBox;
};

class CartBoxChoice : public ::testing::TestWithParam<BoxChoiceCase> {};

TEST_P(CartBoxChoice, ABoxNeedsABoxPriceAndABoxSize) {
    const BoxChoiceCase& c = GetParam();
    EXPECT_EQ(Cart::canSellBox(product("p_1", 50, c.unitsPerBox, 1.0, c.priceBox)), c.canSellBox);
}

INSTANTIATE_TEST_SUITE_P(Cart, CartBoxChoice,
                         ::testing::Values(BoxChoiceCase{"PriceAndSize", 100.0, 10, true},
                                           BoxChoiceCase{"PriceZero", 0.0, 10, false},
                                           BoxChoiceCase{"PriceAbsent", std::nullopt, 10, false},
                                           BoxChoiceCase{"SizeZero", 100.0, 0, false},
                                           BoxChoiceCase{"SizeAbsent", 100.0, std::nullopt, false},
                                           BoxChoiceCase{"SizeBelowOne", 100.0, 0.5, false}),
                         CaseLabel());

// ---- Amounts -------------------------------------------------------------------------------

struct ReceivedCase {
    const char* label;
    const char* typed;
    // 0 when the text is empty or cannot be read, so the two look the same to a caller of
    // received().
    double read;
};

class CartReceived : public ::testing::TestWithParam<ReceivedCase> {};

TEST_P(CartReceived, TypedAmountIsRead) {
    Cart cart;
    cart.setReceivedText(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(cart.received(), GetParam().read);
}

// Comma and point both work as the decimal mark, but just one mark is allowed. "1.250,00"
// therefore reads as 0 and not as 1250 or 1.25, and a negative amount is 0 too. The expected
// numbers all have an exact binary form, so they can be compared without a tolerance.
INSTANTIATE_TEST_SUITE_P(
    Cart, CartReceived,
    ::testing::Values(
        ReceivedCase{"Whole", "100", 100.0}, ReceivedCase{"CommaWithBlanks", "  12,5 ", 12.5},
        ReceivedCase{"Point", "12.75", 12.75}, ReceivedCase{"FullPrecision", "0.125", 0.125},
        ReceivedCase{"LeadingPoint", ".5", 0.5}, ReceivedCase{"TrailingPoint", "5.", 5.0},
        ReceivedCase{"Empty", "", 0.0}, ReceivedCase{"Blanks", "   ", 0.0},
        ReceivedCase{"LonePoint", ".", 0.0}, ReceivedCase{"TwoPoints", "1.2.3", 0.0},
        ReceivedCase{"CommaAndPoint", "1,2.3", 0.0}, ReceivedCase{"Negative", "-5", 0.0},
        ReceivedCase{"Letters", "abc", 0.0}, ReceivedCase{"CommaCents", "30,50", 30.5},
        ReceivedCase{"GroupedThousands", "1.250,00", 0.0}),
    CaseLabel());

struct ChangeCase {
    const char* label;
    const char* payment;
    qint64 units;  // of a product at 12.5
    const char* typed;
    double change;
};

class CartChange : public ::testing::TestWithParam<ChangeCase> {};

// The method is chosen before the amount is typed; the other way round, the choice would replace
// the text. In the card case the choice fills in the total of 25 and "100" is then typed over it,
// so 75 is overpaid and the change is still 0.
TEST_P(CartChange, ChangeOnlyForCash) {
    const ChangeCase& c = GetParam();
    Cart cart;
    cart.setProducts({product("p_1", 100, 10)});
    // One unit per call, all joining one line; with 0 units the loop does not run and the total is
    // 0.
    for (qint64 i = 0; i < c.units; ++i) {
        ASSERT_EQ(cart.addToCart(cart.products().front(), false), std::nullopt);
    }
    cart.choosePayment(QString::fromLatin1(c.payment));
    cart.setReceivedText(QString::fromLatin1(c.typed));
    EXPECT_EQ(cart.total(), 12.5 * static_cast<double>(c.units));
    EXPECT_EQ(cart.change(), c.change);
}

// Two units cost 25, so 30 in cash gives 5 back, and 20 gives 0 and not -5. Change is kept to
// whole cents: 12.501 for 12.5 leaves a tenth of a cent, which becomes 0. For 12.51 the result
// must equal 0.01 exactly, which a plain subtraction of the two doubles would miss by a tiny
// fraction.
INSTANTIATE_TEST_SUITE_P(Cart, CartChange,
                         ::testing::Values(ChangeCase{"CashEmptyCart", "dinheiro", 0, "100", 100},
                                           ChangeCase{"CashMore", "dinheiro", 2, "30", 5},
                                           ChangeCase{"CashExact", "dinheiro", 2, "25", 0},
                                           ChangeCase{"CashShort", "dinheiro", 2, "20", 0},
                                           ChangeCase{"CashBlank", "dinheiro", 2, "", 0},
                                           ChangeCase{"CashBelowACent", "dinheiro", 1, "12.501", 0},
                                           ChangeCase{"CashOneCent", "dinheiro", 1, "12,51", 0.01},
                                           ChangeCase{"Card", "cartao", 2, "100", 0},
                                           ChangeCase{"MPesa", "mpesa", 2, "100", 0},
                                           ChangeCase{"EMola", "emola", 2, "100", 0}),
                         CaseLabel());

// typedBefore is the text present when the method is chosen, and typedAfter is the text the choice
// leaves behind.
struct PaymentSwitchCase {
    const char* label;
    const char* typedBefore;
    const char* chosen;
    const char* payment;
    const char* typedAfter;
};

class CartPaymentSwitch : public ::testing::TestWithParam<PaymentSwitchCase> {};

TEST_P(CartPaymentSwitch, ChoosingAMethodFillsOrEmptiesTheAmount) {
    const PaymentSwitchCase& c = GetParam();
    Cart cart;
    // Two units at 15 make a total of 30, the "30.00" expected in the table.
    cart.setProducts({product("p_1", 100, 10, 15.0)});
    ASSERT_EQ(cart.addToCart(cart.products().front(), false), std::nullopt);
    ASSERT_EQ(cart.addToCart(cart.products().front(), false), std::nullopt);
    cart.choosePayment(QStringLiteral("cartao"));  // start from a method other than cash
    // Set after the choice of cartao, which fills in the total itself; in the other order the
    // blank cases would not start blank.
    cart.setReceivedText(QString::fromLatin1(c.typedBefore));
    cart.choosePayment(QString::fromLatin1(c.chosen));
    EXPECT_EQ(cart.payment(), QString::fromLatin1(c.payment));
    EXPECT_EQ(cart.receivedText(), QString::fromLatin1(c.typedAfter));
}

// Any of the non-cash choices here puts the total in the field, even over a typed "12", always
// with a point and two decimals. Cash empties it, so that the money handed over has to be typed.
// An empty code is taken as dinheiro and behaves the same.
INSTANTIATE_TEST_SUITE_P(
    Cart, CartPaymentSwitch,
    ::testing::Values(PaymentSwitchCase{"BlankFilledWithTotal", "", "mpesa", "mpesa", "30.00"},
                      PaymentSwitchCase{"BlanksFilledWithTotal", "  ", "emola", "emola", "30.00"},
                      PaymentSwitchCase{"TypedAmountTakesTheTotal", "12", "mpesa", "mpesa",
                                        "30.00"},
                      PaymentSwitchCase{"CashEmptiesIt", "30.00", "dinheiro", "dinheiro", ""},
                      PaymentSwitchCase{"NoCodeIsCash", "30.00", "", "dinheiro", ""}),
    CaseLabel());

}  // namespace
}  // namespace velastra::test
