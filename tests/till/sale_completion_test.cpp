/*
 * Takes a sale from the cart to the stored records and the printed receipt, and checks what each
 * step leaves behind. The fixture fills the boxes with two products and loads the cart; a test
 * then adds lines, picks a payment, sets the amount and calls finishSale, which reads that same
 * cart. Results are read back from the SaleOutcome, the stored sales, the stock log, the products
 * and the recorded print jobs. The clock, the signed-in user and the printer are shared fixture
 * state, so a test changes them before finishing the sale they should affect.
 */
#include "till/sale_completion.h"

#include <QDate>

#include <stdexcept>

#include "case_label.h"
#include "common/money.h"
#include "common/repo_error.h"
#include "common/utils.h"
#include "documents/pdf_fonts.h"
#include "documents/receipt_printer.h"
#include "documents/roll_printing.h"
#include "pdf_read_back.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "recording_print_service.h"
#include "shop_fixture.h"
#include "store/settings_keys.h"
#include "till/sales_repo.h"

namespace velastra::test {
namespace {

// Case tables live here; their printer is found beside them.
using test::PrintTo;

// A till over real boxes: products made by ProductsRepo, receipts built by ReceiptPrinter and
// handed to a stand-in print dialog, and "u_ana" signed in unless a test signs her out.
class SaleCompletionTest : public ShopFixture {
protected:
    void SetUp() override {
        ShopFixture::SetUp();
        putUser(QStringLiteral("u_ana"), QStringLiteral("Ana Tembe"));
        // 30 units at 12.50, or 100.00 for a box of ten. Ten single units would cost 125.00, so a
        // total shows which of the two prices was charged.
        benuron = ProductsRepo::create(shop(), QStringLiteral("Benuron"), 30, QDate(2026, 1, 31),
                                       12.5, 100.0, 10, QStringLiteral("u_admin"));
        // 8 units at 7.00, with zero for both box price and units per box, so the tests add it by
        // the single unit.
        brufen = ProductsRepo::create(shop(), QStringLiteral("Brufen"), 8, QDate(2026, 1, 31), 7.0,
                                      0.0, 0, QStringLiteral("u_admin"));
        // The cart works from the list handed to it here, so the products must be created first.
        // Later changes in the boxes reach the cart when a finished sale reads products again or a
        // test calls setProducts.
        cart.setProducts(ProductsRepo::list(shop()));
        // busyChanges is declared after completion, but SetUp runs once all members exist, so the
        // observer can write to it.
        completion.setBusyObserver([this](bool busy) { busyChanges.push_back(busy); });
    }

    // Adds one piece per call, as the cashier would; std::nullopt means the cart took it. The id
    // must be in the cart's current list, since the pointer is dereferenced unchecked. A failed
    // ASSERT leaves this helper but not the test, which then goes on with fewer pieces.
    void add(const QString& id, bool isBox, int times = 1) {
        for (int i = 0; i < times; ++i) {
            ASSERT_EQ(cart.addToCart(*cart.product(id), isBox), std::nullopt);
        }
    }

    // Reads the box itself and not the cart's copy of the product. A missing product gives -1,
    // which cannot be mistaken for one that is sold out at 0.
    qint64 stockOf(const QString& id) {
        const auto product = asRecord(box(boxes::kProducts)->read(ss(id)));
        return product ? fieldWhole(*product, "stock", -1) : -1;
    }

    // Movements logged by sales, oldest first.
    std::vector<Record> saleMovements() {
        std::vector<Record> found;
        for (const Record& movement : StockLogRepo::list(shop())) {
            if (fieldText(movement, "reason") == QStringLiteral("Venda")) {
                // Inserting at the front turns the log's order round.
                found.insert(found.begin(), movement);
            }
        }
        return found;
    }

    // Oldest first: the first test finds receipt 1 at index 0 and receipt 2 after it. Tests
    // therefore take back() for the newest sale, which needs the clock moved between sales.
    std::vector<Record> sales() { return SalesRepo::list(shop()); }

