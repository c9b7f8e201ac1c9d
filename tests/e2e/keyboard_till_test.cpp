#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "common/record_access.h"
#include "documents/pdf_read_back.h"
#include "documents/recording_print_service.h"
#include "products/products_repo.h"
#include "shell/module_card.h"
#include "support/test_app.h"
#include "till/sales_repo.h"
#include "till/ui/cart_line_row.h"
#include "till/ui/payment_pane.h"
#include "till/ui/pos_screen.h"
#include "till_ui/stamped_keys.h"
#include "ui/message_bar.h"

using namespace velastra;
using velastra::test::TestApp;

// Two sales at the till with the keyboard and a scanner only: no mouse event anywhere. People
// type with pauses between keys (the scanner is told apart by them); the scanner's burst
// comes with none.
class KeyboardTillTest final : public QObject {
    Q_OBJECT

private slots:
    void twoSalesWithoutTheMouse();

private:
    static void typeLikeAPerson(QWidget* target, const QString& text) {
        QTest::keyClicks(target, text, Qt::NoModifier, 60);
    }
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    static QStringList cartLines(QWidget* screen) {
        QStringList lines;
        for (CartLineRow* row : screen->findChildren<CartLineRow*>()) {
            if (row->isVisibleTo(screen)) {
                lines << row->key() + "=" + row->findChild<QLineEdit*>("cartLineQty")->text();
            }
        }
        return lines;
    }
};

void KeyboardTillTest::twoSalesWithoutTheMouse() {
    TestApp app;
    const QString cashier = app.addUser("Celeste Mabote", "celeste", "senha-forte", "caixa");
    app.remember(cashier);
    const QDate expiry = QDate::currentDate().addYears(1);
    const QString brufen =
        ProductsRepo::create(app.shop(), "Brufen 400mg", 40, expiry, 17.85, 0.0, 0, cashier);
    const QString aspegic = ProductsRepo::create(app.shop(), "Aspegic 500", 30, expiry, 9.5, 0.0, 0,
                                                 cashier, "5601234567890");
    auto printer = std::make_shared<test::RecordingPrintService>();
    ModuleServices services;
    services.print = printer;
    app.start(services);

    // From the home screen to the till: Tab to the card, then Enter.
    for (int i = 0; i < 20 && !qobject_cast<ModuleCard*>(QApplication::focusWidget()); ++i) {
        press(Qt::Key_Tab);
    }
    auto* card = qobject_cast<ModuleCard*>(QApplication::focusWidget());
    QVERIFY(card != nullptr);
    while (card->title() != "Caixa (POS)") {
        press(Qt::Key_Tab);
        card = qobject_cast<ModuleCard*>(QApplication::focusWidget());
        QVERIFY(card != nullptr);
    }
    press(Qt::Key_Return);
    auto* till = app.visible<POSScreen>();
    QVERIFY(till != nullptr);
    QTRY_COMPARE(QApplication::focusWidget(), till->searchField());

    // First sale: found by typing and Enter, three units by typing the quantity.
    typeLikeAPerson(till->searchField(), "brufen");
    QTRY_COMPARE(till->searchField()->text(), "brufen");
    press(Qt::Key_Return);
    QCOMPARE(cartLines(till), QStringList{brufen + "_unit=1"});
    QLineEdit* qty = till->findChild<CartLineRow*>()->findChild<QLineEdit*>("cartLineQty");
    while (QApplication::focusWidget() != qty) {
        press(Qt::Key_Tab);
    }
    qty->selectAll();
    typeLikeAPerson(qty, "3");
    QTRY_COMPARE(qty->text(), "3");
    press(Qt::Key_Return);
    QCOMPARE(cartLines(till), QStringList{brufen + "_unit=3"});
    press(Qt::Key_F4);
    QLineEdit* amount = till->findChild<PaymentPane*>()->amountField();
    QCOMPARE(QApplication::focusWidget(), amount);
    typeLikeAPerson(amount, "53,55");  // the total shown, typed as the shop writes it
    QTRY_COMPARE(amount->text(), "53,55");
    press(Qt::Key_F12);
    QCOMPARE(app.window().messageBar()->current(), "Venda concluída. • Troco: MZN 0.00");
    QVERIFY(cartLines(till).isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(), till->searchField());

    // Second sale: a scan while the amount field has the focus puts the product in the cart,
    // and nothing of the code in the field.
    press(Qt::Key_F4);
    QCOMPARE(QApplication::focusWidget(), amount);
    // The scanner's keys come through the window, stamped 2 ms apart, read in one clump.
    test::StampedKeys scanner;
    test::scan(scanner, app.window().windowHandle(), "5601234567890\n", test::Arrival::OneClump);
    QCOMPARE(cartLines(till), QStringList{aspegic + "_unit=1"});
    QCOMPARE(amount->text(), "");
    press(Qt::Key_F4);
    typeLikeAPerson(amount, "20");
    QTRY_COMPARE(amount->text(), "20");
    press(Qt::Key_F12);
    QCOMPARE(app.window().messageBar()->waiting().last(), "Venda concluída. • Troco: MZN 10.50");

    const std::vector<Record> sales = SalesRepo::list(app.shop());
    QCOMPARE(sales.size(), 2u);
    QCOMPARE(fieldText(sales[0].get("items")->list().at(0).map(), "productId"), brufen);
    QCOMPARE(fieldWhole(sales[0].get("items")->list().at(0).map(), "qty"), 3);
    QCOMPARE(fieldReal(sales[0], "received"), 53.55);
    QCOMPARE(fieldReal(sales[0], "change"), 0.0);
    QCOMPARE(fieldText(sales[1].get("items")->list().at(0).map(), "productId"), aspegic);
    QCOMPARE(fieldReal(sales[1], "received"), 20.0);
    QCOMPARE(fieldReal(sales[1], "change"), 10.5);
    QCOMPARE(printer->jobs.size(), 2u);
    const QStringList receipt = test::PdfReadBack(printer->jobs[1].pdf).lineTexts();
    QVERIFY2(receipt.contains("Aspegic 500"), qPrintable(receipt.join(" | ")));
    QVERIFY2(receipt.contains("Recebido MZN 20.00"), qPrintable(receipt.join(" | ")));
    QVERIFY2(receipt.contains("Troco MZN 10.50"), qPrintable(receipt.join(" | ")));
}

QTEST_MAIN(KeyboardTillTest)
#include "keyboard_till_test.moc"
