/*
 * Drives the sale details dialog and the voiding question by pressing their buttons, then checks
 * the returned answer, the outcome message and the record left in the sales box. Each slot starts
 * from a fresh shop holding one sale, s_9, written by init. The dialog calls return only once the
 * dialog is closed, so a slot first hands test::whenDialogOpens a callback and then calls
 * askSaleDetails, showSaleDetails or askToVoidSale. The callback reads texts and clicks, and the
 * checks follow after the call has returned.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "common/box_names.h"
#include "common/record_access.h"
#include "products/products_repo.h"
#include "recording_print_service.h"
#include "store/box_store.h"
#include "support/test_app.h"
#include "till/ui/sale_details_dialog.h"
#include "till/ui/sale_void_flow.h"

using namespace velastra;
using store::Value;
using velastra::test::TestApp;

// A sale's details dialog and the voiding of a sale, over a shop of real boxes.
class SaleDetailsTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheTextsInTheirPlaces();
    void answersByTheButtonPressed();
    void voidIsOfferedToThoseWhoMayCorrect_data();
    void voidIsOfferedToThoseWhoMayCorrect();
    void voidingStoresTheReasonAndWhoVoided();
    void aCancelledQuestionStoresNothing();
    void aUserWhoMayNotCorrectIsRefused();
    void printSendsTheReceiptOnce();

private:
    QString signIn(const QString& role);
    Record storedSale() const;
    SaleDetails details() const;
    static QStringList texts(QWidget* root, const QString& objectName);

    std::unique_ptr<TestApp> _app;
    std::shared_ptr<test::RecordingPrintService> _printer;
    Record _sale;
};

// Qt Test runs this before each slot and each data row, so a void stored by one slot is not seen
// by the next.
void SaleDetailsTest::init() {
    _app = std::make_unique<TestApp>();
    _printer = std::make_shared<test::RecordingPrintService>();
    const Record item{{"name", "Benuron"}, {"price", 25.0}, {"qty", 2}, {"lineTotal", 50.0}};
    // The sale is kept in a member as well as written to the box, so that slots can compare the
    // stored record with it as a whole.
    _sale = Record{{"id", "s_9"},
                   {"receiptNo", 9},
                   {"date", "2025-07-04T08:00:00.000"},
                   {"items", store::ValueList{Value(item)}},
                   {"total", 50.0},
                   {"paymentMethod", "dinheiro"}};
    _app->shop().store().find(boxes::kSales)->write("s_9", Value(_sale));
}

// Qt Test calls this after a failed slot too, so the next init finds nothing left over.
void SaleDetailsTest::cleanup() {
    _app.reset();
    _printer.reset();
}

// Name and login are derived from the role, so "caixa" becomes rita_caixa. The returned id is what
// a void stores in voidedBy. A second call with the same role in one slot would ask for the same
// login again.
QString SaleDetailsTest::signIn(const QString& role) {
    const QString id = _app->addUser("Rita " + role, "rita_" + role, "senha-forte", role);
    _app->remember(id);
    return id;
}

// Reads the box afresh on each call, so it sees what a void wrote and not the copy in _sale. It
// relies on s_9 being there, which init sees to.
Record SaleDetailsTest::storedSale() const {
    return _app->shop().store().find(boxes::kSales)->read("s_9")->map();
}

SaleDetails SaleDetailsTest::details() const {
    SaleDetails shown;
    shown.saleId = QStringLiteral("s_9");
    shown.receiptNo = QStringLiteral("9");
    shown.title = QStringLiteral("Venda #9 — 2025-07-04 08:00");
    shown.items = {{"Benuron", "MZN 25.00 × 2 = MZN 50.00"}, {"Gaze", "MZN 5.00 × 1 = MZN 5.00"}};
    shown.payment = QStringLiteral("Pagamento: Dinheiro");
    shown.total = QStringLiteral("Total: MZN 55.00");
    return shown;
}

// Searches the whole tree below root. With a null name, as QString() gives, Qt applies no name
// filter and every label is returned.
QStringList SaleDetailsTest::texts(QWidget* root, const QString& objectName) {
    QStringList found;
    for (QLabel* label : root->findChildren<QLabel*>(objectName)) {
        found << label->text();
    }
    return found;
}

void SaleDetailsTest::showsTheTextsInTheirPlaces() {
    SaleDetails shown = details();
    shown.voidedLine = QStringLiteral("ANULADA — Motivo: Erro  •  Por: Rita");
    QString title;
    QStringList heading;
    QStringList starts;
    QStringList ends;
    QStringList marks;
    // The texts are copied out while the dialog is still there, and compared later outside the
    // callback: a failing QCOMPARE returns from the function it stands in, which here would be the
    // lambda and not the slot.
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        heading = texts(dialog, "dialogTitle");
        starts = texts(dialog, "detailStart");
        ends = texts(dialog, "detailEnd");
        marks = texts(dialog, "voidedMark");
        test::click(test::button(dialog, "Fechar"));
    });
    QCOMPARE(askSaleDetails(shown, false, nullptr), SaleDetailsAnswer::Close);
    QCOMPARE(title, QString("Venda #9 — 2025-07-04 08:00"));
    // A list of one text also proves that there is a single heading label, with the same words as
    // the window title.
    QCOMPARE(heading, QStringList{title});
    // The order counts too. The payment line shares its object name with the item names, and the
    // total shares its own with the item amounts, so each closes its list.
    QCOMPARE(starts, (QStringList{"Benuron", "Gaze", "Pagamento: Dinheiro"}));
    QCOMPARE(ends, (QStringList{"MZN 25.00 × 2 = MZN 50.00", "MZN 5.00 × 1 = MZN 5.00",
                                "Total: MZN 55.00"}));
    QCOMPARE(marks, QStringList{"ANULADA — Motivo: Erro  •  Por: Rita"});

    // Without a voided line there is no mark.
    test::whenDialogOpens([&](QDialog* dialog) {
        marks = texts(dialog, "voidedMark");
        test::click(test::button(dialog, "Fechar"));
    });
    askSaleDetails(details(), false, nullptr);
    // Until the second callback runs, marks holds the text from the first dialog, so this check
    // also fails if no second dialog opened.
    QVERIFY(marks.isEmpty());
}

void SaleDetailsTest::answersByTheButtonPressed() {
    // Writing std::pair out gives the three elements one type: the literals, which differ in
    // length, become const char* pointers.
    for (const auto& [pressed, expected] : {std::pair{"Imprimir", SaleDetailsAnswer::Print},
                                            std::pair{"Anular Venda", SaleDetailsAnswer::Void},
                                            std::pair{"Fechar", SaleDetailsAnswer::Close}}) {
        test::whenDialogOpens([pressed](QDialog* dialog) {
            test::click(test::button(dialog, QString::fromUtf8(pressed)));
        });
        QCOMPARE(askSaleDetails(details(), true, nullptr), expected);
    }
}

// Two conditions decide the offer. The caixa row fails on the role alone, the last row on the sale
// alone, since an admin is offered the void in the first row.
void SaleDetailsTest::voidIsOfferedToThoseWhoMayCorrect_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("voided");
    QTest::addColumn<bool>("offered");
    QTest::newRow("admin") << "admin" << false << true;
    QTest::newRow("farmaceutico") << "farmaceutico" << false << true;
    QTest::newRow("caixa") << "caixa" << false << false;
    QTest::newRow("admin, sale already voided") << "admin" << true << false;
}

void SaleDetailsTest::voidIsOfferedToThoseWhoMayCorrect() {
    QFETCH(QString, role);
    QFETCH(bool, voided);
    QFETCH(bool, offered);
    signIn(role);
    // A copy is changed, so the box still holds s_9 without a void. That the button is missing in
    // the voided row must come from the record handed to showSaleDetails.
    Record sale = _sale;
    if (voided) {
        sale.set("voidedAt", "2025-07-04T08:10:00.000");
        sale.set("voidReason", "Erro");
    }
    // Starts as the opposite of what is expected, so the comparison fails if the callback never
    // ran.
    bool shown = !offered;
    test::whenDialogOpens([&](QDialog* dialog) {
        shown = test::button(dialog, "Anular Venda") != nullptr;
        test::click(test::button(dialog, "Fechar"));
    });
    // The printer may be null here because the slot presses nothing but Fechar.
    const SaleVoidOutcome outcome =
        showSaleDetails(_app->shop(), sale, details(), nullptr, nullptr);
    QCOMPARE(shown, offered);
    QVERIFY(!outcome.voided);
    QVERIFY(outcome.message.isEmpty());
}

void SaleDetailsTest::voidingStoresTheReasonAndWhoVoided() {
    const QString pharmacist = signIn("farmaceutico");
    QStringList question;
    // The second callback is registered inside the first, ahead of the click that leads on to the
    // question, so it is in place when that dialog opens.
    test::whenDialogOpens([&](QDialog* shown) {
        test::whenDialogOpens([&](QDialog* ask) {
            // Takes every label of the question, because the check below looks for the wording and
            // not for the label that carries it.
            question = texts(ask, QString());
            QTest::keyClicks(test::field(ask, "Motivo"), "Cliente desistiu");
            test::click(test::button(ask, "Anular"));
        });
        test::click(test::button(shown, "Anular Venda"));
    });
    const SaleVoidOutcome outcome =
        showSaleDetails(_app->shop(), _sale, details(), _printer.get(), nullptr);
    QVERIFY(outcome.voided);
    QCOMPARE(outcome.message, QString("Venda Nº 9 anulada."));
    QVERIFY2(question.join("|").contains("Anular a venda Nº 9?"), qPrintable(question.join("|")));
    const Record sale = storedSale();
    QCOMPARE(fieldText(sale, "voidReason"), QString("Cliente desistiu"));
    // voidedBy holds the user's id, not the name.
    QCOMPARE(fieldText(sale, "voidedBy"), pharmacist);
    // A printer was passed in, so an empty job list shows that voiding prints nothing.
    QVERIFY(_printer->jobs.empty());
}

void SaleDetailsTest::aCancelledQuestionStoresNothing() {
    signIn("admin");
    // A reason is typed before cancelling, so that there is something which could be stored by
    // mistake. Comparing the whole record then catches a change in any field.
    test::whenDialogOpens([](QDialog* ask) {
        QTest::keyClicks(test::field(ask, "Motivo"), "Engano");
        test::click(test::button(ask, "Cancelar"));
    });
    const SaleVoidOutcome outcome = askToVoidSale(_app->shop(), "s_9", "9", nullptr);
    QVERIFY(!outcome.voided);
    QVERIFY(outcome.message.isEmpty());
    QCOMPARE(storedSale(), _sale);
}

void SaleDetailsTest::aUserWhoMayNotCorrectIsRefused() {
    // Whoever is signed in when the question is confirmed decides.
    signIn("caixa");
    test::whenDialogOpens([](QDialog* ask) {
        QTest::keyClicks(test::field(ask, "Motivo"), "Engano");
        test::click(test::button(ask, "Anular"));
    });
    // The question opens for a caixa as well. The refusal comes after Anular is pressed, as a
    // message with voided left false.
    const SaleVoidOutcome outcome = askToVoidSale(_app->shop(), "s_9", "9", nullptr);
    QVERIFY(!outcome.voided);
    QCOMPARE(outcome.message, QString("Sem permissão para anular vendas."));
    QCOMPARE(storedSale(), _sale);
}

// Signed in as caixa, the role that is not offered the void: printing does not depend on that
// right.
void SaleDetailsTest::printSendsTheReceiptOnce() {
    signIn("caixa");
    test::whenDialogOpens([](QDialog* dialog) { test::click(test::button(dialog, "Imprimir")); });
    const SaleVoidOutcome outcome =
        showSaleDetails(_app->shop(), _sale, details(), _printer.get(), nullptr);
    QVERIFY(!outcome.voided);
    // QCOMPARE needs the same type on both sides, hence size_t. If it fails it leaves the slot, so
    // jobs[0] below is read only when there is a job.
    QCOMPARE(_printer->jobs.size(), std::size_t{1});
    QVERIFY(!_printer->jobs[0].pdf.isEmpty());

    // Closed, nothing is printed.
    test::whenDialogOpens([](QDialog* dialog) { test::click(test::button(dialog, "Fechar")); });
    showSaleDetails(_app->shop(), _sale, details(), _printer.get(), nullptr);
    // The one job is still that of the first half, as the recorder is not emptied in between.
    QCOMPARE(_printer->jobs.size(), std::size_t{1});
}

// Q_OBJECT in a .cpp file needs the generated .moc included at its end, or the slots declared
// above have no meta-object code to run by.
QTEST_MAIN(SaleDetailsTest)
#include "sale_details_test.moc"