    QString benuron;
    QString brufen;
    // Read when a sale is finished, so clearing it in a test is enough to have nobody signed in.
    QString signedIn = QStringLiteral("u_ana");
    Cart cart;
    RecordingPrintService printer;
    // Initialised with the cart, so it has to stay declared after it. The two callbacks look up
    // the printer and the user when they are called, so a test may still change either one after
    // construction.
    SaleCompletion completion{
        shop(), cart,
        [this](const Record& sale) { return ReceiptPrinter::printSale(shop(), sale, printer); },
        [this] { return signedIn; }};
    // The busy states in the order they were reported: true then false for one finished sale.
    std::vector<bool> busyChanges;
};

TEST_F(SaleCompletionTest, TwoSalesInARowPrintReceiptsOneAndTwo) {
    for (int n = 1; n <= 2; ++n) {
        // A minute between the sales gives the receipts the times 09:31 and 09:32 and keeps the
        // stored sales in a known order.
        now = now.addSecs(60);
        add(brufen, false);
        // 10.00 for one Brufen at 7.00 leaves the 3.00 of change in the message.
        cart.setReceivedText(QStringLiteral("10"));
        const SaleOutcome outcome = completion.finishSale();
        EXPECT_TRUE(outcome.completed);
        EXPECT_EQ(outcome.messages,
                  QStringList{QStringLiteral("Venda concluída. • Troco: MZN 3.00")});
    }
    const std::vector<Record> stored = sales();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(*stored[0].get("receiptNo"), Value(1));
    EXPECT_EQ(*stored[1].get("receiptNo"), Value(2));
    ASSERT_EQ(printer.jobs.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(printer.jobs[static_cast<std::size_t>(n)].name, QStringLiteral("Document"));
        const QStringList lines =
            PdfReadBack(printer.jobs[static_cast<std::size_t>(n)].pdf).lineTexts();
        // Both placeholders take n + 1: for n = 0 the line is "Recibo #1 2025-07-04 09:31".
        EXPECT_TRUE(
            lines.contains(QStringLiteral("Recibo #%1 2025-07-04 09:3%2").arg(n + 1).arg(n + 1)))
            << lines.join(" | ").toStdString();
        // The sale stores the user's id; the receipt shows the name that SetUp gave that id.
        EXPECT_TRUE(lines.contains(QStringLiteral("Atendido por: Ana Tembe")));
    }
    EXPECT_EQ(stockOf(brufen), 6);
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false, true, false}));
}

// Boxes and single units of one product are separate lines with their own prices, but its stock
// moves once: 2 x 10 + 3 = 23 units, which leaves 7 of the 30.
TEST_F(SaleCompletionTest, TwoBoxesAndThreeUnitsAreTwoItemsAndOneMovementOfMinus23) {
    add(benuron, true, 2);
    add(benuron, false, 3);
    cart.setReceivedText(QStringLiteral("250"));
    const SaleOutcome outcome = completion.finishSale();

    // 2 x 100.00 + 3 x 12.50 = 237.50, and 250.00 less that is 12.50.
    EXPECT_EQ(outcome.messages, QStringList{QStringLiteral("Venda concluída. • Troco: MZN 12.50")});
    ASSERT_EQ(sales().size(), 1u);
    const Record sale = sales().front();
    // "qty" counts what was sold, boxes on the first item and units on the second, while "units"
    // counts what leaves the stock: 2 boxes of ten are 20.
    const store::ValueList expectedItems = {
        Value(Record{{"productId", ss(benuron)},
                     {"name", "Benuron (Caixa)"},
                     {"price", 100.0},
                     {"qty", 2},
                     {"lineTotal", 200.0},
                     {"units", 20}}),
        Value(Record{{"productId", ss(benuron)},
                     {"name", "Benuron"},
                     {"price", 12.5},
                     {"qty", 3},
                     {"lineTotal", 37.5},
                     {"units", 3}}),
    };
    EXPECT_EQ(*sale.get("items"), Value(expectedItems));
    EXPECT_EQ(*sale.get("total"), Value(237.5));
    EXPECT_EQ(*sale.get("received"), Value(250.0));
    EXPECT_EQ(*sale.get("change"), Value(12.5));
    EXPECT_EQ(*sale.get("userId"), Value("u_ana"));

    const std::vector<Record> movements = saleMovements();
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(*movements[0].get("productId"), Value(ss(benuron)));
    EXPECT_EQ(*movements[0].get("quantityChange"), Value(-23));
    EXPECT_EQ(*movements[0].get("userId"), Value("u_ana"));
    EXPECT_EQ(stockOf(benuron), 7);

    // The product sold was read again, not the whole catalogue, and the cart emptied.
    EXPECT_FALSE(outcome.catalogueReloaded);
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.receivedText(), QString());
    // The cart is empty now, so stockLeft is the stock the cart itself knows. It was 30 when SetUp
    // loaded the list, so 7 shows that Benuron was read again.
    EXPECT_EQ(cart.stockLeft(*cart.product(benuron)), 7);
    EXPECT_EQ(cart.stockLeft(*cart.product(brufen)), 8);
}

