#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "common/box_names.h"
#include "common/record_access.h"
#include "pdf_read_back.h"
#include "products/expiry.h"
#include "products/lots.h"
#include "products/products_repo.h"
#include "recording_print_service.h"
#include "shell/module_card.h"
#include "shell/modules.h"
#include "stamped_keys.h"
#include "store/box_store.h"
#include "support/test_app.h"
#include "till/cash_sessions.h"
#include "till/sales_repo.h"
#include "till/ui/cart_line_row.h"
#include "till/ui/cart_pane.h"
#include "till/ui/closings_screen.h"
#include "till/ui/pane_split.h"
#include "till/ui/payment_pane.h"
#include "till/ui/pos_screen.h"
#include "till/ui/product_grid_model.h"
#include "till/ui/product_grid_view.h"
#include "till/ui/product_tile_delegate.h"
#include "till/ui/scan_listener.h"
#include "ui/message_bar.h"
#include "ui/screen_stack.h"
#include "ui/title_bar.h"

using namespace velastra;
using velastra::test::Arrival;
using velastra::test::TestApp;

Q_DECLARE_METATYPE(velastra::test::Arrival)

// The till in the application's window over real boxes, signed in as a cashier, with a
// stand-in for the print dialog.
class POSScreenTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sellsABoxThroughTheScreen();
    void aTileWithNoStockLeftIgnoresTaps();
    void refusalsAreShownAndChangeNothing();
    void searchFiltersTheGrid_data();
    void searchFiltersTheGrid();
    void amountFieldKeepsOnlyDigitsAndPoints_data();
    void amountFieldKeepsOnlyDigitsAndPoints();
    void paymentButtonsNeedATotalAboveZero();
    void otherMethodsFillTheAmountWithTheTotal();
    void paymentButtonsAreDisabledWhileFinishing();
    void panesSitSideBySideFrom980_data();
    void panesSitSideBySideFrom980();
    void tilesAreAtMost250WideAndFillTheRow_data();
    void tilesAreAtMost250WideAndFillTheRow();
    void expiredMedicineAtTheTill_data();
    void expiredMedicineAtTheTill();
    void expiredLotAtTheTill_data();
    void expiredLotAtTheTill();
    void searchIgnoresAccentsAndFindsBarcodes();
    void keyboardPicksAndTheChangeAfterASale();
    void aCodeOnTwoProductsTakesNeither();
    void anAmountFarAboveTheTotalIsAskedAbout_data();
    void anAmountFarAboveTheTotalIsAskedAbout();
    void aCodeTypedSlowlyIntoTheAmountGoesToTheCart();
    void aScanLandsWhereverTheFocusIs_data();
    void aScanLandsWhereverTheFocusIs();
    void everyScanOfABusyTillIsCounted();
    void aCodeTypedByHandAddsAndEmptiesTheSearch();
    void theSellChoiceDoesWhatItHighlights();
    void aScanDuringTheSellChoiceIsAddedAfterIt();
    void whatAddsNothingSaysWhy_data();
    void whatAddsNothingSaysWhy();
    void noScanReachesATillUnderTheLock();
    void f12RightAfterAQuickAmountTakesItWhole();
    void aMobilePaymentTakesItsReference();
    void namesAreWholeOnTheTiles_data();
    void namesAreWholeOnTheTiles();
    void aTypedQuantityIsAWholeNumberOrRefused_data();
    void aTypedQuantityIsAWholeNumberOrRefused();
    void theDrawerOpensAndClosesWithItsSlip();

private:
    // Leaves the till for the home screen and opens it again, reading the products anew.
    void reopenTill();
    POSScreen* screen() const { return _app->visible<POSScreen>(); }
    ProductGridView* grid() const { return screen()->findChild<ProductGridView*>(); }
    QModelIndex tile(const QString& name) const;
    QString badge(const QString& name) const {
        return tile(name).data(ProductGridModel::BadgeTextRole).toString();
    }
    QStringList shownNames() const;
    QStringList cartTexts() const;
    PaymentPane* payment() const { return screen()->findChild<PaymentPane*>(); }
    QLineEdit* amount() const { return payment()->amountField(); }
    QLabel* visibleLabel(const QString& text) const;
    // Types into the amount field, whose keys the scanner check holds back for a moment.
    void typeAmount(const QString& text);
    // Taps the product's tile and answers the dialog, if one opens, with `choice`; gives the
    // dialog's title, or nothing when no dialog opened.
    QString tapAndChoose(const QString& name, const QString& choice);
    // Taps the product's tile; a dialog it opens is for test::whenDialogOpens to answer.
    void tap(const QString& name) {
        grid()->scrollTo(tile(name));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->visualRect(tile(name)).center());
    }
    // Taps the product's tile and gives the expiry question it asks, answered with `answer`.
    QString tapAndAnswerExpiryQuestion(const QString& name, const QString& answer);
    void choosePayment(const QString& label);
    qint64 storedStock(const QString& id);
    // The message on show and those waiting, in order.
    QStringList messages() const;
    // A scanner's burst of `code` and Enter through the till's window.
    void scan(const QString& code, Arrival arrival = Arrival::OneClump);
    QLabel* cartNote() const { return screen()->findChild<CartPane*>()->note(); }

    std::unique_ptr<TestApp> _app;
    std::shared_ptr<test::RecordingPrintService> _printer;
    QString _cashier;
    QString _benuron;   // 25 in stock, 12.50 a unit, boxes of 10 at 100.00
    QString _brufen;    // 1 in stock, no box
    QString _gaze;      // 5 in stock, no price at all
    QString _aspirina;  // none in stock
    test::StampedKeys _keys;
};

void POSScreenTest::init() {
    _app = std::make_unique<TestApp>();
    _cashier = _app->addUser("Ana Tembe", "ana", "senha-forte", "caixa");
    _app->remember(_cashier);
    const QDate expiry(2027, 1, 31);
    _benuron = ProductsRepo::create(_app->shop(), "Benuron", 25, expiry, 12.5, 100.0, 10, _cashier);
    // One left, and no box.
    ProductsRepo::create(_app->shop(), "Brufen", 1, expiry, 7.0, 0.0, 0, _cashier);
    // No price at all.
    ProductsRepo::create(_app->shop(), "Gaze esterilizada", 5, expiry, 0.0, 0.0, 0, _cashier);
    ProductsRepo::create(_app->shop(), "Aspirina", 0, expiry, 4.0, 0.0, 0, _cashier);
    ProductsRepo::create(_app->shop(), "Aspegic", 12, expiry, 9.0, 0.0, 0, _cashier);
    ProductsRepo::create(_app->shop(), "Xarope de Alcaçuz", 3, expiry, 150.0, 0.0, 0, _cashier);
    _printer = std::make_shared<test::RecordingPrintService>();
    ModuleServices services;
    services.print = _printer;
    _app->start(services);
    _app->window().resize(1200, 760);
    // In through the home screen's card, as the cashier goes.
    for (ModuleCard* card : _app->window().findChildren<ModuleCard*>()) {
        if (card->title() == "Caixa (POS)") {
            QTest::mouseClick(card, Qt::LeftButton);
        }
    }
    QVERIFY(screen() != nullptr);
    QCOMPARE(screen()->title(), "Caixa (POS)");
}

