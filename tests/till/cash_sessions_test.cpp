/*
 * Checks cash drawer sessions, from opening with a float to closing with the counted cash. The
 * table cases open a drawer, make sales at set times by moving the fixture's clock, void some of
 * them and compare the computed figures with those kept in the closing record. Amounts are
 * compared in whole cents, although the records hold them as real numbers. The remaining tests
 * cover the rule of one open drawer per cashier, the refusal sentences and who sees which
 * closings.
 */
#include "till/cash_sessions.h"

#include <map>
#include <vector>

#include "case_label.h"
#include "common/box_names.h"
#include "common/money.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "shop_fixture.h"
#include "till/sale_void.h"
#include "till/sales_repo.h"

namespace velastra::test {
namespace {

using test::PrintTo;

// A sale of the case: by whom, how, and when, in minutes after the drawer was opened.
struct SaleCase {
    const char* payment;
    double total;
    double received;
    double change;
    bool voided = false;
    const char* user = "u_ana";
    // A negative number puts the sale before the opening, so that it falls outside the session.
    int minutes = 10;
    const char* till = "";  // a sale of another till pulled here
};

// voidedCents counts voided cash alone, so a voided card sale leaves it at 0. Voided sales are
// also missing from salesCount and byPayment.
struct DrawerCase {
    const char* label;
    const char* floatText;
    std::vector<SaleCase> sales;
    qint64 expectedCents;
    qint64 salesCount;
    std::map<QString, qint64> byPayment;
    qint64 voidedCents;
};

class DrawerFiguresTest : public ShopFixture, public ::testing::WithParamInterface<DrawerCase> {};

// Makes the sale through the repository and returns its id, which the caller needs to void it. For
// another till, the stored record is read back and written again with its till field changed, as
// if the sale had come from there.
QString sell(Shop& shop, const SaleCase& sold) {
    const QString id =
        SalesRepo::createSale(shop, {}, QString::fromUtf8(sold.payment),
                              QString::fromUtf8(sold.user), sold.total, sold.received, sold.change);
    if (*sold.till != '\0') {
        Record sale = *SalesRepo::get(shop, id);
        sale.set(kTillField, sold.till);
        SalesRepo::replace(shop, id, sale);
    }
    return id;
}

TEST_P(DrawerFiguresTest, ExpectedCashIsFloatPlusCashSalesLessChangeLessVoidedCash) {
    const DrawerCase& c = GetParam();
    // Kept apart because now is moved for each sale, and the minutes of a case count from the
    // opening.
    const QDateTime opened = now;
    const Record opening =
        CashSessions::open(shop(), QStringLiteral("u_ana"), QString::fromUtf8(c.floatText));
    for (const SaleCase& sold : c.sales) {
        // The clock is set before the sale is made. The rows need not be in time order: a sale at
        // -5 minutes is made after the drawer was opened but dated before it.
        now = opened.addSecs(sold.minutes * 60);
        const QString id = sell(shop(), sold);
        if (sold.voided) {
            voidSale(shop(), id, QStringLiteral("Engano"), QStringLiteral("u_ana"));
        }
    }
    // Eight hours on, later than the latest sale in the table, which comes 20 minutes after the
    // opening.
    now = opened.addSecs(8 * 3600);

    const DrawerFigures figures = CashSessions::figures(shop(), opening);
    EXPECT_EQ(figures.expectedCents(), c.expectedCents);
    EXPECT_EQ(figures.salesCount, c.salesCount);
    EXPECT_EQ(figures.byPayment, c.byPayment);
    EXPECT_EQ(figures.voidedCash, c.voidedCents);

    // The closing keeps the same figures, and the difference to what was counted.
    const Record closing = CashSessions::close(shop(), opening, QStringLiteral("600,00"));
    EXPECT_EQ(fieldText(closing, cashfield::kKind), QStringLiteral("fecho"));
    EXPECT_EQ(fieldText(closing, cashfield::kOpeningId), fieldText(opening, cashfield::kId));
    EXPECT_EQ(money::toCents(fieldReal(closing, cashfield::kExpected)), c.expectedCents);
    EXPECT_EQ(money::toCents(fieldReal(closing, cashfield::kCounted)), 60000);
    // Counted less expected, so missing cash is negative. With 637.50 expected and 600.00 counted
    // the difference is -37.50, and a drawer holding only its 500 float shows 100.00 too much.
    EXPECT_EQ(money::toCents(fieldReal(closing, cashfield::kDifference)), 60000 - c.expectedCents);
    EXPECT_EQ(fieldWhole(closing, cashfield::kSalesCount), c.salesCount);
    // The record keeps a real amount for each payment code. They are turned back into cents here
    // so that they compare exactly with the table.
    std::map<QString, qint64> stored;
    for (const auto& [code, total] : closing.get(cashfield::kByPayment)->map()) {
        stored[QString::fromStdString(code.toText())] = money::toCents(total.toDouble());
    }
    EXPECT_EQ(stored, c.byPayment);
    // The record that close returns must equal the one stored under its id, so a caller can use it
    // without reading it back.
    EXPECT_EQ(*asRecord(box(boxes::kCashSessions)->read(ss(fieldText(closing, cashfield::kId)))),
              closing);
}

// Expected cash for the second case is 500 + 50 - 12.50 + 100 = 637.50. In the voided case it is
// 200 + 50 + 30, with the 50 counted as voided and taken off again, leaving 230. Card and mobile
// payments count as sales but add nothing to the drawer. In the last case just the first sale
// counts, 100 + 50 - 10 = 140; the others fail on cashier, time or till.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawerFiguresTest,
    ::testing::Values(
        DrawerCase{"FloatOnly", "500", {}, 50000, 0, {}, 0},
        DrawerCase{"CashWithChange",
                   "500,00",
                   {{"dinheiro", 37.5, 50.0, 12.5}, {"dinheiro", 100.0, 100.0, 0.0}},
                   63750,
                   2,
                   {{"dinheiro", 13750}},
                   0},
        DrawerCase{"AVoidedCashSaleGivesItsMoneyBack",
                   "200",
                   {{"dinheiro", 50.0, 100.0, 50.0, true}, {"dinheiro", 30.0, 30.0, 0.0}},
                   23000,
                   1,
                   {{"dinheiro", 3000}},
                   5000},
        DrawerCase{"OtherMethodsLeaveTheDrawerAlone",
                   "0",
                   {{"cartao", 80.0, 80.0, 0.0},
                    {"mpesa", 45.5, 45.5, 0.0},
                    {"emola", 10.0, 10.0, 0.0},
                    {"dinheiro", 20.0, 20.0, 0.0},
                    {"cartao", 15.0, 15.0, 0.0, true}},
                   2000,
                   4,
                   {{"cartao", 8000}, {"mpesa", 4550}, {"emola", 1000}, {"dinheiro", 2000}},
                   0},
        DrawerCase{"OnlyThisCashiersSalesAtThisTillSinceTheOpening",
                   "100",
                   {{"dinheiro", 40.0, 50.0, 10.0},
                    {"dinheiro", 100.0, 100.0, 0.0, false, "u_bento"},
                    {"dinheiro", 100.0, 100.0, 0.0, false, "u_ana", -5},
                    {"dinheiro", 100.0, 100.0, 0.0, false, "u_ana", 20, "B"}},
                   14000,
                   1,
                   {{"dinheiro", 4000}},
                   0}),
    CaseLabel());

using CashSessionsTest = ShopFixture;

TEST_F(CashSessionsTest, ADrawerOpensOnceAndClosesOnce) {
    const QString ana = QStringLiteral("u_ana");
    EXPECT_FALSE(CashSessions::openSession(shop(), ana));
    const Record opening = CashSessions::open(shop(), ana, QStringLiteral("250,50"));
    EXPECT_EQ(CashSessions::openSession(shop(), ana), opening);
    EXPECT_FALSE(CashSessions::openSession(shop(), QStringLiteral("u_bento"))) << "each their own";
    // The same cashier cannot open a second drawer while the first is open, whatever the float.
    EXPECT_THROW(CashSessions::open(shop(), ana, QStringLiteral("10")), RepoError);

    now = now.addSecs(3600);
    CashSessions::close(shop(), opening, QStringLiteral("250.5"));
    EXPECT_FALSE(CashSessions::openSession(shop(), ana));
    try {
        CashSessions::close(shop(), opening, QStringLiteral("250.5"));
        // Reached only when the second close is accepted. FAIL leaves the test at once, since the
        // steps after it assume a drawer closed exactly once.
        FAIL() << "closed twice";
    } catch (const RepoError& refusal) {
        EXPECT_EQ(refusal.sentence(), QStringLiteral("Esta caixa já foi fechada."));
    }
    now = now.addSecs(3600);
    const Record next = CashSessions::open(shop(), ana, QStringLiteral("0"));
    EXPECT_EQ(CashSessions::openSession(shop(), ana), next);
    // Openings and closings share one box: two openings and one closing make 3, so the refused
    // open and the refused second close stored nothing.
    EXPECT_EQ(box(boxes::kCashSessions)->count(), 3u);
}

// A null sentence in the table means that the expected text is built by
// money::twoSeparatorsMessage from what was typed.
TEST_F(CashSessionsTest, RefusesAmountsThatAreNotAmounts) {
    const struct {
        const char* typed;
        const char* sentence;
    } cases[] = {
        {"", "Indique o fundo de caixa."},
        {"   ", "Indique o fundo de caixa."},
        {"1.250,00", nullptr},  // two decimal marks: the till's own sentence
        {"12a", "Valor inválido: 12a"},
    };
    for (const auto& c : cases) {
        try {
            CashSessions::open(shop(), QStringLiteral("u_ana"), QString::fromUtf8(c.typed));
            // Records the failure and goes on, so the other rows are still tried.
            ADD_FAILURE() << "opened with " << c.typed;
        } catch (const RepoError& refusal) {
            EXPECT_EQ(refusal.sentence(),
                      c.sentence ? QString::fromUtf8(c.sentence)
                                 : money::twoSeparatorsMessage(QString::fromUtf8(c.typed)));
        }
    }
    // No refused opening may leave a record behind; one that did would block the valid opening
    // that follows.
    EXPECT_TRUE(box(boxes::kCashSessions)->isEmpty());
    const Record opening = CashSessions::open(shop(), QStringLiteral("u_ana"), QStringLiteral("5"));
    try {
        // An empty count is refused and not taken as 0, which would show the whole float as
        // missing.
        CashSessions::close(shop(), opening, QString());
        ADD_FAILURE() << "closed without the cash counted";
    } catch (const RepoError& refusal) {
        EXPECT_EQ(refusal.sentence(), QStringLiteral("Indique o dinheiro contado."));
    }
}

TEST_F(CashSessionsTest, AdministratorsSeeEveryClosingCashiersTheirOwnNewestFirst) {
    // The hour between rounds gives the closings different dates, without which their order could
    // not be checked. Each drawer is closed before the next round, so u_ana can open again.
    for (const char* user : {"u_ana", "u_bento", "u_ana"}) {
        now = now.addSecs(3600);
        const Record opening =
            CashSessions::open(shop(), QString::fromUtf8(user), QStringLiteral("10"));
        CashSessions::close(shop(), opening, QStringLiteral("10"));
    }
    // u_x has no closings of its own, so the three records come from the administrator flag alone.
    const std::vector<Record> all = CashSessions::closings(shop(), QStringLiteral("u_x"), true);
    ASSERT_EQ(all.size(), 3u);
    // Dates are compared as text. This check proves the order; u_bento closed second of three and
    // would stand in the middle either way.
    EXPECT_GT(fieldText(all[0], cashfield::kDate), fieldText(all[1], cashfield::kDate));
    EXPECT_EQ(fieldText(all[1], cashfield::kUserId), QStringLiteral("u_bento"));
    const std::vector<Record> own = CashSessions::closings(shop(), QStringLiteral("u_ana"), false);
    ASSERT_EQ(own.size(), 2u);
    for (const Record& closing : own) {
        EXPECT_EQ(fieldText(closing, cashfield::kUserId), QStringLiteral("u_ana"));
    }
}

}  // namespace
}  // namespace velastra::test