TEST_F(SaleCompletionTest, AProductGoneWhileTheReceiptPrintsMakesTheWholeCatalogueReadAgain) {
    // A second completion over the same cart, whose receipt callback removes Brufen. The stock has
    // already been taken at that moment, so the sale completes, and it is the reading of the sold
    // products afterwards that finds one missing and falls back to the whole catalogue.
    SaleCompletion removingWhilePrinting(
        shop(), cart,
        [this](const Record&) {
            ProductsRepo::remove(shop(), brufen);
            return QString();
        },
        [this] { return signedIn; });
    add(brufen, false, 2);
    add(benuron, false, 1);
    cart.setReceivedText(QStringLiteral("50"));

    const SaleOutcome outcome = removingWhilePrinting.finishSale();
    EXPECT_TRUE(outcome.completed);
    EXPECT_TRUE(outcome.catalogueReloaded);
    EXPECT_EQ(cart.product(brufen), nullptr);
    ASSERT_NE(cart.product(benuron), nullptr);
    // Benuron's fresh stock came with the reload: 30 less the one unit sold.
    EXPECT_EQ(cart.stockLeft(*cart.product(benuron)), 29);
}

// Each item keeps the units it took from stock after its own fields, so that a void gives back
// exactly those.
TEST_F(SaleCompletionTest, StoredSaleCarriesNoTimestampNorLineDetails) {
    add(benuron, true);
    add(brufen, false);
    // No amount is typed: for a payment other than cash the cart supplies the total.
    cart.choosePayment(QStringLiteral("mpesa"));
    ASSERT_TRUE(completion.finishSale().completed);
    const Record sale = sales().front();
    EXPECT_EQ(sale.get("timestamp"), nullptr);
    for (const Value& item : sale.get("items")->list()) {
        std::vector<std::string> fields;
        for (const auto& entry : item.map()) {
            fields.push_back(entry.first.toText());
        }
        // Comparing vectors checks the order as well as the names, so a field added anywhere, or
        // "units" moved from the end, fails here.
        EXPECT_EQ(fields, (std::vector<std::string>{"productId", "name", "price", "qty",
                                                    "lineTotal", "units"}));
    }
    const auto& items = sale.get("items")->list();
    EXPECT_EQ(fieldWhole(items[0].map(), "units", -1), 10) << "a box of Benuron";
    EXPECT_EQ(fieldWhole(items[1].map(), "units", -1), 1);
}

// One attempt that finishSale must turn down: the state of the till before it, the single message
// expected and the text left in the amount field.
struct RefusalCase {
    const char* label;
    bool emptyCart;
    const char* payment;
    const char* typed;
    bool signedIn;
    const char* message;
    const char* typedAfter;  // what the amount field holds afterwards
};

class SaleRefusals : public SaleCompletionTest,
                     public ::testing::WithParamInterface<RefusalCase> {};

// A refusal must come before the first write, so each place a sale would leave a trace is checked:
// sales, receipt sequence, print jobs, stock log and stock. The cart has to stay as it was for the
// cashier to correct and retry.
TEST_P(SaleRefusals, NothingIsStoredPrintedOrTakenOffTheStock) {
    const RefusalCase& c = GetParam();
    if (!c.emptyCart) {
        add(benuron, true);  // 100.00
        add(brufen, false);  // 7.00
    }
    cart.choosePayment(QString::fromLatin1(c.payment));
    cart.setReceivedText(QString::fromUtf8(c.typed));
    if (!c.signedIn) {
        signedIn.clear();
    }
    const auto linesBefore = cart.lines().size();

    const SaleOutcome outcome = completion.finishSale();
    EXPECT_EQ(outcome.messages, QStringList{QString::fromUtf8(c.message)});
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(sales().empty());
    // The sequence key does not exist until a first sale, so its absence shows that a refused sale
    // uses up no receipt number.
    EXPECT_FALSE(box(boxes::kKv)->containsKey(settings::kSaleSeq));
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_TRUE(saleMovements().empty());
    EXPECT_EQ(stockOf(benuron), 30);
    EXPECT_EQ(cart.lines().size(), linesBefore);
    EXPECT_EQ(cart.receivedText(), QString::fromUtf8(c.typedAfter));
    // A till left busy would ignore the next finishSale, and the cashier could not retry.
    EXPECT_FALSE(completion.busy());
}