void POSScreenTest::reopenTill() {
    _app->window().stack()->pop();
    for (ModuleCard* card : _app->window().findChildren<ModuleCard*>()) {
        if (card->title() == "Caixa (POS)" && card->isVisible()) {
            QTest::mouseClick(card, Qt::LeftButton);
        }
    }
    QVERIFY(screen() != nullptr);
}

void POSScreenTest::scan(const QString& code, Arrival arrival) {
    test::scan(_keys, _app->window().windowHandle(), code + QLatin1Char('\n'), arrival);
}

void POSScreenTest::typeAmount(const QString& text) {
    QTest::keyClicks(amount(), text);
    QTRY_VERIFY(!screen()->scanListener()->holding());
}

void POSScreenTest::cleanup() {
    _app.reset();
    _printer.reset();
}

QModelIndex POSScreenTest::tile(const QString& name) const {
    QAbstractItemModel* model = grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name) {
            return model->index(row, 0);
        }
    }
    return {};
}

QStringList POSScreenTest::shownNames() const {
    QStringList names;
    if (!grid()->isVisibleTo(screen())) {
        return names;
    }
    QAbstractItemModel* model = grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        names << model->index(row, 0).data().toString();
    }
    return names;
}

// Each cart line as its texts joined by "|", in the order shown.
QStringList POSScreenTest::cartTexts() const {
    QStringList lines;
    for (CartLineRow* row : screen()->findChildren<CartLineRow*>()) {
        if (!row->isVisibleTo(screen())) {
            continue;
        }
        QStringList texts;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            texts << label->text();
        }
        texts << row->findChild<QLineEdit*>("cartLineQty")->text();
        lines << texts.join('|');
    }
    return lines;
}

QLabel* POSScreenTest::visibleLabel(const QString& text) const {
    for (QLabel* label : screen()->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(screen())) {
            return label;
        }
    }
    return nullptr;
}

QString POSScreenTest::tapAndChoose(const QString& name, const QString& choice) {
    const QModelIndex index = tile(name);
    if (!index.isValid()) {
        qWarning("no tile %s", qPrintable(name));
        return {};
    }
    grid()->scrollTo(index);
    QString title;
    // A dialog opens inside the tap and blocks it until answered, so the answer is armed
    // first; when no dialog opens the tap returns with nothing armed left behind.
    auto* answer = new QTimer(this);
    answer->setInterval(5);
    connect(answer, &QTimer::timeout, this, [&title, answer, choice] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            answer->stop();
            title = dialog->windowTitle();
            if (choice.isEmpty()) {
                dialog->reject();
            } else {
                test::click(test::button(dialog, choice));
            }
        }
    });
    answer->start();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(index).center());
    answer->stop();
    delete answer;
    return title;
}

void POSScreenTest::choosePayment(const QString& label) {
    auto* combo = screen()->findChild<QComboBox*>();
    QVERIFY(combo != nullptr);
    QCOMPARE(combo->accessibleName(), "Tipo de Pagamento");
    const int target = combo->findText(label);
    QVERIFY(target >= 0);
    combo->setFocus();
    // The arrow keys walk the list as a person would, each step a choice.
    while (combo->currentIndex() != target) {
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
}

QString POSScreenTest::tapAndAnswerExpiryQuestion(const QString& name, const QString& answer) {
    QString question;
    test::whenDialogOpens([&](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().contains(" expirado em ")) {
                question = label->text();
            }
        }
        test::click(test::button(dialog, answer));
    });
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualRect(tile(name)).center());
    return question;
}

QStringList POSScreenTest::messages() const {
    const ui::MessageBar* bar = _app->window().messageBar();
    QStringList all = bar->waiting();
    if (!bar->current().isEmpty()) {
        all.prepend(bar->current());
    }
    return all;
}

qint64 POSScreenTest::storedStock(const QString& id) {
    const auto product = asRecord(_app->shop().store().find(boxes::kProducts)->read(ss(id)));
    return product ? fieldWhole(*product, "stock", -1) : -1;
}

void POSScreenTest::sellsABoxThroughTheScreen() {
    QCOMPARE(badge("Benuron"), "Stock: 25");
    QVERIFY(visibleLabel("Sem itens no carrinho.") != nullptr);

    QCOMPARE(tapAndChoose("Benuron", "Vender Caixa"), "Vender Benuron");
    QCOMPARE(badge("Benuron"), "Stock: 15");
    QCOMPARE(cartTexts(), QStringList{"Benuron (Caixa)|MZN 100.00  ×  1  =  MZN 100.00|1"});
    QVERIFY(visibleLabel("MZN 100.00") != nullptr);

    // Cash needs the amount received; the cart waits for it.
    test::click(test::button(screen(), "Finalizar Venda"));
    QCOMPARE(cartTexts().size(), 1);
    QCOMPARE(amount()->accessibleName(), "Valor Recebido (MZN)");
    typeAmount("150");
    QVERIFY(visibleLabel("Troco: MZN 50.00") != nullptr);
    test::click(test::button(screen(), "Finalizar Venda"));

    QCOMPARE(messages(), (QStringList{"Por favor, insira o valor recebido.",
                                      "Venda concluída. • Troco: MZN 50.00"}));
    QCOMPARE(storedStock(_benuron), 15);
    QCOMPARE(badge("Benuron"), "Stock: 15");
    QVERIFY(cartTexts().isEmpty());
    QVERIFY(visibleLabel("Sem itens no carrinho.") != nullptr);
    QCOMPARE(amount()->text(), "");
    QVERIFY(visibleLabel("MZN 0.00") != nullptr);
    QVERIFY(!payment()->finishButton()->isEnabled());

    const auto sales = SalesRepo::list(_app->shop());
    QCOMPARE(sales.size(), 1u);
    QCOMPARE(fieldText(sales[0], "userId"), _cashier);
    QCOMPARE(fieldReal(sales[0], "received"), 150.0);
    QCOMPARE(fieldReal(sales[0], "change"), 50.0);
    QCOMPARE(_printer->jobs.size(), 1u);
    QCOMPARE(_printer->jobs[0].name, "Document");
    QVERIFY(_printer->jobs[0].pdf.startsWith("%PDF"));
}

void POSScreenTest::aTileWithNoStockLeftIgnoresTaps() {
    // Out of stock from the start.
    QCOMPARE(badge("Aspirina"), "Stock: 0");
    QVERIFY(tile("Aspirina").data(ProductGridModel::OutOfStockRole).toBool());
    QCOMPARE(tapAndChoose("Aspirina", "Vender Unidade"), QString());
    QVERIFY(cartTexts().isEmpty());

    // Out of stock because of the cart, and back again when the line goes.
    QVERIFY(!tile("Brufen").data(ProductGridModel::OutOfStockRole).toBool());
    // Brufen has no box: a tap puts a unit in the cart without asking.
    QCOMPARE(tapAndChoose("Brufen", "Vender Unidade"), QString());
    QCOMPARE(badge("Brufen"), "Stock: 0");
    QVERIFY(tile("Brufen").data(ProductGridModel::OutOfStockRole).toBool());
    QVERIFY(!(tile("Brufen").flags() & Qt::ItemIsEnabled));
    QCOMPARE(tapAndChoose("Brufen", "Vender Unidade"), QString());
    QCOMPARE(cartTexts(), QStringList{"Brufen|MZN 7.00  ×  1  =  MZN 7.00|1"});

    test::click(test::button(screen(), "Diminuir"));
    QVERIFY(cartTexts().isEmpty());
    QCOMPARE(badge("Brufen"), "Stock: 1");
    QCOMPARE(tapAndChoose("Brufen", "Vender Unidade"), QString());
    QCOMPARE(cartTexts().size(), 1);
}

