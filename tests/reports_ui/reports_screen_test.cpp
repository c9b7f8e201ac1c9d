/*
 * Drives the reports screen inside a test app with simulated clicks and keys, then compares what
 * its labels, lists and dialogs show, what the boxes hold afterwards and what reached the
 * recording print and share services. Each test starts with a shop of its own and a clock fixed at
 * 2025-07-04 09:30. Records are normally stored before `open`, because the screen reads them while
 * loading and sees later ones only after a reload. A dialog's answer is registered with
 * whenDialogOpens before the click that opens it.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <stdexcept>

#include "../products_ui/screen_driver.h"
#include "common/box_names.h"
#include "common/utils.h"
#include "documents/pdf_read_back.h"
#include "documents/recording_print_service.h"
#include "expenses/expenses_repo.h"
#include "faulty_file_system.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "reports/csv_reader.h"
#include "reports/recording_share_service.h"
#include "reports/share_service.h"
#include "reports/ui/reports_screen.h"
#include "reports/ui/sales_chart.h"
#include "store/box_store.h"
#include "store/settings_keys.h"
#include "sync/last_contact.h"
#include "sync/server_link.h"
#include "till/cash_sessions.h"
#include "till/ui/closings_screen.h"
#include "ui/row_list_model.h"
#include "ui/title_bar.h"

using namespace velastra;
using store::Value;
using velastra::test::TestApp;

namespace {

// Looks the box up again at each call, so a test that has reopened the boxes reads the new one and
// not a box held from before.
std::shared_ptr<store::RecordBox> box(Shop& shop, const char* name) {
    return shop.store().find(name);
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared, with `init` before and `cleanup`
// after each run; a slot with a `_data` partner runs once per row. The methods under plain
// `private` are helpers and are not run. State passes between a test and its helpers through the
// fields, which `init` fills anew, except `_userId`, set by `open`.
class ReportsScreenTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadingShowsNoActions();
    void onlyAdministratorsChangeTheShop();
    void summaryOfTodaysSales();
    void noSalesTodayShowsZeroAndNoChips();
    void emptyTabsSayWhy();
    void recentRowsShowPaymentMomentAndUser();
    void expiryTabShowsBothSections();
    void detailsDialogAndReprint_data();
    void detailsDialogAndReprint();
    void exportOffersTheDailyReport();
    void failedExportShowsWhy();
    void thresholdsDialog_data();
    void thresholdsDialog();
    void shopDialogStoresTrimmedTexts();
    void savingOnlyThePhoneKeepsTheReceiptsShop();
    void failedSettingsWritesAreShownAndSurvived();
    void unreadableStockIsShownNotFatal();
    void cancelledShopDialogChangesNothing();
    void periodChoiceShowsThePeriodsFigures();
    void otherPeriodAsksForTwoDates();
    void whoMayVoidASale_data();
    void whoMayVoidASale();
    void voidingGivesStockBackAndLeavesTheFigures();
    void csvExportOffersThePeriodsFiles();
    void periodSalesAndSearch_data();
    void periodSalesAndSearch();
    void pagesOfOlderSales();
    void saleFoundByNumberIsReprinted();
    void tillChoiceNarrowsTheFigures();
    void closingsOpenFromTheReports_data();
    void closingsOpenFromTheReports();
    void everyActionIsATabStop();
    void noticeWhileTheServerIsOutOfReach_data();
    void noticeWhileTheServerIsOutOfReach();

private:
    ReportsScreen* open(const QString& role = "caixa");
    // Picks the period of that label in the title bar's choice.
    void choosePeriod(ReportsScreen* screen, const QString& label);
    // Opens the details of the recent sale at `row` and gives the dialog to `answer`.
    void openDetails(ReportsScreen* screen, int row, const std::function<void(QDialog*)>& answer);
    // A product with stock 10 (5 units a box) and today's sale of 1 box and 2 units of it.
    QString addProductAndSale();
    QWidget* tab(int index);
    QStringList texts(QWidget* root, const QString& objectName) const;
    void addSale(int receiptNo, double total, const QString& pay, const QString& date,
                 const QString& userId, const QString& till = {});
    void addProduct(const QString& name, qint64 stock, const QString& expiry);
    // Stores a sale, shows it and reprints it; gives the receipt's lines.
    QStringList receiptOfANewSale(ReportsScreen* screen);
    // Two years of sales up to today, two a day: at 08:00 the shop's own, numbered 1 to 730
    // oldest first, and at 15:00 one of the linked till "A", numbered.
    void addTwoYearsOfSales();
    // Chooses "Outro período" from `first` to `last`.
    void askPeriod(ReportsScreen* screen, QDate first, QDate last);

    std::unique_ptr<TestApp> _app;
    std::unique_ptr<test::FixedClock> _clock;
    std::shared_ptr<test::RecordingPrintService> _printer;
    std::shared_ptr<test::RecordingShareService> _share;
    // Id of the user signed in by the last `open`; tests compare it with voidedBy and open cash
    // sessions in its name.
    QString _userId;
};

void ReportsScreenTest::init() {
    // The clock is fixed before the app is built, so that the app's start already sees the fixed
    // day.
    _clock = std::make_unique<test::FixedClock>();  // 2025-07-04 09:30
    _app = std::make_unique<TestApp>();
    // New recorders for each run: the tests count jobs and offers from zero, so those of an
    // earlier row must not be carried over.
    _printer = std::make_shared<test::RecordingPrintService>();
    _share = std::make_shared<test::RecordingShareService>();
}

void ReportsScreenTest::cleanup() {
    // The app goes before the clock, so that the fixed time is still in place while the app
    // closes.
    _app.reset();
    _clock.reset();
}

// Opens "Relatórios" from the home screen as a user of `role`, with the recording services in
// place of real ones, and waits for the first load to end. Gives null when no reports screen is
// visible. The outcome of the wait is dropped, so a load that takes longer shows only in the
// caller's own checks.
ReportsScreen* ReportsScreenTest::open(const QString& role) {
    ModuleServices services;
    services.print = _printer;
    services.share = _share;
    _userId = test::openFromHome(*_app, role, "Relatórios", services);
    auto* screen = _app->visible<ReportsScreen>();
    if (screen != nullptr) {
        (void)QTest::qWaitFor([screen] { return !screen->isLoading(); });
    }
    return screen;
}

// Clicks the middle of the tab, as a user would, and gives the content the click brought up. Index
// 0 is the sales, 1 low stock, 2 expiry and, for a period other than today, 3 the best sellers.
// The type of the content depends on what there is to show: a QLabel when the tab is empty,
// otherwise a list or a scroll area, so callers cast it and check for null.
QWidget* ReportsScreenTest::tab(int index) {
    auto* screen = _app->visible<ReportsScreen>();
    QTest::mouseClick(screen->tabBar(), Qt::LeftButton, {},
                      screen->tabBar()->tabRect(index).center());
    return screen->tabContent();
}

// Collects the texts of the labels below `root` that have this object name, in the order
// findChildren gives them, which the tests compare with the order expected on the screen. A null
// name, as in QString(), matches labels of whatever name; the question asked before voiding a sale
// is read that way.
QStringList ReportsScreenTest::texts(QWidget* root, const QString& objectName) const {
    QStringList found;
    for (QLabel* label : root->findChildren<QLabel*>(objectName)) {
        found << label->text();
    }
    return found;
}

void ReportsScreenTest::addSale(int receiptNo, double total, const QString& pay,
                                const QString& date, const QString& userId, const QString& till) {
    store::Record item;
    item.set("name", "Paracetamol");
    item.set("qty", 2);
    item.set("price", total / 2);
    item.set("lineTotal", total);
    store::Record sale;
    // The till goes into the id because tills may use the same number: receipt 1 is "s_1" without
    // a till and "s_A1" at till "A". Storing the same till and number twice replaces the first
    // sale.
    const std::string id = "s_" + till.toStdString() + std::to_string(receiptNo);
    sale.set("id", id);
    if (!till.isEmpty()) {
        sale.set("till", till.toStdString());
    }
    sale.set("receiptNo", receiptNo);
    // 42 is not an item record. It sits in each sale stored here, so the details, the receipt and
    // the best sellers all have to pass over it.
    sale.set("items", store::ValueList{Value(item), Value(42)});
    sale.set("total", total);
    sale.set("paymentMethod", pay.toStdString());
    // With no user given the field is left out rather than stored empty; the rows then show "Por:
    // N/A".
    if (!userId.isEmpty()) {
        sale.set("userId", userId.toStdString());
    }
    sale.set("date", date.toStdString());
    box(_app->shop(), boxes::kSales)->write(id, Value(sale));
}

void ReportsScreenTest::addProduct(const QString& name, qint64 stock, const QString& expiry) {
    store::Record product;
    // The id comes from the name, so a second product of the same name replaces the first.
    const std::string id = "p_" + name.toStdString();
    product.set("id", id);
    product.set("name", name.toStdString());
    product.set("stock", stock);
    product.set("expiry", expiry.toStdString());
    box(_app->shop(), boxes::kProducts)->write(id, Value(product));
}

void ReportsScreenTest::loadingShowsNoActions() {
    // An administrator is remembered before the screen is built, so that the count after loading
    // includes "Alertas" and "Loja", which other roles do not get.
    const QString admin = _app->addUser("Ana", "ana", "senha-forte", "admin");
    _app->remember(admin);
    // Built directly and not through `open`, which waits until loading is over: this test has to
    // look at the screen before that.
    ReportsScreen screen(_app->shop(), _printer, _share);
    QVERIFY(screen.isLoading());
    QVERIFY(screen.tabBar() == nullptr);
    // The buttons are collected once, during loading, and counted again afterwards. The test
    // therefore relies on them existing from the start, with only their visibility changing.
    const QList<QAbstractButton*> actions = screen.titleBar()->findChildren<QAbstractButton*>();
    const auto shown = [&] {
        return std::count_if(actions.begin(), actions.end(), [&](QAbstractButton* action) {
            // The test does not show the screen, so isVisible would be false for its buttons;
            // isVisibleTo tells whether a button would appear together with the screen. The back
            // button stays available during loading and is left out of the count.
            return action->isVisibleTo(&screen) && action != screen.titleBar()->backButton();
        });
    };
    QCOMPARE(shown(), 0);
    // QTRY_VERIFY runs the event loop while it waits, which gives the load a chance to finish.
    QTRY_VERIFY(!screen.isLoading());
    QVERIFY(screen.tabBar() != nullptr);
    // The six are refresh, "Alertas", "Loja", PDF, CSV and the cash closings.
    QCOMPARE(shown(), 6);
    QVERIFY(screen.periodChoice()->isVisibleTo(&screen));
}

// "Alertas" and "Loja" change the shop: administrators only. A cashier or a pharmacist does
// not see them, and a user changed since the screen was drawn is refused.
void ReportsScreenTest::onlyAdministratorsChangeTheShop() {
    for (const char* role : {"caixa", "farmaceutico"}) {
        ReportsScreen* screen = open(role);
        QVERIFY(screen != nullptr);
        QVERIFY(test::button(screen->titleBar(), "PDF") != nullptr);
        QVERIFY(test::button(screen->titleBar(), "Alertas") == nullptr);
        QVERIFY(test::button(screen->titleBar(), "Loja") == nullptr);
        _app = std::make_unique<TestApp>();  // a shop of its own for the next role
    }
    ReportsScreen* screen = open("admin");
    QAbstractButton* shop = test::button(screen->titleBar(), "Loja");
    QVERIFY(shop != nullptr);
    // The screen stays drawn for the administrator while a cashier becomes the current user. The
    // button pointer is still valid and visible, so the refusal has to come from a check made at
    // the click and not from hiding the button.
    const QString cashier = _app->addUser("Rui", "rui", "senha-forte", "caixa");
    _app->remember(cashier);
    test::click(shop);
    QCOMPARE(_app->toast(), "Sem permissão para alterar a loja.");
}

void ReportsScreenTest::summaryOfTodaysSales() {
    // Sale 1 falls a minute before midnight and sale 2 exactly on it, so the day has to begin at
    // 00:00 inclusive: 100 + 50.5 + 20 + 7 = 177.50 over 4 receipts.
    addSale(1, 999, "cartao", "2025-07-03T23:59:00.000", "");
    addSale(2, 100, "mpesa", "2025-07-04T00:00:00.000", "");
    addSale(3, 50.5, "dinheiro", "2025-07-04T08:00:00.000", "");
    addSale(4, 20, "mpesa", "2025-07-04T09:00:00.000", "");
    addSale(5, 7, "bitcoin", "2025-07-04T09:10:00.000", "");
    ReportsScreen* screen = open("admin");
    QVERIFY(screen != nullptr);
    // A till never linked: no till to choose.
    QVERIFY(!screen->tillChoice()->isVisible());
    QCOMPARE(texts(screen, "summaryHeading"), QStringList{"Vendas de Hoje (2025-07-04)"});
    QCOMPARE(texts(screen, "metricTitle"), (QStringList{"Total do Dia", "Talões"}));
    QCOMPARE(texts(screen, "metricValue"), (QStringList{"MZN 177.50", "4"}));
    // Payments of one kind are added together, 100 + 20 for M-Pesa. A code without a label,
    // "bitcoin", is shown as it is stored.
    QCOMPARE(texts(screen, "chipText"),
             (QStringList{"M-Pesa: MZN 120.00", "Dinheiro: MZN 50.50", "bitcoin: MZN 7.00"}));
    // The title actions appear once loaded.
    for (const char* action :
         {"Actualizar (F5)", "Alertas", "Loja", "PDF", "Exportar CSV", "Fechos de caixa"}) {
        QVERIFY(test::button(screen->titleBar(), action) != nullptr);
    }

    // "Actualizar" reads sales stored since.
    addSale(6, 10, "cartao", "2025-07-04T09:20:00.000", "");
    test::click(test::button(screen->titleBar(), "Actualizar (F5)"));
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(texts(screen, "metricValue"), (QStringList{"MZN 187.50", "5"}));
    // Cartão with 10.00 comes after bitcoin with 7.00, so the chips do not run by amount; a kind
    // of payment first seen later goes to the end.
    QCOMPARE(texts(screen, "chipText").last(), QString("Cartão: MZN 10.00"));
    // And so does F5, wherever the focus is on the screen.
    addSale(7, 12.5, "cartao", "2025-07-04T09:25:00.000", "");
    screen->window()->activateWindow();
    // Key events reach a shortcut only while its window is active, so the test waits for that
    // before pressing F5.
    QVERIFY(QTest::qWaitForWindowActive(screen->window()));
    screen->periodChoice()->setFocus();
    QTest::keyClick(screen->periodChoice(), Qt::Key_F5);
    // The key presses the button as a click does, a moment later.
    QTRY_COMPARE(texts(screen, "metricValue"), (QStringList{"MZN 200.00", "6"}));
}

void ReportsScreenTest::noSalesTodayShowsZeroAndNoChips() {
    // The only sale belongs to yesterday, so today must show zeros under the usual heading and not
    // an empty screen.
    addSale(1, 999, "cartao", "2025-07-03T23:59:00.000", "");
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    QCOMPARE(texts(screen, "summaryHeading"), QStringList{"Vendas de Hoje (2025-07-04)"});
    QCOMPARE(texts(screen, "metricValue"), (QStringList{"MZN 0.00", "0"}));
    // The widget that holds the chips has to be missing altogether, not just empty.
    QVERIFY(screen->findChildren<QWidget*>("chips").isEmpty());
}

void ReportsScreenTest::emptyTabsSayWhy() {
    // A threshold of 3 differs from the default of 5, so the message must quote the stored
    // setting. Stock 4 lies just above 3 but would count as low under the default, and the expiry
    // date lies far beyond the default 30 days.
    box(_app->shop(), settings::kBox)->write(settings::kLowStockThreshold, Value(3));
    addProduct("Amoxicilina", 4, "2026-01-01");
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    QCOMPARE(screen->tabBar()->currentIndex(), 0);
    const QStringList expected = {
        "Nenhuma venda neste período.",
        "Tudo OK. Nenhum produto com stock baixo (≤ 3).",
        "Nenhum produto expirado ou a expirar em breve.",
    };
    for (int i = 0; i < 3; ++i) {
        // An empty tab's content is the label itself, so the cast gives null if the tab shows a
        // list instead.
        auto* empty = qobject_cast<QLabel*>(tab(i));
        QVERIFY2(empty != nullptr, qPrintable(expected[i]));
        QCOMPARE(empty->text(), expected[i]);
    }
}

void ReportsScreenTest::recentRowsShowPaymentMomentAndUser() {
    ReportsScreen* screen = nullptr;
    {
        // The user is added first because the sale needs the id, and the row turns that id into
        // the user's name.
        const QString ana = _app->addUser("Rosa Caixa", "rosa", "senha-forte", "caixa");
        addSale(1, 10, "emola", "2025-07-01T14:05:00.000", ana);
        addSale(2, 20, "xpto", "2025-07-02T08:07:00.000", "u_gone");
        addSale(3, 30, "mpesa", "2025-07-02T09:00:00.000", "");
        screen = open();
    }
    QVERIFY(screen != nullptr);
    // The three sales are from 1 and 2 July, so the list for today would be empty.
    choosePeriod(screen, "Este mês");
    QWidget* recent = screen->tabContent();
    QCOMPARE(texts(recent, "saleTitle"),
             (QStringList{"Total: MZN 30.00", "Total: MZN 20.00", "Total: MZN 10.00"}));
    // The list runs newest first. A user id that matches no user and a sale without a user both
    // read "N/A", and the unknown payment code "xpto" is shown as stored.
    QCOMPARE(texts(recent, "saleSubtitle"),
             (QStringList{"M-Pesa  •  2025-07-02 09:00  •  Por: N/A",
                          "xpto  •  2025-07-02 08:07  •  Por: N/A",
                          "E-Mola  •  2025-07-01 14:05  •  Por: Rosa Caixa"}));
}

void ReportsScreenTest::expiryTabShowsBothSections() {
    // With today at 2025-07-04 and the default 30 days, the window ends on 2025-08-03. Aspirina
    // expired yesterday; Bepanthene, on its last day, still counts as expiring; Cetirizina is on
    // the window's last day; Dipirona is one day past it and appears in neither section.
    addProduct("Aspirina", 50, "2025-07-03");
    addProduct("Bepanthene", 1, "2025-07-04");
    addProduct("Cetirizina", 50, "2025-08-03");
    addProduct("Dipirona", 50, "2025-08-04");
    // Two linked tills sold the last units while offline.
    addProduct("Enalapril", -2, "2026-01-01");
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    QWidget* expiry = tab(2);
    QCOMPARE(texts(expiry, "sectionHeading"), (QStringList{"Expirados", "A expirar (em 30 dias)"}));
    QStringList rows;
    for (QListView* list : expiry->findChildren<QListView*>()) {
        // The rows are read from the model, so the check does not depend on which of them are
        // painted.
        for (const ui::ListRow& row : qobject_cast<ui::RowListModel*>(list->model())->rows()) {
            rows << row.title + " " + row.trailing;
        }
    }
    QCOMPARE(rows, (QStringList{"Aspirina Validade: 2025-07-03", "Bepanthene Validade: 2025-07-04",
                                "Cetirizina Validade: 2025-08-03"}));
    // One scrolling list: the sections show every row and never scroll on their own.
    QVERIFY(qobject_cast<QScrollArea*>(expiry) != nullptr);
    for (QListView* list : expiry->findChildren<QListView*>()) {
        // The layout gives the list its height only after the tab is shown, hence the retry before
        // the exact comparisons below.
        QTRY_VERIFY(list->height() > 0);
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        // As tall as its rows together, a list has nothing left to scroll, and scrolling is left
        // to the area around both sections.
        QCOMPARE(list->height(), list->sizeHintForRow(0) * list->model()->rowCount());
    }
    auto* low = qobject_cast<QListView*>(tab(1));
    QVERIFY(low != nullptr);
    const auto& lowRows = qobject_cast<ui::RowListModel*>(low->model())->rows();
    QCOMPARE(lowRows.size(), size_t{2});
    // The negative stock comes ahead of Bepanthene although its name sorts later, and asks for a
    // count. It also has a colour of its own, while the invalid colour of the next row means that
    // none was set.
    QCOMPARE(lowRows[0].title + " " + lowRows[0].trailing,
             QString("Enalapril Stock: -2  •  Contagem necessária"));
    QCOMPARE(lowRows[0].trailingColor, QColor(0xB7, 0x1C, 0x1C));
    QCOMPARE(lowRows[1].title + " " + lowRows[1].trailing, QString("Bepanthene Stock: 1"));
    QVERIFY(!lowRows[1].trailingColor.isValid());
}

// One row for each button that ends the dialog, with the number of print jobs it has to produce.
// The checks on the dialog's texts and on the stored sale are the same for both.
void ReportsScreenTest::detailsDialogAndReprint_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("printed");
    QTest::newRow("Fechar") << "Fechar" << 0;
    QTest::newRow("Imprimir") << "Imprimir" << 1;
}

void ReportsScreenTest::detailsDialogAndReprint() {
    QFETCH(QString, answer);
    QFETCH(int, printed);
    addSale(7, 30, "cartao", "2025-06-30T18:45:00.000", "");
    // addSale stores no payment reference, so the sale is read back, given one and written again.
    // The leading zeros must survive in the dialog and on the receipt, which would fail if the
    // reference were handled as a number.
    store::Record withRef = box(_app->shop(), boxes::kSales)->read("s_7")->map();
    withRef.set("paymentRef", "000451");
    box(_app->shop(), boxes::kSales)->write("s_7", Value(withRef));
    // The receipt counter is set to the sale's own number, so a reprint that took a new one would
    // leave 8 here and fail the check at the end.
    box(_app->shop(), settings::kBox)->write(settings::kSaleSeq, Value(7));
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    // Sold last month: the list follows the period chosen.
    choosePeriod(screen, "Mês anterior");
    const std::optional<Value> before = box(_app->shop(), boxes::kSales)->read("s_7");

    QString title;
    QStringList starts;
    QStringList ends;
    QStringList reference;
    bool answered = false;
    // The handler only copies texts out and presses the button. The comparisons follow afterwards
    // because the dialog is over by then, and because a failed QCOMPARE inside the lambda would
    // return from the lambda and not from the test.
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        starts = texts(dialog, "detailStart");
        ends = texts(dialog, "detailEnd");
        reference = texts(dialog, "paymentRef");
        test::click(test::button(dialog, answer));
        answered = true;
    });
    test::click(test::button(screen->tabContent(), "Ver detalhes"));
    QTRY_VERIFY(answered);
    QCOMPARE(title, QString("Venda #7 — 2025-06-30 18:45"));
    QCOMPARE(starts, (QStringList{"Paracetamol", "Pagamento: Cartão"}));
    QCOMPARE(ends, (QStringList{"MZN 15.00 × 2 = MZN 30.00", "Total: MZN 30.00"}));
    QCOMPARE(reference, QStringList{"Referência: 000451"});
    // The job may arrive after the dialog has closed, so the count is retried and not read once.
    QTRY_COMPARE(static_cast<int>(_printer->jobs.size()), printed);
    if (printed > 0) {
        QVERIFY(_printer->jobs[0].pdf.startsWith("%PDF"));
        QVERIFY(test::PdfReadBack(_printer->jobs[0].pdf).lineTexts().contains("Referência 000451"));
    }
    // A reprint takes no new receipt number and leaves the sale as it was.
    QCOMPARE(box(_app->shop(), settings::kBox)->read(settings::kSaleSeq)->toWhole(), qint64{7});
    QVERIFY(box(_app->shop(), boxes::kSales)->read("s_7") == before);
}

void ReportsScreenTest::exportOffersTheDailyReport() {
    addSale(1, 10, "cartao", "2025-07-04T08:00:00.000", "");
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    test::click(test::button(screen->titleBar(), "PDF"));
    QTRY_COMPARE(_share->offers.size(), size_t{1});
    QCOMPARE(_share->offers[0].fileName, QString("relatorio_2025-07-04.pdf"));
    // PDF files begin with %PDF, so this tells a document from empty or unrelated bytes.
    QVERIFY(_share->offers[0].bytes.startsWith("%PDF"));
}

void ReportsScreenTest::failedExportShowsWhy() {
    // Makes the recording service fail with this text; the toast has to carry it after its own
    // prefix, so the user learns the cause.
    _share->failWith = "disco cheio";
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    test::click(test::button(screen->titleBar(), "PDF"));
    QTRY_COMPARE(_app->toast(), QString("Falha ao exportar: disco cheio"));
}

// For each row: what is typed into the two fields, what the settings hold afterwards, and what the
// low stock tab then shows, either the first product's name or the text of the empty list.
void ReportsScreenTest::thresholdsDialog_data() {
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("days");
    QTest::addColumn<qint64>("storedLow");
    QTest::addColumn<qint64>("storedDays");
    QTest::addColumn<QString>("lowTab");
    // An empty field keeps the current 5, while 0 days is a valid value and leaves a window of
    // today alone.
    QTest::newRow("empty low keeps it") << ""
                                        << "0" << qint64{5} << qint64{0} << "Bepanthene";
    QTest::newRow("leading zeros") << "007"
                                   << "7" << qint64{7} << qint64{7} << "Bepanthene";
    // The fields take digits only, so "-1a0" arrives as 10 and "3x" as 3.
    QTest::newRow("symbols dropped") << "-1a0"
                                     << "3x" << qint64{10} << qint64{3} << "Bepanthene";
    QTest::newRow("zero threshold")
        << "0"
        << "30" << qint64{0} << qint64{30} << "Tudo OK. Nenhum produto com stock baixo (≤ 0).";
    // Twenty nines do not fit in 64 bits, so the low threshold stays at 5. The days are the
    // largest qint64, which is accepted as it is; the expiry window must then still hold both
    // products and not wrap round.
    QTest::newRow("too large keeps it")
        << "99999999999999999999"
        << "9223372036854775807" << qint64{5} << std::numeric_limits<qint64>::max() << "Bepanthene";
}

void ReportsScreenTest::thresholdsDialog() {
    QFETCH(QString, low);
    QFETCH(QString, days);
    QFETCH(qint64, storedLow);
    QFETCH(qint64, storedDays);
    QFETCH(QString, lowTab);
    addProduct("Bepanthene", 1, "2025-07-04");
    addProduct("Cetirizina", 50, "2025-07-10");
    ReportsScreen* screen = open("admin");
    QVERIFY(screen != nullptr);
    QStringList initial;
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        for (const char* label : {"Limiar de Stock Baixo (≤)", "Avisar Validade em (dias)"}) {
            QLineEdit* edit = test::field(dialog, label);
            initial << edit->text();
            // The fields start with the current values, so without clearing them "7" would be
            // typed after the existing "5" or "30".
            edit->clear();
        }
        QTest::keyClicks(test::field(dialog, "Limiar de Stock Baixo (≤)"), low);
        QTest::keyClicks(test::field(dialog, "Avisar Validade em (dias)"), days);
        test::click(test::button(dialog, "Guardar"));
        answered = true;
    });
    test::click(test::button(screen->titleBar(), "Alertas"));
    QTRY_VERIFY(answered);
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(initial, (QStringList{"5", "30"}));
    QCOMPARE(box(_app->shop(), settings::kBox)->read(settings::kLowStockThreshold)->toWhole(),
             storedLow);
    QCOMPARE(box(_app->shop(), settings::kBox)->read(settings::kExpiryWarnDays)->toWhole(),
             storedDays);
    // Saving makes the screen load again; its figures have to use the new thresholds at once,
    // without a press of "Actualizar".
    QCOMPARE(screen->figures().lowStockThreshold(), storedLow);
    QCOMPARE(screen->figures().expiryWarnDays(), storedDays);

    QWidget* lowContent = tab(1);
    auto* lowList = qobject_cast<QListView*>(lowContent);
    // With a threshold of 0, Bepanthene's stock of 1 is no longer low and the tab holds a label in
    // place of the list, so the text is taken from whichever of the two is there.
    const QString shown =
        lowList != nullptr ? qobject_cast<ui::RowListModel*>(lowList->model())->rows().at(0).title
                           : qobject_cast<QLabel*>(lowContent)->text();
    QCOMPARE(shown, lowTab);
    // Cetirizina expires in 6 days: inside every window but 0 and 3 days.
    const size_t soon = screen->figures()._expiringSoon().size();
    QCOMPARE(soon, storedDays >= 6 ? size_t{2} : size_t{1});
    // Neither product has expired, as Bepanthene's last day is today, so the "Expirados" heading
    // is left out and only the one with the number of days remains.
    QCOMPARE(texts(tab(2), "sectionHeading"),
             QStringList{"A expirar (em " + QString::number(storedDays) + " dias)"});
}

void ReportsScreenTest::shopDialogStoresTrimmedTexts() {
    ReportsScreen* screen = open("admin");
    QVERIFY(screen != nullptr);
    // The order of these labels is also the order of the texts in `initial`, which the comparisons
    // below rely on.
    const QStringList labels = {"Nome da farmácia", "Endereço (opcional)", "Telefone (opcional)",
                                "Mensagem do recibo (opcional)"};
    QStringList initial;
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        for (const QString& label : labels) {
            initial << test::field(dialog, label)->text();
        }
        // Typed keys are ASCII only in Qt Test; the accented name is pasted.
        test::field(dialog, "Nome da farmácia")->clear();
        // The spaces at both ends must be gone from the stored name.
        test::field(dialog, "Nome da farmácia")->insert("  Farmácia Sol  ");
        test::field(dialog, "Endereço (opcional)")->clear();
        test::field(dialog, "Telefone (opcional)")->clear();
        QTest::keyClicks(test::field(dialog, "Telefone (opcional)"), "+258 84 000");
        test::click(test::button(dialog, "Guardar"));
        answered = true;
    });
    test::click(test::button(screen->titleBar(), "Loja"));
    QTRY_VERIFY(answered);
    // A fresh shop starts with what its receipts print.
    QCOMPARE(initial, (QStringList{"Farmácia Tovane, E.I", "Bairro de Lumbela, Marrende",
                                   "+258 84 612 9050", "Obrigado pela preferência!"}));
    QTRY_COMPARE(_app->toast(), QString("Definições guardadas."));
    const auto kv = box(_app->shop(), settings::kBox);
    QCOMPARE(QString::fromStdString(kv->read(settings::kShopName)->text()),
             QString("Farmácia Sol"));
    QCOMPARE(QString::fromStdString(kv->read(settings::kShopPhone)->text()),
             QString("+258 84 000"));
    // A field emptied is stored as the empty text; one left as it was is not stored.
    QVERIFY(kv->read(settings::kShopAddress)->text().empty());
    QVERIFY(!kv->containsKey(settings::kReceiptFooter));

    // The next dialog starts from what was stored, and the receipt prints it.
    initial.clear();
    // This second dialog is only read. It is ended with "Cancelar", so it stores nothing over the
    // first one's result.
    test::whenDialogOpens([&](QDialog* dialog) {
        for (const QString& label : labels) {
            initial << test::field(dialog, label)->text();
        }
        test::click(test::button(dialog, "Cancelar"));
    });
    test::click(test::button(screen->titleBar(), "Loja"));
    // `initial` was emptied before, so four entries mean that the second dialog has opened and
    // been read.
    QTRY_COMPARE(initial.size(), 4);
    QCOMPARE(initial,
             (QStringList{"Farmácia Sol", "", "+258 84 000", "Obrigado pela preferência!"}));
    const QStringList receipt = receiptOfANewSale(screen);
    QVERIFY(receipt.contains("Farmácia Sol"));
    QVERIFY(receipt.contains("Obrigado pela preferência!"));
    // The emptied address has to disappear from the receipt; falling back to the default for an
    // empty text would bring this line back.
    QVERIFY(!receipt.contains("Bairro de Lumbela, Marrende"));
    test::click(test::button(screen->titleBar(), "PDF"));
    QTRY_COMPARE(_share->offers.size(), size_t{1});
    // The daily report takes its heading from the same stored name as the receipt.
    QVERIFY(test::PdfReadBack(_share->offers[0].bytes)
                .lineTexts()
                .contains("Farmácia Sol — Relatório"));
}

// Stores receipt 1 for today, reloads the screen so that it shows, and prints it from its details.
// The shop should have no other sale for today, and the printer no job yet: the second wait ends
// as soon as there is a job of whatever origin. Gives an empty list if a wait runs out, so that a
// caller looking for a line fails there.
QStringList ReportsScreenTest::receiptOfANewSale(ReportsScreen* screen) {
    addSale(1, 10, "cartao", "2025-07-04T08:00:00.000", "");
    test::click(test::button(screen->titleBar(), "Actualizar (F5)"));
    // QTRY_VERIFY cannot be used in this method: on failure it returns without a value, and a list
    // has to be given back.
    if (!QTest::qWaitFor([screen] { return !screen->isLoading(); })) {
        return {};
    }
    test::whenDialogOpens([](QDialog* dialog) { test::click(test::button(dialog, "Imprimir")); });
    test::click(test::button(screen->tabContent(), "Ver detalhes"));
    if (!QTest::qWaitFor([this] { return !_printer->jobs.empty(); })) {
        return {};
    }
    return test::PdfReadBack(_printer->jobs.back().pdf).lineTexts();
}

void ReportsScreenTest::savingOnlyThePhoneKeepsTheReceiptsShop() {
    ReportsScreen* screen = open("admin");
    QVERIFY(screen != nullptr);
    test::whenDialogOpens([](QDialog* dialog) {
        // The other three fields are left showing the defaults. Saving must not lose them or store
        // them as empty, so the receipt has to print them as before.
        test::field(dialog, "Telefone (opcional)")->clear();
        QTest::keyClicks(test::field(dialog, "Telefone (opcional)"), "+258 82 111 2222");
        test::click(test::button(dialog, "Guardar"));
    });
    test::click(test::button(screen->titleBar(), "Loja"));
    QTRY_COMPARE(_app->toast(), QString("Definições guardadas."));
    const QStringList receipt = receiptOfANewSale(screen);
    for (const char* line :
         {"Farmácia Tovane, E.I", "Bairro de Lumbela, Marrende", "Obrigado pela preferência!"}) {
        // The whole receipt goes into the failure message, since the missing line alone would not
        // show what was printed in its place.
        QVERIFY2(receipt.contains(QString::fromUtf8(line)), qPrintable(receipt.join(" | ")));
    }
    // The lines are joined because the phone may share its line with other text, whereas the three
    // above are compared as whole lines.
    QVERIFY2(receipt.join(" ").contains("+258 82 111 2222"), qPrintable(receipt.join(" | ")));
}

// A full or read-only disk under the settings: the failure is shown and the program goes on.
void ReportsScreenTest::failedSettingsWritesAreShownAndSurvived() {
    ReportsScreen* screen = open("admin");
    QVERIFY(screen != nullptr);
    auto disk = std::make_shared<store::test::FaultyFileSystem>();
    // The disk is armed only after the boxes have been reopened on it, so opening them succeeds
    // and the fault strikes the write made by the dialog.
    _app->reopenBoxesOn(disk);
    disk->arm(store::test::Fault{});

    test::whenDialogOpens([](QDialog* dialog) {
        test::field(dialog, "Nome da farmácia")->clear();
        QTest::keyClicks(test::field(dialog, "Nome da farmácia"), "Farmacia Sol");
        test::click(test::button(dialog, "Guardar"));
    });
    test::click(test::button(screen->titleBar(), "Loja"));
    QTRY_VERIFY2(_app->toast().contains("No space left on device"), qPrintable(_app->toast()));
    // A value that did not reach the disk must not stay in the box in memory either, or the screen
    // would show a setting that is lost at the next start.
    QVERIFY(!box(_app->shop(), settings::kBox)->containsKey(settings::kShopName));

    // The fault is still in force for this second dialog, so the thresholds go through the same
    // failure as the shop's texts.
    test::whenDialogOpens([](QDialog* dialog) {
        test::field(dialog, "Limiar de Stock Baixo (≤)")->clear();
        QTest::keyClicks(test::field(dialog, "Limiar de Stock Baixo (≤)"), "9");
        test::click(test::button(dialog, "Guardar"));
    });
    test::click(test::button(screen->titleBar(), "Alertas"));
    QTRY_VERIFY(!screen->isLoading());
    QVERIFY(!box(_app->shop(), settings::kBox)->containsKey(settings::kLowStockThreshold));
    QCOMPARE(_app->visible<ReportsScreen>(), screen);  // still working
}

void ReportsScreenTest::unreadableStockIsShownNotFatal() {
    addProduct("Bepanthene", 1, "2025-07-04");
    store::Record broken;
    broken.set("id", "p_broken");
    broken.set("name", "Ibuprofeno");
    // Text where a number belongs. The row has to show it as stored, in brackets after "ilegível",
    // and the load has to go on to the other products.
    broken.set("stock", "doze");
    box(_app->shop(), boxes::kProducts)->write("p_broken", Value(broken));
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    // The product that cannot be read comes first, marked; the others are shown as ever.
    auto* low = qobject_cast<QListView*>(tab(1));
    QVERIFY(low != nullptr);
    QStringList rows;
    for (const ui::ListRow& row : qobject_cast<ui::RowListModel*>(low->model())->rows()) {
        rows << row.title + " " + row.trailing;
    }
    QCOMPARE(rows, (QStringList{"Ibuprofeno Stock: ilegível (doze)", "Bepanthene Stock: 1"}));
    // The other tabs still work.
    QVERIFY(tab(0) != nullptr);
}

void ReportsScreenTest::cancelledShopDialogChangesNothing() {
    ReportsScreen* screen = open("admin");
    QVERIFY(screen != nullptr);
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        QTest::keyClicks(test::field(dialog, "Nome da farmácia"), "Outra");
        test::click(test::button(dialog, "Cancelar"));
        answered = true;
    });
    test::click(test::button(screen->titleBar(), "Loja"));
    QTRY_VERIFY(answered);
    // The setting is still absent: neither the typed text nor the default shown in the field was
    // stored.
    QVERIFY(!box(_app->shop(), settings::kBox)->read(settings::kShopName).has_value());
}

// Qt sends `activated` only for a choice made by the user, not for setCurrentIndex, so the signal
// is emitted by hand and the screen reacts as it would to a click. For "Outro período" the signal
// opens the dialog for the dates, so its answer has to be registered before this call.
void ReportsScreenTest::choosePeriod(ReportsScreen* screen, const QString& label) {
    QComboBox* choice = screen->periodChoice();
    const int index = choice->findText(label);
    QVERIFY2(index >= 0, qPrintable(label));
    choice->setCurrentIndex(index);
    emit choice->activated(index);
}

// Rows count from 0 within the page shown, newest sale first. `answer` runs while the dialog is
// open and has to press a button that ends it.
void ReportsScreenTest::openDetails(ReportsScreen* screen, int row,
                                    const std::function<void(QDialog*)>& answer) {
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        answer(dialog);
        answered = true;
    });
    // The tool buttons found in the tab's content are taken as the rows' "Ver detalhes" buttons,
    // one per row and in row order.
    const QList<QToolButton*> eyes = screen->tabContent()->findChildren<QToolButton*>();
    QVERIFY(row < eyes.size());
    test::click(eyes[row]);
    // The handler holds `answered` and `answer` by reference, so this method waits for it to run
    // before the two go out of scope.
    QTRY_VERIFY(answered);
}

QString ReportsScreenTest::addProductAndSale() {
    store::Record product;
    product.set("id", "p_ben");
    product.set("name", "Benuron");
    // The sale below is written straight to its box and does not lower this stock: it is still 10
    // when the sale is voided.
    product.set("stock", 10);
    product.set("priceUnit", 25.0);
    product.set("unitsPerBox", 5);
    box(_app->shop(), boxes::kProducts)->write("p_ben", Value(product));
    // Both lines have the same product id; besides the price and the quantity, only "(Caixa)" in
    // the name marks this one as counting boxes. One box of 5 and 2 units make 7 units, and 100 +
    // 2 × 25 = 150 is the total.
    store::Record boxItem{{"productId", "p_ben"},
                          {"name", "Benuron (Caixa)"},
                          {"price", 100.0},
                          {"qty", 1},
                          {"lineTotal", 100.0}};
    store::Record unitItem{{"productId", "p_ben"},
                           {"name", "Benuron"},
                           {"price", 25.0},
                           {"qty", 2},
                           {"lineTotal", 50.0}};
    store::Record sale{{"id", "s_7"},
                       {"receiptNo", 7},
                       {"date", "2025-07-04T08:00:00.000"},
                       {"items", store::ValueList{Value(boxItem), Value(unitItem)}},
                       {"total", 150.0},
                       {"paymentMethod", "cartao"},
                       {"received", 150.0},
                       {"change", 0.0},
                       {"userId", "u_x"}};
    box(_app->shop(), boxes::kSales)->write("s_7", Value(sale));
    return QStringLiteral("s_7");
}

void ReportsScreenTest::periodChoiceShowsThePeriodsFigures() {
    // 2025-07-04 is a Friday: this week runs from Monday 30 June.
    addSale(1, 999, "cartao", "2025-06-29T23:59:59.999", "");
    // Monday's first moment belongs to the week; the sale above, a millisecond before it, does
    // not.
    addSale(2, 100, "mpesa", "2025-06-30T00:00:00.000", "");
    addSale(3, 50.5, "dinheiro", "2025-07-02T10:00:00.000", "");
    addSale(4, 20, "mpesa", "2025-07-04T09:00:00.000", "");
    // No date is passed: the expense falls on the fixed clock's day, which puts it in this week
    // and this month but not in the previous month.
    ExpensesRepo::create(_app->shop(), "Renda", "u_x", 30.25);
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    QCOMPARE(screen->periodChoice()->currentText(), QString("Hoje"));
    QStringList offered;
    for (int i = 0; i < screen->periodChoice()->count(); ++i) {
        offered << screen->periodChoice()->itemText(i);
    }
    QCOMPARE(offered, (QStringList{"Hoje", "Ontem", "Esta semana", "Este mês", "Mês anterior",
                                   "Outro período"}));

    choosePeriod(screen, "Esta semana");
    QCOMPARE(texts(screen, "summaryHeading"), QStringList{"Esta semana (2025-06-30 a 2025-07-06)"});
    QCOMPARE(texts(screen, "metricTitle"),
             (QStringList{"Total de Vendas", "Talões", "Despesas", "Vendas − Despesas"}));
    // Sales of 100 + 50.5 + 20 = 170.50, less the expense of 30.25, leave 140.25.
    QCOMPARE(texts(screen, "metricValue"),
             (QStringList{"MZN 170.50", "3", "MZN 30.25", "MZN 140.25"}));
    QCOMPARE(texts(screen, "chipText"), (QStringList{"M-Pesa: MZN 120.00", "Dinheiro: MZN 50.50"}));
    QVERIFY(screen->findChild<SalesChart*>() != nullptr);
    QCOMPARE(screen->period(), (ReportPeriod{{2025, 6, 30}, {2025, 7, 6}}));
    // One entry a day from Monday to Sunday, with zero for days without sales and for the weekend
    // still to come: 10000 cents on 30 June, 5050 on 2 July and 2000 on 4 July.
    QCOMPARE(screen->periodFigures()->centsByDay,
             (std::vector<qint64>{10000, 0, 5050, 0, 2000, 0, 0}));
    QCOMPARE(screen->tabBar()->count(), 4);
    QCOMPARE(screen->tabBar()->tabText(3), QString("Mais Vendidos"));
    auto* top = qobject_cast<QListView*>(tab(3));
    QVERIFY(top != nullptr);
    const auto& rows = qobject_cast<ui::RowListModel*>(top->model())->rows();
    QCOMPARE(rows.size(), size_t{1});
    // Three sales of 2 units each make the 6 units; sale 1 lies outside the week and adds nothing.
    QCOMPARE(rows[0].title + " | " + rows[0].subtitle + " | " + rows[0].trailing,
             QString("Paracetamol | Unidades: 6 | MZN 170.50"));

    choosePeriod(screen, "Mês anterior");
    QCOMPARE(texts(screen, "summaryHeading"),
             QStringList{"Mês anterior (2025-06-01 a 2025-06-30)"});
    // 999 of 29 June and 100 of 30 June. The sale of 30 June counts here as well as in this week,
    // since the two periods overlap.
    QCOMPARE(texts(screen, "metricValue"),
             (QStringList{"MZN 1099.00", "2", "MZN 0.00", "MZN 1099.00"}));

    // Back to today: the screen as it always was.
    choosePeriod(screen, "Hoje");
    QCOMPARE(texts(screen, "summaryHeading"), QStringList{"Vendas de Hoje (2025-07-04)"});
    QCOMPARE(texts(screen, "metricTitle"), (QStringList{"Total do Dia", "Talões"}));
    QCOMPARE(texts(screen, "metricValue"), (QStringList{"MZN 20.00", "1"}));
    // The chart and the fourth tab belong to the longer periods and have to be gone again for
    // today.
    QVERIFY(screen->findChild<SalesChart*>() == nullptr);
    QCOMPARE(screen->tabBar()->count(), 3);
}

void ReportsScreenTest::otherPeriodAsksForTwoDates() {
    // The leap day is the last day asked for and has to count in full, while the sale at the next
    // midnight is outside.
    addSale(1, 12, "cartao", "2024-02-29T12:00:00.000", "");
    addSale(2, 99, "cartao", "2024-03-01T00:00:00.000", "");
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    choosePeriod(screen, "Ontem");

    const auto askFor = [&](QDate first, QDate last) {
        bool answered = false;
        test::whenDialogOpens([&](QDialog* dialog) {
            // If the title differs, QCOMPARE leaves only the handler, before `answered` is set,
            // and the wait below fails in turn.
            QCOMPARE(dialog->windowTitle(), QString("Outro período"));
            dialog->findChild<QDateEdit*>("periodFirst")->setDate(first);
            dialog->findChild<QDateEdit*>("periodLast")->setDate(last);
            test::click(test::button(dialog, "Aplicar"));
            answered = true;
        });
        choosePeriod(screen, "Outro período");
        QTRY_VERIFY(answered);
    };
    askFor({2024, 2, 1}, {2024, 2, 29});
    QCOMPARE(texts(screen, "summaryHeading"),
             QStringList{"Outro período (2024-02-01 a 2024-02-29)"});
    // Only the total and the number of receipts matter here; the two values after them concern
    // expenses.
    QCOMPARE(texts(screen, "metricValue").mid(0, 2), (QStringList{"MZN 12.00", "1"}));
    // One entry for each day of February 2024, the 29th included.
    QCOMPARE(screen->periodFigures()->centsByDay.size(), size_t{29});

    // Dates the wrong way round are refused; the period shown stays.
    askFor({2024, 3, 5}, {2024, 3, 1});
    QCOMPARE(_app->toast(), QString("A data inicial é posterior à data final."));
    QCOMPARE(screen->periodChoice()->currentText(), QString("Outro período"));
    QCOMPARE(screen->period(), (ReportPeriod{{2024, 2, 1}, {2024, 2, 29}}));
}

void ReportsScreenTest::whoMayVoidASale_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("mayVoid");
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("farmaceutico") << "farmaceutico" << true;
    QTest::newRow("caixa") << "caixa" << false;
    // A role the program does not know gets no more than a cashier: the right has to be given by
    // name.
    QTest::newRow("unknown role") << "gerente" << false;
}

void ReportsScreenTest::whoMayVoidASale() {
    QFETCH(QString, role);
    QFETCH(bool, mayVoid);
    addProductAndSale();
    ReportsScreen* screen = open(role);
    QVERIFY(screen != nullptr);
    bool offered = true;
    openDetails(screen, 0, [&](QDialog* dialog) {
        offered = test::button(dialog, "Anular Venda") != nullptr;
        // The handler has to end the dialog itself; "Fechar" does so without changing the sale.
        test::click(test::button(dialog, "Fechar"));
    });
    QCOMPARE(offered, mayVoid);
}

void ReportsScreenTest::voidingGivesStockBackAndLeavesTheFigures() {
    addProductAndSale();
    // An hour later than the sale of 150, so it heads the list and the sale to be voided is row 1.
    addSale(8, 40, "dinheiro", "2025-07-04T09:00:00.000", "");
    ReportsScreen* screen = open("farmaceutico");
    QVERIFY(screen != nullptr);
    QCOMPARE(texts(screen, "metricValue"), (QStringList{"MZN 190.00", "2"}));
    // Ten minutes on, from 09:30 to 09:40, so that voidedAt must come from the moment of voiding
    // and not from when the screen was opened.
    _clock->now = _clock->now.addSecs(600);

    QString question;
    QString confirm;
    openDetails(screen, 1, [&](QDialog* details) {
        // The question opens from inside the first dialog while its handler is still running, so
        // its answer has to be registered before the click on "Anular Venda" below.
        test::whenDialogOpens([&](QDialog* ask) {
            question = texts(ask, QString()).join("|");
            confirm = test::button(ask, "Anular") != nullptr ? "Anular" : "";
            QTest::keyClicks(test::field(ask, "Motivo"), "Cliente desistiu");
            test::click(test::button(ask, "Anular"));
        });
        test::click(test::button(details, "Anular Venda"));
    });
    QTRY_COMPARE(_app->toast(), QString("Venda Nº 7 anulada."));
    QVERIFY2(question.contains("Anular a venda Nº 7?"), qPrintable(question));
    QCOMPARE(confirm, QString("Anular"));

    const store::Record sale = box(_app->shop(), boxes::kSales)->read("s_7")->map();
    QCOMPARE(QString::fromStdString(sale.get("voidReason")->toText()), QString("Cliente desistiu"));
    // The sale keeps the user's id; the name is looked up only when the mark is shown.
    QCOMPARE(QString::fromStdString(sale.get("voidedBy")->toText()), _userId);
    QCOMPARE(QString::fromStdString(sale.get("voidedAt")->toText()),
             QString("2025-07-04T09:40:00.000"));
    // 10 in stock, plus 1 box of 5, plus 2 units: 17. Giving back the quantities alone would make
    // 13.
    QCOMPARE(box(_app->shop(), boxes::kProducts)->read("p_ben")->map().get("stock")->toWhole(),
             qint64{17});
    QCOMPARE(fieldText(StockLogRepo::list(_app->shop()).at(0), "reason"), QString("Devolução"));

    // The figures leave it out; the list and the details mark it.
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(texts(screen, "metricValue"), (QStringList{"MZN 40.00", "1"}));
    // The voided sale keeps its place and its amount in the list, although the total above has
    // dropped from 190 to 40.
    QCOMPARE(texts(screen->tabContent(), "saleTitle"),
             (QStringList{"Total: MZN 40.00", "Total: MZN 150.00 — ANULADA"}));
    QStringList marks;
    bool offeredAgain = true;
    openDetails(screen, 1, [&](QDialog* dialog) {
        marks = texts(dialog, "voidedMark");
        // A sale already voided must not offer the action again, or its stock could be given back
        // twice.
        offeredAgain = test::button(dialog, "Anular Venda") != nullptr;
        test::click(test::button(dialog, "Imprimir"));
    });
    QCOMPARE(marks, QStringList{"ANULADA — Motivo: Cliente desistiu  •  Por: Ana Admin"});
    QVERIFY(!offeredAgain);
    QTRY_COMPARE(_printer->jobs.size(), size_t{1});
    QVERIFY(test::PdfReadBack(_printer->jobs[0].pdf).lineTexts().contains("ANULADA"));
}

void ReportsScreenTest::csvExportOffersThePeriodsFiles() {
    addProductAndSale();
    // The day before the month chosen: this sale must not reach the file.
    addSale(3, 12.5, "mpesa", "2025-06-30T10:00:00.000", "");
    // The semicolon is there to see that the description comes back from the file as one field.
    ExpensesRepo::create(_app->shop(), "Água; Julho", "u_x", 8.0);
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    choosePeriod(screen, "Este mês");
    test::click(test::button(screen->titleBar(), "Exportar CSV"));
    QTRY_COMPARE(_share->offers.size(), size_t{3});
    // One folder is asked for and used for the three files, so the user is not asked again for
    // each.
    QCOMPARE(_share->foldersAsked, 1);
    QTRY_COMPARE(_app->toast(), QString("Ficheiros guardados em /home/caixa/Contabilidade: "
                                        "vendas_2025-07-01_2025-07-31.csv, "
                                        "despesas_2025-07-01_2025-07-31.csv, "
                                        "stock_2025-07-04.csv"));
    QCOMPARE(_share->offers[0].fileName, QString("vendas_2025-07-01_2025-07-31.csv"));
    QCOMPARE(_share->offers[1].fileName, QString("despesas_2025-07-01_2025-07-31.csv"));
    // The stock file has today's date in its name, while the other two have the period's first and
    // last days.
    QCOMPARE(_share->offers[2].fileName, QString("stock_2025-07-04.csv"));
    const auto sales = test::readCsv(_share->offers[0].bytes);
    // The headings and the two items of sale 7: a sale takes one row for each of its items.
    QCOMPARE(sales.size(), size_t{3});
    // Amounts have a decimal comma. The id "u_x" belongs to no user, which reads "N/A" in this
    // file and "Desconhecido" in the expenses.
    QCOMPARE(sales[1], (QStringList{"2025-07-04", "7", "Benuron (Caixa)", "1", "100,00", "100,00",
                                    "Cartão", "N/A", "Não", "", ""}));
    const auto expenses = test::readCsv(_share->offers[1].bytes);
    QCOMPARE(expenses.size(), size_t{2});
    QCOMPARE(expenses[1], (QStringList{"2025-07-04", "Água; Julho", "8,00", "Desconhecido"}));
    const auto stock = test::readCsv(_share->offers[2].bytes);
    QCOMPARE(stock.size(), size_t{2});
    // 10 units at 25,00 give the 250,00; the fields that the product lacks stay empty.
    QCOMPARE(stock[1], (QStringList{"Benuron", "", "10", "25,00", "250,00", "", "", "", ""}));
}

void ReportsScreenTest::addTwoYearsOfSales() {
    const QDate today(2025, 7, 4);
    for (int n = 1; n <= 730; ++n) {
        // n − 730 runs from −729 to 0, so number 1 falls on 2023-07-06 and number 730 on today.
        // Number and date can thus be worked out from each other, as the tests below do.
        const QString day = Utils::dateYmd(today.addDays(n - 730));
        addSale(n, n, "dinheiro", day + "T08:00:00.000", "");
        addSale(n, n, "mpesa", day + "T15:00:00.000", "", "A");
    }
}

// Both dates are included in the period. As the dialog opens during choosePeriod, the answer is
// registered before that call.
void ReportsScreenTest::askPeriod(ReportsScreen* screen, QDate first, QDate last) {
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        dialog->findChild<QDateEdit*>("periodFirst")->setDate(first);
        dialog->findChild<QDateEdit*>("periodLast")->setDate(last);
        test::click(test::button(dialog, "Aplicar"));
        answered = true;
    });
    choosePeriod(screen, "Outro período");
    QTRY_VERIFY(answered);
}

// For each row: the period, what is typed into the search, how many sales match in total, the
// first badges and the line below the list. Rows in which nothing is found expect the text of the
// empty list instead.
void ReportsScreenTest::periodSalesAndSearch_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("found");
    QTest::addColumn<QStringList>("receipts");  // of the first page, as the badges show them
    QTest::addColumn<QString>("footer");        // the page line, or the text of an empty list
    const QDate start(2023, 7, 6);
    const QDate today(2025, 7, 4);
    // 730 days with two sales each make 1460, and 20 to a page gives 73 pages. Within a day the
    // sale of 15:00 comes before that of 08:00, so "A-730" stands ahead of "730".
    QTest::newRow("twoYears") << start << today << "" << 1460
                              << QStringList{"A-730", "730", "A-729", "729"}
                              << "Página 1 de 73  •  1460 vendas";
    QTest::newRow("today") << today << today << "" << 2 << QStringList{"A-730", "730"}
                           << "Página 1 de 1  •  2 vendas";
    // The period ends on 2023-07-05, the day before the first sale.
    QTest::newRow("beforeTheFirstSale") << QDate(2023, 1, 1) << QDate(2023, 7, 5) << "" << 0
                                        << QStringList{} << "Nenhuma venda neste período.";
    // A number alone matches at each till that has used it, here one linked and one not.
    QTest::newRow("numberAtBothTills")
        << start << today << "123" << 2 << QStringList{"A-123", "123"}
        << "Página 1 de 1  •  2 vendas";
    QTest::newRow("numberWithTheTill")
        << start << today << "A-123" << 1 << QStringList{"A-123"} << "Página 1 de 1  •  1 venda";
    QTest::newRow("tillInSmallLetters")
        << start << today << "a-5" << 1 << QStringList{"A-5"} << "Página 1 de 1  •  1 venda";
    // Number 123 was sold 122 days after 2023-07-06, on 2023-11-05. The search stays within the
    // period chosen and does not look for it elsewhere.
    QTest::newRow("numberOutsideThePeriod")
        << QDate(2025, 1, 1) << today << "123" << 0 << QStringList{}
        << "Nenhuma venda com o recibo 123 neste período.";
    QTest::newRow("unknownTill") << start << today << "B-1" << 0 << QStringList{}
                                 << "Nenhuma venda com o recibo B-1 neste período.";
}

void ReportsScreenTest::periodSalesAndSearch() {
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, search);
    QFETCH(int, found);
    QFETCH(QStringList, receipts);
    QFETCH(QString, footer);
    addTwoYearsOfSales();
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    askPeriod(screen, first, last);
    // A period without sales shows only the label, with no search field to type into, so the row
    // ends here. A search that finds nothing is another case: the list stays and shows its own
    // text.
    if (found == 0 && search.isEmpty()) {
        auto* empty = qobject_cast<QLabel*>(screen->tabContent());
        QVERIFY(empty != nullptr);
        QCOMPARE(empty->text(), footer);
        return;
    }
    PeriodSalesList* list = screen->salesList();
    QVERIFY(list != nullptr);
    QTest::keyClicks(list->findChild<QLineEdit*>("receiptSearch"), search);
    QCOMPARE(list->found(), static_cast<std::size_t>(found));
    // Only as many badges are compared as the row names, because a full page holds 20.
    QCOMPARE(texts(list, "receiptBadge").mid(0, static_cast<int>(receipts.size())), receipts);
    // However many sales are found, a page draws at most 20 of them.
    QCOMPARE(texts(list, "saleTitle").size(), std::min(found, 20));
    const QString shown =
        found == 0 ? texts(list, "emptyText").value(0) : texts(list, "salesPage").value(0);
    QCOMPARE(shown, footer);
}

void ReportsScreenTest::pagesOfOlderSales() {
    addTwoYearsOfSales();
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    choosePeriod(screen, "Mês anterior");
    PeriodSalesList* list = screen->salesList();
    QVERIFY(list != nullptr);
    auto* newer = list->findChild<QPushButton*>("newerSales");
    auto* older = list->findChild<QPushButton*>("olderSales");
    // The first page holds the newest sales, so there is nothing newer to go to; on the last page
    // the same holds for "older".
    QVERIFY(!newer->isEnabled());
    QCOMPARE(texts(list, "salesPage"), QStringList{"Página 1 de 3  •  60 vendas"});
    // June 2025 holds numbers 697 (the 1st) to 726 (the 30th), ten days a page.
    QCOMPARE(texts(list, "receiptBadge").first(), QString("A-726"));
    test::click(older);
    test::click(older);
    QCOMPARE(texts(list, "salesPage"), QStringList{"Página 3 de 3  •  60 vendas"});
    QCOMPARE(texts(list, "receiptBadge").size(), 20);
    // Within 1 June the sale of 08:00 is the older of the two, so the shop's own 697 closes the
    // list after "A-697".
    QCOMPARE(texts(list, "receiptBadge").last(), QString("697"));
    QVERIFY(!older->isEnabled());
    test::click(newer);
    // Back on page 2 of 3: ten days after 726 comes 716, again with the sale of 15:00 first.
    QCOMPARE(texts(list, "receiptBadge").first(), QString("A-716"));
    // Another period starts again at its newest sales.
    choosePeriod(screen, "Este mês");
    // The four days from 1 to 4 July, two sales each, which fit on one page.
    QCOMPARE(texts(screen->salesList(), "receiptBadge"),
             (QStringList{"A-730", "730", "A-729", "729", "A-728", "728", "A-727", "727"}));
}

void ReportsScreenTest::saleFoundByNumberIsReprinted() {
    addTwoYearsOfSales();
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    askPeriod(screen, {2023, 7, 6}, {2025, 7, 4});
    QTest::keyClicks(screen->salesList()->findChild<QLineEdit*>("receiptSearch"), "A-42");
    QCOMPARE(texts(screen->salesList(), "receiptBadge"), QStringList{"A-42"});
    QString title;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        test::click(test::button(dialog, "Imprimir"));
    });
    test::click(test::button(screen->tabContent(), "Ver detalhes"));
    QTRY_COMPARE(_printer->jobs.size(), size_t{1});
    // Number 42 was sold 41 days after 2023-07-06, which is 2023-08-16, and the sales of till "A"
    // are at 15:00.
    QCOMPARE(title, QString("Venda #A-42 — 2023-08-16 15:00"));
    QVERIFY(test::PdfReadBack(_printer->jobs[0].pdf).lineTexts().join('\n').contains("A-42"));
    // Read again, the screen keeps the sale found in sight.
    test::click(test::button(screen->titleBar(), "Actualizar (F5)"));
    QTRY_VERIFY(!screen->isLoading());
    // The list is asked for again instead of being kept in a variable, because a reload may
    // replace it.
    QVERIFY(screen->salesList() != nullptr);
    QCOMPARE(screen->salesList()->search(), QString("A-42"));
    QCOMPARE(texts(screen->salesList(), "receiptBadge"), QStringList{"A-42"});
}

void ReportsScreenTest::tillChoiceNarrowsTheFigures() {
    // The three sales share the number 1 and differ in their till, so a choice of till must go by
    // the code and not by the number.
    addSale(1, 10, "dinheiro", "2025-07-04T08:00:00.000", "");
    addSale(1, 20, "dinheiro", "2025-07-04T08:10:00.000", "", "A");
    addSale(1, 300, "mpesa", "2025-07-04T08:20:00.000", "", "B");
    ReportsScreen* screen = open();
    QVERIFY(screen != nullptr);
    QComboBox* choice = screen->tillChoice();
    QVERIFY(choice->isVisible());
    QStringList items;
    for (int i = 0; i < choice->count(); ++i) {
        items << choice->itemText(i);
    }
    QCOMPARE(items, (QStringList{"Todas as caixas", "Sem código de caixa", "Caixa A", "Caixa B"}));
    choosePeriod(screen, "Este mês");
    // 10 + 20 + 300 = 330.00, held in cents.
    QCOMPARE(screen->periodFigures()->salesCents, 33000);
    // Index 2 is "Caixa A" in the list checked above. As with the period, `activated` has to be
    // emitted by hand after setCurrentIndex.
    choice->setCurrentIndex(2);
    emit choice->activated(2);
    QCOMPARE(screen->periodFigures()->salesCents, 2000);
    QCOMPARE(texts(screen->salesList(), "receiptBadge"), QStringList{"A-1"});
    // A reload keeps the till chosen.
    test::click(test::button(screen->titleBar(), "Actualizar (F5)"));
    QTRY_VERIFY(!screen->isLoading());
    // `choice` is the same widget as before: the reload must keep the box itself as well as the
    // entry chosen in it.
    QCOMPARE(choice->currentText(), QString("Caixa A"));
    QCOMPARE(screen->periodFigures()->salesCents, 2000);
}

// "Fechos de caixa" opens the drawers' closings from the reports too, each user seeing there
// what the till's own action shows them: every cashier's for an administrator, their own for
// anybody else.
void ReportsScreenTest::closingsOpenFromTheReports_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("operators");
    // Newest closing first: the other cashier's is made last in the test, so it heads the
    // administrator's list and is missing from the rest.
    QTest::newRow("administrator") << "admin" << QStringList{"Rui", "Ana Admin", "Ana Admin"};
    QTest::newRow("pharmacist") << "farmaceutico" << QStringList{"Ana Admin", "Ana Admin"};
    QTest::newRow("cashier") << "caixa" << QStringList{"Ana Admin", "Ana Admin"};
}

void ReportsScreenTest::closingsOpenFromTheReports() {
    QFETCH(QString, role);
    QFETCH(QStringList, operators);
    ReportsScreen* screen = open(role);
    QVERIFY(screen != nullptr);
    // The sessions are made only after `open`, because that is what sets `_userId`.
    const QString other = _app->addUser("Rui", "rui", "senha-forte", "caixa");
    for (const QString& user : {_userId, _userId, other}) {
        // Ten minutes between sessions give each its own time, which settles the order of the
        // table.
        _clock->now = _clock->now.addSecs(600);
        const Record opening = CashSessions::open(_app->shop(), user, "1000,00");
        // Each session is closed before the next begins, since the same user opens two in a row; a
        // session left open would not be a closing to list.
        CashSessions::close(_app->shop(), opening, "1000,00");
    }
    QAbstractButton* closings = test::button(screen->titleBar(), "Fechos de caixa");
    QVERIFY(closings != nullptr);
    QVERIFY(!closings->icon().isNull());
    test::click(closings);
    auto* shown = _app->visible<ClosingsScreen>();
    QVERIFY(shown != nullptr);
    QStringList names;
    for (int row = 0; row < shown->table()->rowCount(); ++row) {
        // Column 1 holds the operator's name.
        names << shown->table()->item(row, 1)->text();
    }
    QCOMPARE(names, operators);
    // Back to the reports it was opened from.
    test::click(shown->titleBar()->backButton());
    // Compared by pointer: going back has to show the very screen that was left, not a new one.
    QTRY_COMPARE(_app->visibleScreen(), static_cast<ui::Screen*>(screen));
}

// Tab reaches every action of the screen in turn, and an action with a key says it in its
// tooltip.
void ReportsScreenTest::everyActionIsATabStop() {
    // Thirty sales are more than one page of 20, so "Mais antigas" is enabled and counts as an
    // action. Two tills are used so that the till choice is visible.
    for (int i = 1; i <= 30; ++i) {
        addSale(i, 10 * i, i % 2 == 0 ? "mpesa" : "dinheiro", "2025-07-04T08:00:00.000", "",
                i % 3 == 0 ? "B" : "A");
    }
    ReportsScreen* screen = open("admin");
    QVERIFY(screen != nullptr);
    QVERIFY(screen->salesList() != nullptr);
    QList<QWidget*> actions;
    for (QAbstractButton* action : screen->findChildren<QAbstractButton*>()) {
        // Qt passes over hidden and disabled widgets when moving the focus, so only those a user
        // could reach are expected; on the first page that leaves out the button for newer sales.
        if (action->isVisible() && action->isEnabled()) {
            actions << action;
        }
    }
    for (QComboBox* choice : screen->findChildren<QComboBox*>()) {
        if (choice->isVisible()) {
            actions << choice;
        }
    }
    // The tab bar and the search field are neither buttons nor combo boxes, so they are added by
    // hand.
    actions << screen->tabBar() << screen->salesList()->findChild<QLineEdit*>("receiptSearch");
    // The back control, the period and till choices, six title actions, the tabs, the search,
    // a row's "Ver detalhes" at least and "Mais antigas".
    QVERIFY(actions.size() >= 14);

    QSet<QWidget*> reached;
    screen->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen->window()));
    // Starts from a known place, so that the walk does not depend on what had the focus when the
    // window became active.
    screen->titleBar()->backButton()->setFocus();
    // 400 presses allow the focus to go round the screen more than once; the set ignores repeats.
    // The loop also ends if no widget has the focus, as there would be nowhere to send the key.
    for (int press = 0; press < 400 && QApplication::focusWidget() != nullptr; ++press) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* action : actions) {
        const auto* button = qobject_cast<QAbstractButton*>(action);
        // A failure names the widget by class and by text, tooltip or object name, since a pointer
        // would not tell which action Tab missed.
        QVERIFY2(
            reached.contains(action),
            qPrintable(
                QString("not reached by Tab: ") + action->metaObject()->className() + " " +
                (button != nullptr ? button->text() + button->toolTip() : action->objectName())));
        if (button != nullptr && !button->shortcut().isEmpty()) {
            QVERIFY2(
                button->toolTip().contains(button->shortcut().toString(QKeySequence::NativeText)),
                qPrintable(button->toolTip()));
        }
    }
}

// On a linked till that cannot reach its server, the reports say that the other tills' sales
// since the last contact are missing, and from when; unlinked, they say nothing of the kind.
void ReportsScreenTest::noticeWhileTheServerIsOutOfReach_data() {
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QDateTime>("lastContact");
    QTest::addColumn<QString>("notice");
    QTest::newRow("never linked") << false << QDateTime() << QString();
    QTest::newRow("last contact known")
        << true << QDateTime(QDate(2025, 7, 3), QTime(18, 5))
        << "Sem ligação ao servidor desde 03/07/2025 18:05: as vendas das outras caixas depois "
           "disso não estão incluídas.";
    QTest::newRow("last contact not kept")
        << true << QDateTime()
        << "Sem ligação ao servidor: as vendas das outras caixas depois da última ligação não "
           "estão incluídas.";
}

void ReportsScreenTest::noticeWhileTheServerIsOutOfReach() {
    QFETCH(bool, linked);
    QFETCH(QDateTime, lastContact);
    QFETCH(QString, notice);
    if (linked) {
        // Nothing listens on port 1 of this machine: every attempt is refused at once.
        sync::ServerLink link;
        link.host = "127.0.0.1";
        link.port = 1;
        link.database = "velastra";
        link.user = "caixa_a";
        link.tillCode = "A";
        link.token = "token";
        link.shopId = "shop";
        // Written before `open`, so the screen finds the till linked when it is built.
        sync::writeServerLink(_app->shop(), link);
    }
    // With no date, nothing is recorded; on a linked till this gives the wording without a moment.
    if (lastContact.isValid()) {
        sync::noteLastContact(_app->shop(), lastContact);
    }
    addSale(1, 20, "dinheiro", "2025-07-04T08:10:00.000", "", "A");
    ReportsScreen* screen = open("admin");
    QVERIFY(screen != nullptr);
    // The notice widget exists in each case; on a till not linked it is only hidden.
    QCOMPARE(screen->reachNotice()->isVisible(), !notice.isEmpty());
    if (!notice.isEmpty()) {
        QCOMPARE(screen->reachNotice()->text(), notice);
        // Still said after a reload, while the server stays out of reach.
        test::click(test::button(screen->titleBar(), "Actualizar (F5)"));
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->reachNotice()->text(), notice);
        QVERIFY(screen->reachNotice()->isVisible());
    }
}

// QTEST_MAIN supplies a main that creates the QApplication and runs the slots. The moc file is
// included below it because a Q_OBJECT class declared in a .cpp file needs its generated code in
// the same file.
QTEST_MAIN(ReportsScreenTest)
#include "reports_screen_test.moc"