INSTANTIATE_TEST_SUITE_P(
    Sale, SaleRefusals,
    ::testing::Values(RefusalCase{"EmptyCart", true, "dinheiro", "50", true, "Carrinho vazio.",
                                  "50"},
                      RefusalCase{"CashBlank", false, "dinheiro", "", true,
                                  "Por favor, insira o valor recebido.", ""},
                      RefusalCase{"CashOnlyBlanks", false, "dinheiro", "   ", true,
                                  "Por favor, insira o valor recebido.", "   "},
                      RefusalCase{"CashShort", false, "dinheiro", "106.99", true,
                                  "Dinheiro insuficiente. Total: MZN 107.00", "106.99"},
                      RefusalCase{"CashUnreadable", false, "dinheiro", ".", true,
                                  "Dinheiro insuficiente. Total: MZN 107.00", "."},
                      RefusalCase{"CashShortAtTheCents", false, "dinheiro", "106,994", true,
                                  "Dinheiro insuficiente. Total: MZN 107.00", "106,994"},
                      RefusalCase{"CashTwoDecimalMarks", false, "dinheiro", "1.070,00", true,
                                  "Valor inválido: \"1.070,00\". Use uma só vírgula (ou ponto) "
                                  "antes dos cêntimos.",
                                  "1.070,00"},
                      RefusalCase{"NobodySignedIn", false, "dinheiro", "200", false,
                                  "Erro: não foi possível identificar o utilizador.", "200"},
                      RefusalCase{"NobodySignedInCardAmountFilledFirst", false, "cartao", "", false,
                                  "Erro: não foi possível identificar o utilizador.", "107.00"}),
    CaseLabel());

// One sale that goes through; received and change are the values expected in the stored record,
// which for card and mobile money differ from what was typed.
struct AcceptedCase {
    const char* label;
    const char* payment;
    const char* typed;
    double received;
    double change;
    const char* message;
};

class SaleAccepted : public SaleCompletionTest,
                     public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(SaleAccepted, ReceivedAndChangeAsStored) {
    const AcceptedCase& c = GetParam();
    add(benuron, false, 3);  // 37.50
    cart.choosePayment(QString::fromLatin1(c.payment));
    cart.setReceivedText(QString::fromLatin1(c.typed));
    const SaleOutcome outcome = completion.finishSale();
    EXPECT_EQ(outcome.messages, QStringList{QString::fromUtf8(c.message)});
    ASSERT_EQ(sales().size(), 1u);
    const Record sale = sales().front();
    EXPECT_EQ(*sale.get("paymentMethod"), Value(c.payment));
    EXPECT_EQ(*sale.get("total"), Value(37.5));
    EXPECT_EQ(*sale.get("received"), Value(c.received));
    EXPECT_EQ(*sale.get("change"), Value(c.change));
    // Finishing empties the cart but keeps the payment method for the next customer.
    EXPECT_EQ(cart.payment(), QString::fromLatin1(c.payment));
}

// The total is 37.50, and comma and point both work as the decimal mark: "40,25" leaves 2.75. For
// card and mobile money the typed text has no effect, whether blank, 20 or 50: 37.50 is stored as
// received, the change is 0 and the message names no change.
INSTANTIATE_TEST_SUITE_P(
    Sale, SaleAccepted,
    ::testing::Values(
        AcceptedCase{"CashExact", "dinheiro", "37.5", 37.5, 0,
                     "Venda concluída. • Troco: MZN 0.00"},
        AcceptedCase{"CashWithComma", "dinheiro", "40,25", 40.25, 2.75,
                     "Venda concluída. • Troco: MZN 2.75"},
        AcceptedCase{"CashExactWithComma", "dinheiro", "37,50", 37.5, 0,
                     "Venda concluída. • Troco: MZN 0.00"},
        AcceptedCase{"CardBlankStoresTheTotal", "cartao", "", 37.5, 0, "Venda concluída."},
        AcceptedCase{"CardTypedBelowStoresTheTotal", "cartao", "20", 37.5, 0, "Venda concluída."},
        AcceptedCase{"MPesaTypedAboveStoresTheTotal", "mpesa", "50", 37.5, 0, "Venda concluída."},
        AcceptedCase{"EMolaBlanks", "emola", "  ", 37.5, 0, "Venda concluída."}),
    CaseLabel());

// The sale and its stock are already stored when the printer fails, so the failure only adds a
// message ahead of the usual one. The figures are those of a normal sale: 30.00 less 2 x 12.50 is
// 5.00 of change, and 28 units remain.
TEST_F(SaleCompletionTest, APrintFailureStillStoresTheSaleAndTakesTheStock) {
    printer.failWith = "Printer offline";
    add(benuron, false, 2);
    cart.setReceivedText(QStringLiteral("30"));
    const SaleOutcome outcome = completion.finishSale();
    EXPECT_EQ(outcome.messages,
              (QStringList{QStringLiteral("Venda concluída, mas impressão falhou: Printer offline"),
                           QStringLiteral("Venda concluída. • Troco: MZN 5.00")}));
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(sales().size(), 1u);
    EXPECT_EQ(stockOf(benuron), 28);
    EXPECT_EQ(saleMovements().size(), 1u);
    EXPECT_TRUE(cart.isEmpty());
}