void POSScreenTest::refusalsAreShownAndChangeNothing() {
    // Benuron has a box: the dialog offers both, and closing it adds nothing.
    QCOMPARE(tapAndChoose("Benuron", ""), "Vender Benuron");
    QVERIFY(cartTexts().isEmpty());

    // 25 in stock: two boxes leave 5, too few for a third.
    tapAndChoose("Benuron", "Vender Caixa");
    tapAndChoose("Benuron", "Vender Caixa");
    tapAndChoose("Benuron", "Vender Caixa");
    QCOMPARE(messages(), QStringList{"Stock insuficiente para \"Benuron\". Restam 5 unidades."});
    QCOMPARE(cartTexts(), QStringList{"Benuron (Caixa)|MZN 100.00  ×  2  =  MZN 200.00|2"});

    test::click(test::button(screen(), "Aumentar"));
    QCOMPARE(messages().last(), "Stock insuficiente.");
    QCOMPARE(badge("Benuron"), "Stock: 5");
    QCOMPARE(cartTexts(), QStringList{"Benuron (Caixa)|MZN 100.00  ×  2  =  MZN 200.00|2"});
}

void POSScreenTest::searchFiltersTheGrid_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    const QStringList all = {"Aspegic", "Aspirina",          "Benuron",
                             "Brufen",  "Gaze esterilizada", "Xarope de Alcaçuz"};
    QTest::newRow("blanks around, any case") << "  ASP " << QStringList{"Aspegic", "Aspirina"};
    QTest::newRow("inside a name") << "ÇU" << QStringList{"Xarope de Alcaçuz"};
    QTest::newRow("blanks only") << "   " << all;
    QTest::newRow("no match") << "zzz" << QStringList{};
}

void POSScreenTest::searchFiltersTheGrid() {
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    test::typeInto(screen(), "Pesquisar produto", typed);
    QCOMPARE(shownNames(), shown);
    QCOMPARE(visibleLabel("Sem produtos.") != nullptr, shown.isEmpty());
}

void POSScreenTest::amountFieldKeepsOnlyDigitsAndPoints_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::newRow("typed comma") << "12,5" << false << "12,5";
    QTest::newRow("typed minus") << "-3.5" << false << "3.5";
    QTest::newRow("typed points") << "1.2.3" << false << "1.2.3";
    QTest::newRow("typed letters") << "abc" << false << "";
    QTest::newRow("pasted amount") << " MZN 1.234,50 " << true << "1.234,50";
    QTest::newRow("pasted sign") << "-20" << true << "20";
}

void POSScreenTest::amountFieldKeepsOnlyDigitsAndPoints() {
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(QString, kept);
    tapAndChoose("Benuron", "Vender Unidade");
    if (pasted) {
        QApplication::clipboard()->setText(input);
        amount()->setFocus();
        QTest::keyClick(amount(), Qt::Key_V, Qt::ControlModifier);
    } else {
        typeAmount(input);
    }
    QCOMPARE(amount()->text(), kept);
}

void POSScreenTest::paymentButtonsNeedATotalAboveZero() {
    QPushButton* finish = payment()->finishButton();
    QPushButton* cancel = payment()->cancelButton();
    QVERIFY(!finish->isEnabled());
    QVERIFY(!cancel->isEnabled());
    QVERIFY(amount()->isEnabled());

    // A line at price 0 is a cart with total 0.
    tapAndChoose("Gaze esterilizada", "Vender Unidade");
    QCOMPARE(cartTexts().size(), 1);
    QVERIFY(!finish->isEnabled());
    QVERIFY(!cancel->isEnabled());
    choosePayment("Cartão");
    QVERIFY(!amount()->isEnabled());

    tapAndChoose("Benuron", "Vender Unidade");
    QVERIFY(finish->isEnabled());
    QVERIFY(cancel->isEnabled());
    QVERIFY(amount()->isEnabled());

    test::click(cancel);
    QVERIFY(cartTexts().isEmpty());
    QVERIFY(!finish->isEnabled());
    QCOMPARE(payment()->findChild<QComboBox*>()->currentText(), "Cartão");
}

void POSScreenTest::otherMethodsFillTheAmountWithTheTotal() {
    tapAndChoose("Benuron", "Vender Unidade");
    tapAndChoose("Benuron", "Vender Unidade");
    tapAndChoose("Brufen", "Vender Unidade");
    QVERIFY(visibleLabel("MZN 32.00") != nullptr);

    choosePayment("M-Pesa");
    QCOMPARE(amount()->text(), "32.00");
    QCOMPARE(amount()->accessibleName(), "Valor (MZN)");
    QVERIFY(visibleLabel("—") != nullptr);

    choosePayment("Dinheiro");
    QCOMPARE(amount()->text(), "");
    QCOMPARE(amount()->accessibleName(), "Valor Recebido (MZN)");
    QVERIFY(visibleLabel("Troco: MZN 0.00") != nullptr);

    // Away from cash the amount is the total, whatever was typed, and follows the cart.
    typeAmount("40,50");
    QVERIFY(visibleLabel("Troco: MZN 8.50") != nullptr);
    choosePayment("E-Mola");
    QCOMPARE(amount()->text(), "32.00");
    QVERIFY(amount()->isReadOnly());
    tapAndChoose("Aspegic", "Vender Unidade");
    QCOMPARE(amount()->text(), "41.00");
    test::click(payment()->finishButton());
    QCOMPARE(_app->toast(), "Venda concluída.");
    const Record sale = SalesRepo::list(_app->shop()).at(0);
    QCOMPARE(fieldText(sale, "paymentMethod"), "emola");
    QCOMPARE(fieldReal(sale, "received"), 41.0);
}

void POSScreenTest::paymentButtonsAreDisabledWhileFinishing() {
    tapAndChoose("Benuron", "Vender Unidade");
    typeAmount("20");
    bool finishEnabled = true;
    bool cancelEnabled = true;
    bool clearEnabled = false;
    _printer->whileOpen = [&] {
        finishEnabled = payment()->finishButton()->isEnabled();
        cancelEnabled = payment()->cancelButton()->isEnabled();
        clearEnabled = test::button(screen()->titleBar(), "Limpar")->isEnabled();
    };
    test::click(payment()->finishButton());
    QVERIFY(!finishEnabled);
    QVERIFY(!cancelEnabled);
    QVERIFY(clearEnabled);
    QCOMPARE(_app->toast(), "Venda concluída. • Troco: MZN 7.50");
    // Idle again, with an empty cart.
    QVERIFY(!payment()->finishButton()->isEnabled());
    tapAndChoose("Benuron", "Vender Unidade");
    QVERIFY(payment()->finishButton()->isEnabled());
}

void POSScreenTest::panesSitSideBySideFrom980_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("979") << 979 << false;
    QTest::newRow("980") << 980 << true;
    QTest::newRow("1280") << 1280 << true;
    QTest::newRow("700") << 700 << false;
}

void POSScreenTest::panesSitSideBySideFrom980() {
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    _app->window().resize(width, 760);
    auto* split = screen()->findChild<PaneSplit*>();
    QTRY_COMPARE(split->width(), width);
    QCOMPARE(split->isSideBySide(), sideBySide);
    const QRect cart = screen()->findChild<CartPane*>()->geometry();
    const QRect products = screen()->findChild<QWidget*>("productsPane")->geometry();
    if (sideBySide) {
        QCOMPARE(products.topLeft(), QPoint(0, 0));
        QCOMPARE(cart.left(), products.right() + 2);  // after the 1-pixel divider
        QCOMPARE(cart.right(), width - 1);
        QCOMPARE(cart.height(), split->height());
        // 3 parts to 2 of what the divider leaves.
        QVERIFY(qAbs(products.width() * 2 - cart.width() * 3) <= 3);
    } else {
        QCOMPARE(cart.height(), 360);
        QCOMPARE(cart.width(), width);
        QCOMPARE(cart.bottom(), split->height() - 1);
        QCOMPARE(products.height(), split->height() - 361);
        QCOMPARE(products.width(), width);
    }
}

void POSScreenTest::tilesAreAtMost250WideAndFillTheRow_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("columns");
    // The grid is the window less the pane's margins and the scroll bar; side by side it has
    // 3/5 of the window.
    QTest::newRow("1280") << 1280 << 3;
    QTest::newRow("980") << 980 << 3;
    QTest::newRow("900") << 900 << 4;
    QTest::newRow("500") << 500 << 2;
}

void POSScreenTest::tilesAreAtMost250WideAndFillTheRow() {
    QFETCH(int, windowWidth);
    QFETCH(int, columns);
    _app->window().resize(windowWidth, 760);
    QTRY_COMPARE(screen()->findChild<PaneSplit*>()->width(), windowWidth);
    QAbstractItemModel* model = grid()->model();
    const QRect first = grid()->visualRect(model->index(0, 0));
    const QRect second = grid()->visualRect(model->index(1, 0));
    const QRect last = grid()->visualRect(model->index(columns - 1, 0));
    const QRect below = grid()->visualRect(model->index(columns, 0));
    QVERIFY2(first.width() <= 250, qPrintable(QString::number(first.width())));
    QVERIFY(qAbs(first.width() - first.height() * 1.7) <= 3.0);
    QCOMPARE(second.left() - first.right() - 1, 8);
    QCOMPARE(below.top() - first.bottom() - 1, 8);
    QCOMPARE(below.left(), 0);
    QCOMPARE(last.top(), first.top());
    QVERIFY(qAbs(last.right() - (grid()->viewport()->width() - 1)) <= 1);
}

void POSScreenTest::expiredMedicineAtTheTill_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("answer");  // to the question, when one is asked
    QTest::addColumn<bool>("sold");
    QTest::newRow("cashier") << "caixa"
                             << "" << false;
    QTest::newRow("pharmacist sells") << "farmaceutico"
                                      << "Vender" << true;
    QTest::newRow("administrator sells") << "admin"
                                         << "Vender" << true;
    QTest::newRow("administrator declines") << "admin"
                                            << "Cancelar" << false;
}

void POSScreenTest::expiredMedicineAtTheTill() {
    QFETCH(QString, role);
    QFETCH(QString, answer);
    QFETCH(bool, sold);
    const QDate today = QDate::currentDate();
    ProductsRepo::create(_app->shop(), "Vitamina C", 10, today.addDays(-1), 5.0, 0.0, 0, _cashier);
    ProductsRepo::create(_app->shop(), "Soro oral", 10, today.addDays(10), 5.0, 0.0, 0, _cashier);
    auto user = _app->shop().store().find(boxes::kUsers)->read(ss(_cashier))->map();
    user.set("role", ss(role));
    _app->shop().store().find(boxes::kUsers)->write(ss(_cashier), user);
    reopenTill();

    // The tiles say it before anyone picks.
    QCOMPARE(tile("Vitamina C").data(ProductGridModel::ExpiryTextRole).toString(), "Expirado");
    QCOMPARE(tile("Soro oral").data(ProductGridModel::ExpiryStateRole).toInt(),
             static_cast<int>(ExpiryState::Soon));
    QCOMPARE(tile("Benuron").data(ProductGridModel::ExpiryTextRole).toString(), "Val. 2027-01-31");

    const QString date = today.addDays(-1).toString(Qt::ISODate);
    if (role == "caixa") {
        QCOMPARE(tapAndChoose("Vitamina C", ""), QString());  // nothing is asked
        QCOMPARE(messages(),
                 QStringList{"Produto expirado em " + date + ". Não pode ser vendido."});
    } else {
        QCOMPARE(tapAndAnswerExpiryQuestion("Vitamina C", answer),
                 "Produto expirado em " + date + ". Vender mesmo assim?");
    }
    QCOMPARE(cartTexts().size(), sold ? 1 : 0);
}

void POSScreenTest::expiredLotAtTheTill_data() {
    expiredMedicineAtTheTill_data();
}

// A product whose earliest lot has expired sells its good units first, the expired ones pointed
// out for write-off; only the unit that would come from the expired lot meets the guard.
void POSScreenTest::expiredLotAtTheTill() {
    QFETCH(QString, role);
    QFETCH(QString, answer);
    QFETCH(bool, sold);
    const QDate today = QDate::currentDate();
    const QString id = ProductsRepo::create(_app->shop(), "Amoxicilina", 0, today.addDays(200),
                                            10.0, 0.0, 0, _cashier);
    for (const auto& [lot, expiry, units] :
         {std::tuple{"L-OLD", today.addDays(-1), 1}, std::tuple{"L-NEW", today.addDays(200), 2}}) {
        Delivery delivery;
        delivery.lot = lot;
        delivery.expiry = expiry;
        ProductsRepo::adjustStock(_app->shop(), id, units, "Compra", _cashier, delivery);
    }
    auto user = _app->shop().store().find(boxes::kUsers)->read(ss(_cashier))->map();
    user.set("role", ss(role));
    _app->shop().store().find(boxes::kUsers)->write(ss(_cashier), user);
    reopenTill();
    const QString date = today.addDays(-1).toString(Qt::ISODate);
    // The tile shows the date of what is sold.
    QCOMPARE(tile("Amoxicilina").data(ProductGridModel::ExpiryTextRole).toString(),
             "Val. " + today.addDays(200).toString(Qt::ISODate));

    for (int unit = 1; unit <= 2; ++unit) {
        QCOMPARE(tapAndChoose("Amoxicilina", ""), QString());  // nothing is asked
        QCOMPARE(messages().value(0), "Atenção: o lote L-OLD deste produto expirou em " + date +
                                          " (1 un.): abata-o em Movimentos.");
        QCOMPARE(cartTexts().value(0).section('|', -1), QString::number(unit));
    }
    // The third unit would come from the expired lot.
    if (role == "caixa") {
        QCOMPARE(tapAndChoose("Amoxicilina", ""), QString());
        QVERIFY(messages().contains("Lote L-OLD expirado em " + date + ". Não pode ser vendido."));
        // Nor by the line's "+", nor by a quantity typed on it.
        for (QToolButton* button : screen()->findChildren<QToolButton*>()) {
            if (button->accessibleName() == "Aumentar") {
                test::click(button);
            }
        }
        QCOMPARE(cartTexts().value(0).section('|', -1), "2");
        QLineEdit* qty = screen()->findChild<CartLineRow*>()->findChild<QLineEdit*>("cartLineQty");
        qty->selectAll();
        QTest::keyClicks(qty, "3");
        QTest::keyClick(qty, Qt::Key_Return);
        QTRY_COMPARE(cartTexts().value(0).section('|', -1), "2");
    } else {
        QCOMPARE(tapAndAnswerExpiryQuestion("Amoxicilina", answer),
                 "Lote L-OLD expirado em " + date + ". Vender mesmo assim?");
    }
    QCOMPARE(cartTexts().value(0).section('|', -1), sold ? "3" : "2");
}