// The receipt printer chosen at this till takes the receipt without a dialog; when it fails,
// the dialog opens instead, the sale stands and the cashier is told.
TEST_F(SaleCompletionTest, TheChosenPrinterTakesTheReceiptOrTheDialogOpensInstead) {
    printer.installed = {QStringLiteral("EPSON TM-T20"), QStringLiteral("HP A4")};
    chooseRollPrinter(shop(), QStringLiteral("EPSON TM-T20"));
    add(benuron, false, 1);
    cart.setReceivedText(QStringLiteral("15"));
    EXPECT_EQ(completion.finishSale().messages,
              QStringList{QStringLiteral("Venda concluída. • Troco: MZN 2.50")});
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].printer, QStringLiteral("EPSON TM-T20"));

    // From here the chosen printer turns jobs down, while the choice itself stays set for the
    // shop.
    printer.broken = QStringLiteral("EPSON TM-T20");
    add(benuron, false, 1);
    cart.setReceivedText(QStringLiteral("15"));
    const SaleOutcome outcome = completion.finishSale();
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.messages,
              (QStringList{QStringLiteral("Impressora «EPSON TM-T20»: A impressora não aceitou o "
                                          "trabalho. Foi aberta a janela de impressão."),
                           QStringLiteral("Venda concluída. • Troco: MZN 2.50")}));
    // One job for each sale: the attempt the broken printer refused is not among them, so the
    // second entry is the one that went to the dialog.
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_TRUE(printer.jobs[1].printer.isEmpty()) << "the print dialog";
    EXPECT_EQ(sales().size(), 2u);
    EXPECT_EQ(stockOf(benuron), 28);
}

TEST_F(SaleCompletionTest, WithoutItsFontsNoReceiptButTheSaleStands) {
    PdfFonts::setAssetRoot(QStringLiteral("/nonexistent"));
    add(brufen, false);
    cart.choosePayment(QStringLiteral("cartao"));
    const SaleOutcome outcome = completion.finishSale();
    // The asset root is static and outlives this test, so it is put back right after the sale,
    // before the checks; otherwise later tests in the same process would look for fonts in the
    // wrong place.
    PdfFonts::setAssetRoot(QStringLiteral(":/"));
    EXPECT_EQ(outcome.messages,
              (QStringList{QStringLiteral("Venda concluída, mas impressão falhou: Unable to load "
                                          "asset: \"assets/fonts/DejaVuSans.ttf\"."),
                           QStringLiteral("Venda concluída.")}));
    // The fonts are needed to build the PDF, so the failure comes before anything is handed to the
    // printer.
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(sales().size(), 1u);
    EXPECT_EQ(stockOf(brufen), 7);
}

// The sale is stored once: a product gone from the catalogue while the till still lists it
// is said to have kept its stock, the others are taken, and the cart is emptied, so that
// pressing F12 again stores nothing.
TEST_F(SaleCompletionTest, AProductGoneIsReportedAfterTheSaleIsStoredAndTheCartEmptied) {
    add(benuron, false, 2);
    add(brufen, false, 1);
    add(benuron, true, 1);
    // 2 x 12.50 + 7.00 + 100.00 = 132.00, so the amount is enough and the missing product is the
    // one thing that goes wrong.
    cart.setReceivedText(QStringLiteral("200"));
    // Someone removes Brufen from the catalogue while the till still lists it.
    ProductsRepo::remove(shop(), brufen);

    const SaleOutcome outcome = completion.finishSale();
    // This message takes the place of the usual one with the change. It names the receipt number
    // because the sale exists and must not be entered again.
    EXPECT_EQ(outcome.messages,
              QStringList{QStringLiteral("Venda Nº 1 registada, mas o stock não foi actualizado: "
                                         "Produto não encontrado.")});
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(sales().size(), 1u);
    EXPECT_EQ(printer.jobs.size(), 1u);
    // Benuron's 2 units and a box together.
    EXPECT_EQ(stockOf(benuron), 18);
    // The one movement is Benuron's; a product that is gone leaves none.
    ASSERT_EQ(saleMovements().size(), 1u);
    EXPECT_EQ(*saleMovements()[0].get("quantityChange"), Value(-12));
    EXPECT_TRUE(cart.lines().empty());
    EXPECT_EQ(cart.product(brufen), nullptr);
    EXPECT_EQ(completion.finishSale().messages, QStringList{QStringLiteral("Carrinho vazio.")});
    EXPECT_EQ(sales().size(), 1u);
    EXPECT_FALSE(completion.busy());
}