void POSScreenTest::searchIgnoresAccentsAndFindsBarcodes() {
    ProductsRepo::create(_app->shop(), "Ácido fólico 5mg", 10, QDate(2027, 1, 31), 3.0, 0.0, 0,
                         _cashier, "7891234567895");
    reopenTill();
    const struct {
        const char* typed;
        QStringList shown;
    } cases[] = {
        {"acido", {"Ácido fólico 5mg"}},
        {"ACIDO FOLICO", {"Ácido fólico 5mg"}},
        {"alcacuz", {"Xarope de Alcaçuz"}},
        {"7891234", {"Ácido fólico 5mg"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        screen()->searchField()->clear();
        QTest::keyClicks(screen()->searchField(), c.typed, Qt::NoModifier, 50);
        QTRY_COMPARE(shownNames(), c.shown);
    }
    // Esc empties the search.
    QTest::keyClick(screen()->searchField(), Qt::Key_Escape);
    QCOMPARE(screen()->searchField()->text(), "");
}

void POSScreenTest::keyboardPicksAndTheChangeAfterASale() {
    QTRY_COMPARE(QApplication::focusWidget(), screen()->searchField());
    // One product shown: Enter takes it, without a question when it has no box.
    QTest::keyClicks(screen()->searchField(), "brufen", Qt::NoModifier, 50);
    QTRY_COMPARE(shownNames(), QStringList{"Brufen"});
    QTest::keyClick(screen()->searchField(), Qt::Key_Return);
    QCOMPARE(cartTexts(), QStringList{"Brufen|MZN 7.00  ×  1  =  MZN 7.00|1"});
    QCOMPARE(QApplication::focusWidget(), screen()->searchField());

    // With a box to choose, the dialog names both prices and Enter sells a unit.
    QString unitPrice;
    QString boxPrice;
    test::whenDialogOpens([&](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().startsWith("Unidade")) {
                unitPrice = label->text();
            } else if (label->text().startsWith("Caixa")) {
                boxPrice = label->text();
            }
        }
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    screen()->searchField()->clear();
    QTest::keyClicks(screen()->searchField(), "benuron", Qt::NoModifier, 50);
    QTRY_COMPARE(shownNames(), QStringList{"Benuron"});
    QTest::keyClick(screen()->searchField(), Qt::Key_Return);
    QCOMPARE(unitPrice, "Unidade: MZN 12.50");
    QCOMPARE(boxPrice, "Caixa (10 un.): MZN 100.00");
    QCOMPARE(cartTexts().size(), 2);
    QCOMPARE(cartTexts().at(1), "Benuron|MZN 12.50  ×  1  =  MZN 12.50|1");

    // Delete on a line takes it out.
    auto* benuronLine = screen()->findChildren<CartLineRow*>().at(1);
    benuronLine->setFocus();
    QTest::keyClick(benuronLine, Qt::Key_Delete);
    QCOMPARE(cartTexts().size(), 1);

    // Delete took the focused line away; the search has the focus again.
    QCOMPARE(screen()->window()->focusWidget(), screen()->searchField());
    // The offscreen platform does not give the focus back to the window after a dialog, as
    // a desktop does; the keys below need it.
    _app->window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&_app->window()));

    // F4, the amount, F12: the change stays in large type until the next product goes in.
    choosePayment("Cartão");
    QTest::keyClick(screen()->searchField(), Qt::Key_F4);
    QCOMPARE(QApplication::focusWidget(), amount());
    QCOMPARE(payment()->finishButton()->toolTip(), "Finalizar Venda (F12)");
    choosePayment("Dinheiro");
    QTest::keyClicks(amount(), "10", Qt::NoModifier, 50);
    QTRY_COMPARE(amount()->text(), "10");
    QTest::keyClick(amount(), Qt::Key_F12);
    QCOMPARE(SalesRepo::list(_app->shop()).size(), 1u);
    QLabel* change = payment()->findChild<QLabel*>("lastChange");
    QVERIFY(change->isVisibleTo(screen()));
    QCOMPARE(change->text(), "Troco: MZN 3.00");
    // One change figure: the empty amount's own "Troco: MZN 0.00" is not beside it.
    int changeFigures = 0;
    for (QLabel* label : payment()->findChildren<QLabel*>()) {
        changeFigures += label->isVisibleTo(screen()) && label->text().startsWith("Troco") ? 1 : 0;
    }
    QCOMPARE(changeFigures, 1);
    QCOMPARE(payment()->findChild<QComboBox*>()->currentText(), "Dinheiro");
    QCOMPARE(QApplication::focusWidget(), screen()->searchField());
    screen()->searchField()->clear();
    QCOMPARE(tapAndChoose("Aspegic", ""), QString());
    QCOMPARE(cartTexts().size(), 1);
    QVERIFY(!change->isVisibleTo(screen()));
}

// Two products with one barcode, as an older copy or a hand could leave them: a scan adds
// neither, names both and shows both for the cashier to tap.
void POSScreenTest::aCodeOnTwoProductsTakesNeither() {
    const QString code = QStringLiteral("5601234567890");
    ProductsRepo::create(_app->shop(), "Paracetamol 500", 10, QDate(2027, 1, 31), 3.0, 0.0, 0,
                         _cashier, code);
    const auto products = _app->shop().store().find(boxes::kProducts);
    Record twin = *asRecord(products->read(ss(_benuron)));
    twin.set("barcode", textValue(code));
    products->write(ss(_benuron), twin);
    reopenTill();

    amount()->setFocus();
    scan(code);

    QTRY_VERIFY(!messages().isEmpty());
    QVERIFY2(messages().contains("O código 5601234567890 pertence a Benuron e a Paracetamol 500: "
                                 "escolha o produto.") ||
                 messages().contains("O código 5601234567890 pertence a Paracetamol 500 e a "
                                     "Benuron: escolha o produto."),
             qPrintable(messages().join(" | ")));
    QVERIFY(cartTexts().isEmpty());
    QStringList shown = shownNames();
    shown.sort();
    QCOMPARE(shown, (QStringList{"Benuron", "Paracetamol 500"}));
}

void POSScreenTest::aTypedQuantityIsAWholeNumberOrRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QString>("message");  // empty when taken
    QTest::newRow("a whole number") << "3"
                                    << "3"
                                    << "";
    QTest::newRow("a decimal comma, not 15")
        << "1,5"
        << "1"
        << "Quantidade inválida: 1,5. Indique um número inteiro.";
    QTest::newRow("a sign") << "-2"
                            << "1"
                            << "Quantidade inválida: -2. Indique um número inteiro.";
    QTest::newRow("a word") << "2 cx"
                            << "1"
                            << "Quantidade inválida: 2 cx. Indique um número inteiro.";
}