TEST_F(SaleCompletionTest, CartChangesWhileTheDialogIsOpenDoNotChangeTheSale) {
    add(benuron, true);
    add(benuron, false, 2);
    cart.setReceivedText(QStringLiteral("150"));
    SaleOutcome second;
    // Runs inside the outer finishSale, while the receipt is being printed, so what it does to the
    // cart comes after the sale was put together and before the cart is emptied.
    printer.whileOpen = [&] {
        EXPECT_TRUE(completion.busy());
        // The cashier keeps using the cart and presses "Finalizar Venda" again.
        EXPECT_EQ(cart.inc1(Cart::lineKey(benuron, false)), std::nullopt);
        EXPECT_EQ(cart.addToCart(*cart.product(brufen), false), std::nullopt);
        cart.dec1(Cart::lineKey(benuron, true));
        cart.setReceivedText(QStringLiteral("999"));
        // A call made while busy returns at once with an empty outcome: no message, nothing stored
        // and, as busyChanges shows below, no busy change of its own.
        second = completion.finishSale();
    };
    const SaleOutcome outcome = completion.finishSale();

    EXPECT_TRUE(second.messages.isEmpty());
    EXPECT_FALSE(second.completed);
    // 150.00 less 100.00 + 2 x 12.50 is 25.00, so the 999 typed during printing played no part.
    EXPECT_EQ(outcome.messages, QStringList{QStringLiteral("Venda concluída. • Troco: MZN 25.00")});
    ASSERT_EQ(sales().size(), 1u);
    const Record sale = sales().front();
    EXPECT_EQ(sale.get("items")->list().size(), 2u);
    EXPECT_EQ(*sale.get("total"), Value(125.0));
    EXPECT_EQ(*sale.get("received"), Value(150.0));
    EXPECT_EQ(stockOf(benuron), 18);
    EXPECT_EQ(stockOf(brufen), 8);
    ASSERT_EQ(saleMovements().size(), 1u);
    EXPECT_EQ(*saleMovements()[0].get("quantityChange"), Value(-12));
    // The cart is emptied whole, including the Brufen added while the dialog was open.
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
}

TEST_F(SaleCompletionTest, TheStockIsTakenBeforeThePrintDialogOpens) {
    add(benuron, true);
    add(brufen, false, 2);
    cart.setReceivedText(QStringLiteral("200"));
    // Shows that the hook ran. Without it the checks inside could be skipped and the test would
    // still pass.
    bool looked = false;
    printer.whileOpen = [&] {
        // A power cut now must not leave a stored sale whose stock was never taken.
        looked = true;
        EXPECT_EQ(sales().size(), 1u);
        EXPECT_EQ(stockOf(benuron), 20);
        EXPECT_EQ(stockOf(brufen), 6);
        // One movement for each product sold, Benuron's of 10 units and Brufen's of 2.
        EXPECT_EQ(saleMovements().size(), 2u);
    };
    const SaleOutcome outcome = completion.finishSale();
    EXPECT_TRUE(looked);
    EXPECT_EQ(outcome.messages, QStringList{QStringLiteral("Venda concluída. • Troco: MZN 86.00")});
    // Still two after printing, so the stock is not taken a second time.
    EXPECT_EQ(saleMovements().size(), 2u);
}

TEST_F(SaleCompletionTest, CardAndMobileMoneyStoreTheTotalOfTheCartAsFinished) {
    // The method is chosen first, on an empty cart, and the cart changes afterwards.
    for (const char* method : {"cartao", "mpesa", "emola"}) {
        SCOPED_TRACE(method);
        cart.choosePayment(QString::fromLatin1(method));
        EXPECT_EQ(cart.receivedText(), QString());
        // With card or mobile money the amount field follows the cart's total after each change,
        // without choosing the method again.
        add(brufen, false);  // 7.00
        EXPECT_EQ(cart.receivedText(), QStringLiteral("7.00"));
        add(benuron, false, 2);  // 25.00
        // Takes away the single Brufen, which leaves the two Benuron at 25.00.
        cart.dec1(Cart::lineKey(brufen, false));
        EXPECT_EQ(cart.receivedText(), QStringLiteral("25.00"));
        ASSERT_TRUE(completion.finishSale().completed);
    }
    const std::vector<Record> stored = sales();
    ASSERT_EQ(stored.size(), 3u);
    ASSERT_EQ(printer.jobs.size(), 3u);
    // The clock is not moved between these three sales, so their order is not relied on: the same
    // figures are expected of each.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(*stored[i].get("total"), Value(25.0));
        EXPECT_EQ(*stored[i].get("received"), Value(25.0));
        EXPECT_EQ(*stored[i].get("change"), Value(0.0));
        const QStringList lines = PdfReadBack(printer.jobs[i].pdf).lineTexts();
        EXPECT_TRUE(lines.contains(QStringLiteral("Recebido MZN 25.00")))
            << lines.join(" | ").toStdString();
    }
}