void POSScreenTest::aTypedQuantityIsAWholeNumberOrRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, shownAfter);
    QFETCH(QString, message);
    QCOMPARE(tapAndChoose("Benuron", "Vender Unidade"), "Vender Benuron");
    QLineEdit* qty = screen()->findChild<CartLineRow*>()->findChild<QLineEdit*>("cartLineQty");
    qty->selectAll();
    QTest::keyClicks(qty, typed);
    QTest::keyClick(qty, Qt::Key_Return);

    QTRY_COMPARE(screen()->findChild<CartLineRow*>()->findChild<QLineEdit*>("cartLineQty")->text(),
                 shownAfter);
    QCOMPARE(messages().contains(message), !message.isEmpty());
}

void POSScreenTest::anAmountFarAboveTheTotalIsAskedAbout_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("declined") << "Cancelar";
    QTest::newRow("confirmed") << "Confirmar";
}

void POSScreenTest::anAmountFarAboveTheTotalIsAskedAbout() {
    QFETCH(QString, answer);
    QCOMPARE(tapAndChoose("Brufen", ""), QString());  // 7.00, sold without a question
    typeAmount("20000");
    QStringList asked;
    test::whenDialogOpens([&](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            asked << label->text();
        }
        test::click(test::button(dialog, answer));
    });
    test::click(test::button(screen(), "Finalizar Venda"));
    QVERIFY2(asked.contains("Valor recebido muito alto: MZN 20000.00 Confirmar?"),
             qPrintable(asked.join(" | ")));
    const auto sales = SalesRepo::list(_app->shop());
    if (answer == "Cancelar") {
        QVERIFY(sales.empty());
        QCOMPARE(cartTexts(), QStringList{"Brufen|MZN 7.00  ×  1  =  MZN 7.00|1"});
        QCOMPARE(amount()->text(), "20000");
        QVERIFY(_printer->jobs.empty());
    } else {
        QCOMPARE(sales.size(), 1u);
        QCOMPARE(fieldReal(sales[0], "received"), 20000.0);
        QCOMPARE(messages().last(), "Venda concluída. • Troco: MZN 19993.00");
        QVERIFY(cartTexts().isEmpty());
    }
}

// Under load a scanner's keys can come far apart; eight digits and Enter in the amount field
// are still a code: the product goes to the cart and the amount is what it was (here, as
// right after a sale, empty).
void POSScreenTest::aCodeTypedSlowlyIntoTheAmountGoesToTheCart() {
    ProductsRepo::create(_app->shop(), "Paracetamol 500", 10, QDate(2027, 1, 31), 3.0, 0.0, 0,
                         _cashier, "56012345");
    reopenTill();
    QCOMPARE(tapAndChoose("Aspegic", ""), QString());
    amount()->setFocus();
    // Well apart: each key is a burst of its own.
    _keys.post(_app->window().windowHandle(), "56012345\n", 3 * ScanListener::kBurstGapMs);
    QCoreApplication::processEvents();

    QCOMPARE(cartTexts(), (QStringList{"Aspegic|MZN 9.00  ×  1  =  MZN 9.00|1",
                                       "Paracetamol 500|MZN 3.00  ×  1  =  MZN 3.00|1"}));
    QTRY_VERIFY(!screen()->scanListener()->holding());
    QCOMPARE(amount()->text(), "");
    QVERIFY(visibleLabel("Troco: MZN 0.00") != nullptr);
    QVERIFY(visibleLabel("MZN 12.00") != nullptr);
    QVERIFY(SalesRepo::list(_app->shop()).empty());
}

// "Referência" is there for card and mobile money only; what is typed in it is stored with the
// sale and printed, and the next customer starts with the field empty.
void POSScreenTest::aMobilePaymentTakesItsReference() {
    QLineEdit* reference = payment()->refField();
    QCOMPARE(reference->accessibleName(), "Referência");
    QVERIFY(!reference->isVisibleTo(screen()));
    QCOMPARE(tapAndChoose("Aspegic", ""), QString());
    choosePayment("M-Pesa");
    QVERIFY(reference->isVisibleTo(screen()));
    QTest::keyClicks(reference, "MP7H2K9Q");
    QTRY_VERIFY(!screen()->scanListener()->holding());
    test::click(test::button(screen(), "Finalizar Venda"));

    const auto sales = SalesRepo::list(_app->shop());
    QCOMPARE(sales.size(), 1u);
    QCOMPARE(fieldText(sales[0], "paymentRef"), "MP7H2K9Q");
    QCOMPARE(_printer->jobs.size(), 1u);
    QVERIFY(test::PdfReadBack(_printer->jobs[0].pdf).lineTexts().contains("Referência MP7H2K9Q"));
    QCOMPARE(reference->text(), "");
    choosePayment("Dinheiro");
    QVERIFY(!reference->isVisibleTo(screen()));
}

// Names that differ only at their end (form, strength, pack) are shown whole on up to three
// lines at the laptops' screens; the whole name is also the tile's tooltip.
void POSScreenTest::namesAreWholeOnTheTiles_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("windowHeight");
    QTest::newRow("1024x768") << 1024 << 768;
    QTest::newRow("1366x768") << 1366 << 768;
}

void POSScreenTest::namesAreWholeOnTheTiles() {
    QFETCH(int, windowWidth);
    QFETCH(int, windowHeight);
    const QStringList names{"Aciclovir 100mg Creme Bisnaga 10 g",
                            "Aciclovir 100mg Comprimidos Caixa de 25",
                            "Amoxicilina + Ácido Clavulânico 875/125mg Comprimidos"};
    // Longer than three lines: it ends in an ellipsis, and is whole in the tooltip.
    const QString longest = names.last() + " Revestidos por Película, Embalagem Hospitalar";
    for (const QString& name : names + QStringList{longest}) {
        ProductsRepo::create(_app->shop(), name, 10, QDate(2027, 1, 31), 3.0, 0.0, 0, _cashier);
    }
    _app->window().resize(windowWidth, windowHeight);
    reopenTill();
    QTRY_COMPARE(screen()->findChild<PaneSplit*>()->width(), windowWidth);
    QTRY_VERIFY(grid()->visualRect(tile(longest)).width() > 0);
    for (const QString& name : names + QStringList{longest}) {
        const QModelIndex index = tile(name);
        QVERIFY(index.isValid());
        const QStringList lines =
            ProductTileDelegate::nameLines(grid()->visualRect(index), grid()->font(), index);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), name);
        if (name != longest) {
            QVERIFY2(lines.size() <= 3, qPrintable(lines.join(" | ")));
            QCOMPARE(lines.join(' '), name);
        } else {
            QCOMPARE(lines.size(), 3);
            QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.join(" | ")));
        }
    }
}