// Every total the till shows, typed exactly as shown, pays for the sale with no change:
// prices with cents whose sums are not exact in binary, by 1 to 10 units.
TEST_F(SaleCompletionTest, ExactCashAsShownIsAcceptedWithNoChange) {
    const double prices[] = {17.85, 0.1, 0.7, 1.15, 2.35, 4.35, 12.99, 33.33, 19.99, 0.29};
    // The fault these cases catch: three units at 17.85 add up to more than 53.55.
    ASSERT_NE(17.85 + 17.85 + 17.85, 53.55);
    for (const double price : prices) {
        // A new product for each price, named after it. The 100 in stock cover the ten sales,
        // which take 1 + 2 + ... + 10 = 55 units.
        const QString id =
            ProductsRepo::create(shop(), QStringLiteral("Produto ") + QString::number(price), 100,
                                 QDate(2027, 1, 31), price, 0.0, 0, QStringLiteral("u_admin"));
        // The cart does not know the new product until it is given the list again.
        cart.setProducts(ProductsRepo::list(shop()));
        for (int qty = 1; qty <= 10; ++qty) {
            SCOPED_TRACE(QString::number(price).toStdString() + " x " + std::to_string(qty));
            now = now.addSecs(1);  // so that the last sale is the newest
            add(id, false, qty);
            const QString shown = Utils::money(cart.total());
            const QString typed = shown.mid(4);  // without "MZN "
            cart.setReceivedText(typed);
            EXPECT_EQ(Utils::money(cart.change()), QStringLiteral("MZN 0.00"));
            const SaleOutcome outcome = completion.finishSale();
            // Stops the test at the first refusal, since the lines left in the cart would be added
            // to the next quantity and hide the real cause.
            ASSERT_TRUE(outcome.completed) << outcome.messages.join(" | ").toStdString();
            EXPECT_EQ(outcome.messages,
                      QStringList{QStringLiteral("Venda concluída. • Troco: MZN 0.00")});
            const Record sale = sales().back();
            // Compared as shown, to the cent: the stored sum may differ from the typed amount in
            // the last binary digits.
            EXPECT_EQ(Utils::money(fieldReal(sale, "change")), QStringLiteral("MZN 0.00"));
            EXPECT_EQ(Utils::money(fieldReal(sale, "received")), shown);
        }
    }
}

// A cash amount far above the total is asked about first: above 100 times the total and at
// least MZN 10,000 above it. Declined, nothing is stored and the amount stays to be corrected.
struct ReceivedBoundCase {
    const char* label;
    int units;             // of Benuron at 12.50
    const char* typed;     // the amount received
    bool confirm;          // the cashier's answer, when asked
    const char* question;  // empty when none is asked
};

class ReceivedBound : public SaleCompletionTest,
                      public ::testing::WithParamInterface<ReceivedBoundCase> {};