// The cashier's day at the drawer: opened with the float (F8), a cash sale with change, then
// closed with less cash than expected; the slip prints and the cashier sees only their own
// closings.
void POSScreenTest::theDrawerOpensAndClosesWithItsSlip() {
    QVERIFY(visibleLabel("Caixa por abrir: conte o fundo de caixa e prima F8 (Abertura de "
                         "caixa).") != nullptr);
    QCOMPARE(screen()->drawerButton()->text(), "Abrir caixa");
    QString title;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->objectName();
        test::typeInto(dialog, "Fundo de caixa (MZN)", "500,00");
        test::click(test::button(dialog, "Abrir caixa"));
    });
    QTest::keyClick(screen()->searchField(), Qt::Key_F8);
    QCOMPARE(title, "drawerOpening");
    QCOMPARE(screen()->drawerButton()->text(), "Fechar caixa");
    QVERIFY(messages().contains("Caixa aberta. Fundo de caixa: MZN 500.00"));
    QVERIFY(visibleLabel("Caixa por abrir: conte o fundo de caixa e prima F8 (Abertura de "
                         "caixa).") == nullptr);

    QCOMPARE(tapAndChoose("Brufen", ""), QString());
    typeAmount("10");
    test::click(test::button(screen(), "Finalizar Venda"));
    QCOMPARE(SalesRepo::list(_app->shop()).size(), 1u);

    QStringList shown;
    QString difference;
    test::whenDialogOpens([&](QDialog* dialog) {
        test::typeInto(dialog, "Dinheiro contado (MZN)", "505");
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            shown << label->text();
        }
        difference = dialog->findChild<QLabel*>("drawerDifference")->text();
        test::click(test::button(dialog, "Fechar caixa"));
    });
    test::click(screen()->drawerButton());
    QVERIFY2(shown.contains("Dinheiro esperado: MZN 507.00"), qPrintable(shown.join(" | ")));
    QVERIFY2(shown.contains("Vendas: 1\n   Dinheiro: MZN 7.00"), qPrintable(shown.join(" | ")));
    QCOMPARE(difference, "Diferença: MZN -2.00 (falta)");
    QVERIFY(messages().contains("Caixa fechada. Diferença: MZN -2.00 (falta)"));
    QCOMPARE(screen()->drawerButton()->text(), "Abrir caixa");

    QCOMPARE(_printer->jobs.size(), 2u);  // the receipt, then the slip
    const QStringList slip = test::PdfReadBack(_printer->jobs[1].pdf).lineTexts();
    for (const char* line :
         {"Fecho de caixa", "Operador Ana Tembe", "Vendas 1", "Dinheiro esperado MZN 507.00",
          "Dinheiro contado MZN 505.00", "Diferença MZN -2.00", "Falta dinheiro na gaveta"}) {
        QVERIFY2(slip.contains(line), qPrintable(QString(line) + " in " + slip.join(" | ")));
    }

    // Another cashier's closing stays theirs.
    const Record other = CashSessions::open(_app->shop(), "u_other", "100");
    CashSessions::close(_app->shop(), other, "100");
    test::click(test::button(screen(), "Fechos de caixa"));
    auto* closings = _app->visible<ClosingsScreen>();
    QVERIFY(closings != nullptr);
    QCOMPARE(closings->table()->rowCount(), 1);
    QCOMPARE(closings->table()->item(0, 1)->text(), "Ana Tembe");
    QCOMPARE(closings->table()->item(0, 6)->text(), "MZN -2.00 (falta)");
    test::click(test::button(closings, "Imprimir talão"));
    QCOMPARE(_printer->jobs.size(), 3u);
    // The same slip again.
    QCOMPARE(test::PdfReadBack(_printer->jobs[2].pdf).lineTexts(), slip);
}

// A scanner's burst adds its product once wherever the focus is on the till, however late and
// clumped the busy computer reads it, and what the focused field held is left as it was.
void POSScreenTest::aScanLandsWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Arrival>("arrival");
    for (const char* focus : {"search", "cart line", "line quantity", "empty cart", "payment",
                              "amount", "reference", "finish", "grid", "title bar"}) {
        QTest::addRow("%s, late in one clump", focus) << focus << Arrival::OneClump;
        QTest::addRow("%s, in clumps, the till slow between", focus)
            << focus << Arrival::SlowClumps;
    }
}

void POSScreenTest::aScanLandsWhereverTheFocusIs() {
    QFETCH(QString, focus);
    QFETCH(Arrival, arrival);
    ProductsRepo::create(_app->shop(), "Paracetamol 500", 10, QDate(2027, 1, 31), 3.0, 0.0, 0,
                         _cashier, "5601234567890");
    reopenTill();
    if (focus != "empty cart") {
        QCOMPARE(tapAndChoose("Aspegic", ""), QString());
    }
    QWidget* focused = nullptr;
    QString textBefore;
    if (focus == "search") {
        screen()->searchField()->setText("asp");
        focused = screen()->searchField();
    } else if (focus == "cart line") {
        focused = screen()->findChild<CartLineRow*>();
    } else if (focus == "line quantity") {
        focused = screen()->findChild<CartLineRow*>()->findChild<QLineEdit*>("cartLineQty");
    } else if (focus == "empty cart") {
        // A click on the empty part of the cart.
        QLabel* empty = visibleLabel("Sem itens no carrinho.");
        QVERIFY(empty != nullptr);
        QTest::mouseClick(empty, Qt::LeftButton);
    } else if (focus == "payment") {
        focused = screen()->findChild<QComboBox*>();
    } else if (focus == "amount") {
        amount()->setText("100");
        focused = amount();
    } else if (focus == "reference") {
        choosePayment("Cartão");
        focused = payment()->refField();
    } else if (focus == "finish") {
        focused = payment()->finishButton();
    } else if (focus == "grid") {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->viewport()->rect().bottomRight() - QPoint(2, 2));
    } else if (focus == "title bar") {
        focused = test::button(screen(), "Limpar");
    }
    if (focused != nullptr) {
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
    }
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    textBefore = edit != nullptr ? edit->text() : QString();
    const qsizetype linesBefore = cartTexts().size();

    scan("5601234567890", arrival);

    QTRY_VERIFY(!screen()->scanListener()->holding());
    const QStringList lines = cartTexts();
    QCOMPARE(lines.size(), linesBefore + 1);
    QCOMPARE(lines.last(), "Paracetamol 500|MZN 3.00  ×  1  =  MZN 3.00|1");
    if (edit != nullptr && focus != "line quantity") {
        QCOMPARE(edit->text(), textBefore);
    }
    QVERIFY(SalesRepo::list(_app->shop()).empty());
}

// Four scans of one code as a busy till reads them make four, each shown as it lands.
void POSScreenTest::everyScanOfABusyTillIsCounted() {
    ProductsRepo::create(_app->shop(), "Paracetamol 500", 10, QDate(2027, 1, 31), 3.0, 0.0, 0,
                         _cashier, "5601234567890");
    reopenTill();
    QStringList notes;
    for (int i = 0; i < 4; ++i) {
        scan("5601234567890", i % 2 == 0 ? Arrival::SlowClumps : Arrival::OneClump);
        notes << cartNote()->text();
    }
    QCOMPARE(cartTexts(), QStringList{"Paracetamol 500|MZN 3.00  ×  4  =  MZN 12.00|4"});
    QCOMPARE(notes, (QStringList{"+1 Paracetamol 500  (1)", "+1 Paracetamol 500  (2)",
                                 "+1 Paracetamol 500  (3)", "+1 Paracetamol 500  (4)"}));
    QCOMPARE(screen()->searchField()->text(), "");
    // The line a scan added to is marked for the eye.
    QVERIFY(screen()->findChild<CartLineRow*>()->property("changed").toBool());
}