TEST_P(ReceivedBound, IsAskedBeforeTheSaleIsStored) {
    const ReceivedBoundCase& c = GetParam();
    QStringList asked;
    // Notes each question, so the test can tell that it was asked once, with the right text, or
    // not at all.
    completion.setConfirm([&](const QString& question) {
        asked << question;
        return c.confirm;
    });
    add(benuron, false, c.units);
    cart.setReceivedText(QString::fromLatin1(c.typed));
    const SaleOutcome outcome = completion.finishSale();

    const QString question = QString::fromUtf8(c.question);
    EXPECT_EQ(asked, question.isEmpty() ? QStringList() : QStringList{question});
    // A sale goes through when nothing had to be asked or when the cashier agreed.
    const bool stored = question.isEmpty() || c.confirm;
    EXPECT_EQ(outcome.completed, stored);
    // Must be an ASSERT, because front() below needs a stored sale.
    ASSERT_EQ(sales().size(), stored ? 1u : 0u);
    if (stored) {
        EXPECT_EQ(Utils::money(fieldReal(sales().front(), "received")),
                  Utils::money(money::readTypedAmount(QString::fromLatin1(c.typed)).value));
    } else {
        // Declining is the cashier's own choice, so no message follows it.
        EXPECT_TRUE(outcome.messages.isEmpty()) << outcome.messages.join(" | ").toStdString();
        EXPECT_EQ(cart.receivedText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(cart.lines().size(), 1u);
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_EQ(stockOf(benuron), 30);
    }
}

// Both conditions must hold. For 37.50, 100 times is 3750.00 and 10,000 above is 10037.50, which
// is itself already asked about. For 312.50, 10,000 above is 10312.50 but 100 times is 31250.00,
// which is still accepted unasked, while one cent more is not. 1000 for 37.50 is under both
// limits.
INSTANTIATE_TEST_SUITE_P(
    Sale, ReceivedBound,
    ::testing::Values(
        // 37.50: the MZN 10,000 above the total is the higher bound.
        ReceivedBoundCase{"JustUnderTenThousandAbove", 3, "10037.49", false, ""},
        ReceivedBoundCase{"TenThousandAboveDeclined", 3, "10037.50", false,
                          "Valor recebido muito alto: MZN 10037.50 Confirmar?"},
        ReceivedBoundCase{"TenThousandAboveConfirmed", 3, "10037,50", true,
                          "Valor recebido muito alto: MZN 10037.50 Confirmar?"},
        ReceivedBoundCase{"AScanInTheAmountDeclined", 3, "6001234567448", false,
                          "Valor recebido muito alto: MZN 6001234567448.00 Confirmar?"},
        // 312.50: 100 times the total is the higher bound.
        ReceivedBoundCase{"AHundredTimesTheTotal", 25, "31250", false, ""},
        ReceivedBoundCase{"ACentAboveAHundredTimes", 25, "31250.01", false,
                          "Valor recebido muito alto: MZN 31250.01 Confirmar?"},
        ReceivedBoundCase{"ABigNoteForASmallSale", 3, "1000", false, ""}),
    CaseLabel());

// No confirm callback is set here, and that counts as a refusal, so a till that cannot ask does
// not store the amount.
TEST_F(SaleCompletionTest, WithNobodyToAskAnAmountFarAboveIsNotTaken) {
    add(benuron, false);
    cart.setReceivedText(QStringLiteral("99999999"));
    EXPECT_FALSE(completion.finishSale().completed);
    EXPECT_TRUE(sales().empty());
}

TEST_F(SaleCompletionTest, CardIsNeverAskedAbout) {
    bool asked = false;
    // Sets the flag and returns true in one expression. A question asked by mistake would thus be
    // agreed to and the sale completed, and the flag is what gives it away.
    completion.setConfirm([&](const QString&) { return asked = true; });
    add(benuron, false);
    cart.choosePayment(QStringLiteral("cartao"));
    cart.setReceivedText(QStringLiteral("99999999"));
    EXPECT_TRUE(completion.finishSale().completed);
    EXPECT_FALSE(asked);
    // The total of one Benuron, not the 99999999 typed.
    EXPECT_EQ(fieldReal(sales().front(), "received"), 12.5);
}

// The reference of a card or mobile money payment, as typed, goes after the sale's own fields;
// a sale without one is stored with exactly the fields it always had.
struct PaymentRefCase {
    const char* label;
    const char* payment;
    const char* typed;
    const char* stored;  // nullptr: no field at all
};

class PaymentRefs : public SaleCompletionTest,
                    public ::testing::WithParamInterface<PaymentRefCase> {};

// The names are compared in order, so the reference has to come after "userId", and a sale without
// one must have the nine fields and nothing else.
TEST_P(PaymentRefs, StoredAfterTheSalesFieldsOnlyWhenGiven) {
    const PaymentRefCase& c = GetParam();
    add(benuron, false);
    cart.choosePayment(QString::fromLatin1(c.payment));
    // Covers the 12.50 in the cash case; the other methods store the total whatever is typed.
    cart.setReceivedText(QStringLiteral("20"));
    cart.setPaymentRef(QString::fromUtf8(c.typed));
    ASSERT_TRUE(completion.finishSale().completed);
    EXPECT_EQ(cart.paymentRef(), QString()) << "the next customer starts without one";
    const Record sale = sales().front();
    std::vector<std::string> fields;
    for (const auto& entry : sale) {
        fields.push_back(entry.first.toText());
    }
    std::vector<std::string> expected{"id",       "receiptNo", "date",
                                      "items",    "total",     "paymentMethod",
                                      "received", "change",    "userId"};
    if (c.stored != nullptr) {
        expected.push_back("paymentRef");
        EXPECT_EQ(*sale.get("paymentRef"), Value(c.stored));
    }
    EXPECT_EQ(fields, expected);
}

// Blanks are cut from the ends only, so the space inside "EM 4411" stays. Text of nothing but
// blanks counts as no reference, and a reference typed for a cash sale is dropped.
INSTANTIATE_TEST_SUITE_P(
    Sale, PaymentRefs,
    ::testing::Values(PaymentRefCase{"MPesa", "mpesa", "MP7H2K9Q", "MP7H2K9Q"},
                      PaymentRefCase{"EMolaTrimmed", "emola", "  EM 4411 ", "EM 4411"},
                      PaymentRefCase{"CardSlip", "cartao", "000123", "000123"},
                      PaymentRefCase{"CardNone", "cartao", "", nullptr},
                      PaymentRefCase{"MPesaBlanks", "mpesa", "   ", nullptr},
                      PaymentRefCase{"CashNeverCarriesOne", "dinheiro", "MP7H2K9Q", nullptr}),
    CaseLabel());

}  // namespace
}  // namespace velastra::test