// A code typed by hand and Enter adds its product and leaves the search empty for the next;
// F2 selects what the search holds, so that typing replaces it.
void POSScreenTest::aCodeTypedByHandAddsAndEmptiesTheSearch() {
    ProductsRepo::create(_app->shop(), "Paracetamol 500", 10, QDate(2027, 1, 31), 3.0, 0.0, 0,
                         _cashier, "5601234567890");
    ProductsRepo::create(_app->shop(), "Ibuprofeno 400", 10, QDate(2027, 1, 31), 5.0, 0.0, 0,
                         _cashier, "1234");
    reopenTill();
    QLineEdit* search = screen()->searchField();
    QTRY_COMPARE(QApplication::focusWidget(), search);
    // Through the window, a person's pace: the till's own reading of the keys.
    _keys.post(_app->window().windowHandle(), "5601234567890\n", 180);
    QCoreApplication::processEvents();
    QTRY_COMPARE(cartTexts().size(), 1);
    QCOMPARE(search->text(), "");
    // A short code, straight into the field: the search's own Enter takes it.
    QTest::keyClicks(search, "1234", Qt::NoModifier, 60);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(cartTexts(), (QStringList{"Paracetamol 500|MZN 3.00  ×  1  =  MZN 3.00|1",
                                       "Ibuprofeno 400|MZN 5.00  ×  1  =  MZN 5.00|1"}));
    QCOMPARE(search->text(), "");

    // A code nobody has stays to be put right, selected so that the next one replaces it.
    QTest::keyClicks(search, "999", Qt::NoModifier, 60);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(cartTexts().size(), 2);
    QCOMPARE(cartNote()->text(), "Código não encontrado: 999.");
    QVERIFY(cartNote()->isVisibleTo(screen()));
    QCOMPARE(search->selectedText(), "999");
    QTest::keyClicks(search, "1234");
    QCOMPARE(search->text(), "1234");

    // F2 from elsewhere selects the search's text.
    amount()->setFocus();
    QTest::keyClick(amount(), Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), search);
    QCOMPARE(search->selectedText(), "1234");
}

// The sell choice opens on "Vender Unidade", highlighted, and Enter sells a unit; Tab moves
// the highlight to "Vender Caixa", and Enter then sells a box.
void POSScreenTest::theSellChoiceDoesWhatItHighlights() {
    QStringList highlighted;
    test::whenDialogOpens([&](QDialog* dialog) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->property("filled").toBool()) {
                highlighted << button->text();
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    tap("Benuron");
    QCOMPARE(highlighted, QStringList{"Vender Unidade"});
    QCOMPARE(cartTexts(), QStringList{"Benuron|MZN 12.50  ×  1  =  MZN 12.50|1"});

    highlighted.clear();
    test::whenDialogOpens([&](QDialog* dialog) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->property("filled").toBool()) {
                highlighted << button->text();
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    tap("Benuron");
    QCOMPARE(highlighted, QStringList{"Vender Caixa"});
    QCOMPARE(cartTexts().size(), 2);
    QCOMPARE(cartTexts().at(1), "Benuron (Caixa)|MZN 100.00  ×  1  =  MZN 100.00|1");
}

// A scan made while the sell choice is open neither answers it nor is lost.
void POSScreenTest::aScanDuringTheSellChoiceIsAddedAfterIt() {
    ProductsRepo::create(_app->shop(), "Paracetamol 500", 10, QDate(2027, 1, 31), 3.0, 0.0, 0,
                         _cashier, "5601234567890");
    reopenTill();
    bool stillOpen = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        test::scan(_keys, dialog->windowHandle(), "5601234567890\n", Arrival::OneClump);
        stillOpen = dialog->isVisible();
        test::click(test::button(dialog, "Vender Caixa"));
    });
    tap("Benuron");
    QVERIFY(stillOpen);
    QTRY_COMPARE(cartTexts().size(), 2);
    QCOMPARE(cartTexts(), (QStringList{"Benuron (Caixa)|MZN 100.00  ×  1  =  MZN 100.00|1",
                                       "Paracetamol 500|MZN 3.00  ×  1  =  MZN 3.00|1"}));
}

// Each scan that adds nothing says why beside the cart, as well as in the message bar.
void POSScreenTest::whatAddsNothingSaysWhy_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("why");
    QTest::newRow("an unknown code") << "7777777777777"
                                     << "Código não encontrado: 7777777777777.";
    QTest::newRow("out of stock") << "4444444444444"
                                  << "Stock insuficiente para \"Aspirina\". Restam 0 unidades.";
    QTest::newRow("a code on two products")
        << "2222222222222"
        << "O código 2222222222222 pertence a Benuron e a Brufen: escolha o produto.";
}

void POSScreenTest::whatAddsNothingSaysWhy() {
    QFETCH(QString, code);
    QFETCH(QString, why);
    const auto products = _app->shop().store().find(boxes::kProducts);
    for (const Record& product : ProductsRepo::list(_app->shop())) {
        const QString name = fieldText(product, "name");
        const QString barcode = name == "Aspirina"                      ? "4444444444444"
                                : name == "Benuron" || name == "Brufen" ? "2222222222222"
                                                                        : QString();
        if (!barcode.isEmpty()) {
            Record changed = product;
            changed.set("barcode", textValue(barcode));
            products->write(ss(fieldText(product, "id")), changed);
        }
    }
    reopenTill();
    scan(code);
    QVERIFY(cartTexts().isEmpty());
    QCOMPARE(cartNote()->text(), why);
    QVERIFY(cartNote()->isVisibleTo(screen()));
    QVERIFY(messages().contains(why));
}

// Under the lock, a scan reaches nothing: not the lock's password, not the cart beneath.
void POSScreenTest::noScanReachesATillUnderTheLock() {
    ProductsRepo::create(_app->shop(), "Paracetamol 500", 10, QDate(2027, 1, 31), 3.0, 0.0, 0,
                         _cashier, "5601234567890");
    reopenTill();
    auto* cover = new QLineEdit;
    _app->window().setCover(cover);
    cover->setFocus();
    scan("5601234567890");
    QTRY_COMPARE(cover->text(), "5601234567890");
    QVERIFY(cartTexts().isEmpty());
    _app->window().setCover(nullptr);
    scan("5601234567890");
    QCOMPARE(cartTexts().size(), 1);
}

// Keys typed quickly are held for a moment to be told from a scan; F12 right after them still
// finishes on the whole amount.
void POSScreenTest::f12RightAfterAQuickAmountTakesItWhole() {
    QCOMPARE(tapAndChoose("Aspegic", ""), QString());
    // Shortcuts need the window active, which the offscreen platform does not always keep.
    _app->window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&_app->window()));
    QTest::qWait(50);  // and lets the activation's own focus moves pass
    amount()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), amount());
    _keys.post(_app->window().windowHandle(), "50", 5);
    QCoreApplication::processEvents();
    QVERIFY(screen()->scanListener()->holding());
    // Through the window, where the window system's keys meet the shortcuts.
    QTest::keyClick(_app->window().windowHandle(), Qt::Key_F12);
    const auto sales = SalesRepo::list(_app->shop());
    QCOMPARE(sales.size(), 1u);
    QCOMPARE(fieldReal(sales[0], "received"), 50.0);
    QCOMPARE(fieldReal(sales[0], "change"), 41.0);
}

QTEST_MAIN(POSScreenTest)
#include "pos_screen_test.moc"
