/*
 * Drives the products screen through its window with simulated clicks and keys, then checks the
 * widgets, the toast and the stored records. Tests that need products seed them through
 * ProductsRepo, call open() to reach the screen with a given role, and only then act on it. The
 * handler for a dialog is registered with whenDialogOpens before the click that opens it, and
 * leaves its findings in local variables that the test checks afterwards. The app and the fixed
 * clock are shared members, rebuilt around each run. The last test calls the form-reading
 * functions directly and opens no screen.
 */
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "common/box_names.h"
#include "products/lots.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "products/ui/date_picker_dialog.h"
#include "products/ui/product_dialog.h"
#include "products/ui/product_form.h"
#include "products/ui/product_list_model.h"
#include "products/ui/product_row_delegate.h"
#include "products/ui/products_screen.h"
#include "screen_driver.h"
#include "store/box_store.h"

using namespace velastra;
using velastra::test::TestApp;

namespace {

// Reads the product straight from its box, past the repository's list and the screen's model, so a
// test sees what was really saved. The result is empty once the product is gone, which is how
// removesOnlyAfterConfirmation tells a removed product from a kept one.
std::optional<Record> storedProduct(Shop& shop, const QString& id) {
    return asRecord(shop.store().find(boxes::kProducts)->read(ss(id)));
}

// Seeds a product without the dialog, so the form's checks do not apply: the date picker test
// stores a price of 0 this way, which the dialog would refuse. The box price and the units per box
// stay 0.
QString addProduct(Shop& shop, const QString& name, qint64 stock, const QDate& expiry,
                   double price) {
    return ProductsRepo::create(shop, name, stock, expiry, price, 0.0, 0, QStringLiteral("system"));
}

}  // namespace

// The products screen opened from the home card: what each role sees, the search, the expiry
// colours, and adding, editing and removing products.
class ProductsScreenTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and again around each data row,
    // so no row sees products or toasts left by the one before.
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the test of the same name: the first fills a
    // table, and the second runs once for each of its rows.
    void whatEachRoleSees_data();
    void whatEachRoleSees();
    void searchIsTrimmedCaseInsensitiveAndAnywhere();
    void labelsWrapWhenTheWindowIsNarrow();
    void expiryColours_data();
    void expiryColours();
    void addsAProductWithItsInitialStock();
    void theInitialStockTakesItsLotAndCost();
    void commaPricesAndALongName();
    void refusedProducts_data();
    void refusedProducts();
    void fieldsDropWhatTheyDoNotAccept();
    void barcodesAreTypedFoundAndKeptUnique();
    void datePickerOffersItsRangeAndKeepsTheDateWhenClosed();
    void editingKeepsTheStock();
    void removesOnlyAfterConfirmation_data();
    void removesOnlyAfterConfirmation();
    void readsTheDialogFields_data();
    void readsTheDialogFields();

private:
    ProductsScreen* open(const QString& role);
    // Looks the screen up at each call instead of keeping a pointer. open() allows for null, but
    // the other helpers dereference the result, so they may be called only after open() has
    // succeeded.
    ProductsScreen* screen() const { return _app->visible<ProductsScreen>(); }
    // Presses "Editar" or "Remover" on the row of `name`.
    void pressRowButton(const QString& name, ProductRowDelegate::Button button);
    QPoint buttonCentre(int row, ProductRowDelegate::Button button) const;
    int rowOf(const QString& name) const;
    // Opens "Novo Produto", fills it and presses `answer`; picks `expiry` unless it is null,
    // and types the initial stock's lot and unit cost when given.
    void fillNewProduct(const QString& name, const QString& stock, const QString& unit,
                        const QString& box, const QString& units, const QDate& expiry,
                        const QString& answer = "Criar", const QString& lot = {},
                        const QString& cost = {});

    // cleanup() must release these two by hand: members are destroyed in reverse order of
    // declaration, which would drop the clock while the app still exists.
    std::unique_ptr<TestApp> _app;
    std::unique_ptr<test::FixedClock> _clock;
    // Holds the id returned by the latest open(), so a test that compares it with a stored
    // movement must open the screen first.
    QString _userId;
};

void ProductsScreenTest::init() {
    // The clock is set up before the app, so the app never runs on the real date. The expiry
    // states and the date picker's range expected below hold only for a fixed day.
    _clock = std::make_unique<test::FixedClock>();
    _app = std::make_unique<TestApp>();
}

void ProductsScreenTest::cleanup() {
    // The reverse of init(): the app goes first, while the clock is still there.
    _app.reset();
    _clock.reset();
}

ProductsScreen* ProductsScreenTest::open(const QString& role) {
    // Takes the same way as a user, through the home card with that title, so a role that could
    // not reach the screen would show up here as a null result.
    _userId = test::openFromHome(*_app, role, "Produtos & Stock");
    ProductsScreen* shown = screen();
    if (shown != nullptr) {
        // Row rectangles are needed before buttonCentre() can aim a click, so this waits up to 5
        // seconds for the layout. A timeout only logs a warning; the screen is still returned and
        // the test goes on.
        if (!QTest::qWaitFor([shown] { return test::rowsLaidOut(shown->list()); }, 5000)) {
            qWarning("the rows were not laid out");
        }
    }
    return shown;
}

// Scans the rows the model shows now, so the answer changes with the search and after a reload.
// The first row with exactly this name wins; -1 means none has it.
int ProductsScreenTest::rowOf(const QString& name) const {
    ProductListModel* model = screen()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name) {
            return row;
        }
    }
    return -1;
}

QPoint ProductsScreenTest::buttonCentre(int row, ProductRowDelegate::Button button) const {
    QListView* list = screen()->list();
    // The buttons are not child widgets but areas computed by the delegate from the row's
    // rectangle. visualRect() is in viewport coordinates, which is why clicks and help events are
    // sent to the list's viewport and not to the list.
    return ProductRowDelegate::buttonRect(list->visualRect(list->model()->index(row, 0)), button)
        .center();
}

void ProductsScreenTest::pressRowButton(const QString& name, ProductRowDelegate::Button button) {
    const int row = rowOf(name);
    // A failed check returns from this helper alone: the click is skipped, but the calling test
    // carries on to its own checks.
    QVERIFY2(row >= 0, qPrintable(name));
    QTest::mouseClick(screen()->list()->viewport(), Qt::LeftButton, {}, buttonCentre(row, button));
}

void ProductsScreenTest::fillNewProduct(const QString& name, const QString& stock,
                                        const QString& unit, const QString& box,
                                        const QString& units, const QDate& expiry,
                                        const QString& answer, const QString& lot,
                                        const QString& cost) {
    // Turns true only at the end of the handler. A failed QCOMPARE inside the lambda returns from
    // the lambda, leaves this false, and so makes the final QTRY_VERIFY fail as well.
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), "Novo Produto");
        QTest::keyClicks(test::field(dialog, "Nome"), name);
        QLineEdit* initial = test::field(dialog, "Stock Inicial");
        QCOMPARE(initial->text(), "0");
        // The field starts with "0", and typed keys would join it, so it is emptied before the
        // stock goes in.
        initial->clear();
        QTest::keyClicks(initial, stock);
        QTest::keyClicks(test::field(dialog, "Preço da Unidade (MZN)"), unit);
        QTest::keyClicks(test::field(dialog, "Preço da Caixa (MZN)"), box);
        QTest::keyClicks(test::field(dialog, "Unidades por Caixa"), units);
        QTest::keyClicks(test::field(dialog, "Lote do stock inicial (opcional)"), lot);
        QTest::keyClicks(test::field(dialog, "Custo por unidade (MZN, opcional)"), cost);
        auto* dateBox = dialog->findChild<QPushButton*>("dateBox");
        QCOMPARE(dateBox->text(), "— seleccionar —");
        // A null date leaves the picker unopened and the placeholder in place, which is how
        // refusedProducts submits a form without an expiry.
        if (!expiry.isNull()) {
            // The picker's handler is registered from inside the first dialog's handler, just
            // before the click that needs it. The button's text is compared straight after that
            // click, so the picker must have closed by then.
            test::whenDialogOpens([&](QDialog* picker) {
                picker->findChild<QCalendarWidget*>()->setSelectedDate(expiry);
                test::click(test::button(picker, "OK"));
            });
            test::click(dateBox);
            QCOMPARE(dateBox->text(), expiry.toString(Qt::ISODate));
        }
        test::click(test::button(dialog, answer));
        answered = true;
    });
    test::chooseFromMenu(screen()->addMenuButton(), "Adicionar Produto");
    // The handler refers to this function's arguments and locals, so the function has to wait here
    // until the handler has run.
    QTRY_VERIFY(answered);
}

void ProductsScreenTest::whatEachRoleSees_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("canEdit");

    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("farmaceutico") << "farmaceutico" << true;
    QTest::newRow("caixa") << "caixa" << false;
    // A role the screen does not know gets the same view as "caixa": it may look but not edit.
    QTest::newRow("unknown role") << "gerente" << false;
}

void ProductsScreenTest::whatEachRoleSees() {
    QFETCH(QString, role);
    QFETCH(bool, canEdit);
    addProduct(_app->shop(), "Benuron", 4, QDate(2026, 1, 1), 25.0);

    ProductsScreen* shown = open(role);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->title(), "Produtos & Stock");
    QVERIFY(shown->searchField()->isVisibleTo(shown));
    QCOMPARE(shown->searchField()->placeholderText(), "Pesquisar por nome");
    QCOMPARE(shown->model()->rowCount(), 1);
    // isVisibleTo() judges the button relative to the screen, so the result does not depend on
    // whether the window itself is showing.
    QCOMPARE(shown->addMenuButton()->isVisibleTo(shown), canEdit);
    QStringList entries;
    // The menu is filled for all four roles; for those that may not edit, only the button that
    // opens it is hidden.
    for (QAction* action : shown->addMenuButton()->menu()->actions()) {
        entries << action->text();
    }
    QCOMPARE(entries, (QStringList{"Adicionar Produto", "Importar de Texto", "Importar de CSV"}));

    // The row's buttons: their tooltips, and whether pressing one opens anything.
    QListView* list = shown->list();
    const QPoint edit = buttonCentre(0, ProductRowDelegate::Button::Edit);
    // Sends the tooltip request itself instead of hovering, so the test does not depend on the
    // hover delay. The event needs both the viewport position and the global one.
    QHelpEvent help(QEvent::ToolTip, edit, list->viewport()->mapToGlobal(edit));
    QApplication::sendEvent(list->viewport(), &help);
    // The text counts only while a tip is visible. Roles without editing must get no tip at all,
    // so their expected value is the empty string.
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(),
             canEdit ? QString("Editar") : QString());
    const QPoint remove = buttonCentre(0, ProductRowDelegate::Button::Remove);
    QHelpEvent helpRemove(QEvent::ToolTip, remove, list->viewport()->mapToGlobal(remove));
    QApplication::sendEvent(list->viewport(), &helpRemove);
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(),
             canEdit ? QString("Remover") : QString());
    QToolTip::hideText();

    QString opened;
    if (canEdit) {
        // The handler is set only where a dialog is expected. It rejects the dialog after noting
        // its title, so no modal window stays open behind the test.
        test::whenDialogOpens([&](QDialog* dialog) {
            opened = dialog->windowTitle();
            dialog->reject();
        });
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, edit);
    if (canEdit) {
        QTRY_COMPARE(opened, "Editar Produto");
    } else {
        // That nothing opens cannot be awaited as a condition, so the event loop gets 50 ms to
        // show a dialog before the check that none is there.
        QTest::qWait(50);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
}

void ProductsScreenTest::searchIsTrimmedCaseInsensitiveAndAnywhere() {
    addProduct(_app->shop(), "Paracetamol 500mg", 1, QDate(2026, 1, 1), 5.0);
    addProduct(_app->shop(), "amoxicilina", 1, QDate(2026, 1, 1), 5.0);
    addProduct(_app->shop(), "Benuron", 1, QDate(2026, 1, 1), 5.0);
    ProductsScreen* shown = open("caixa");
    QVERIFY(shown != nullptr);
    auto names = [shown] {
        QStringList all;
        for (int row = 0; row < shown->model()->rowCount(); ++row) {
            all << shown->model()->index(row, 0).data().toString();
        }
        return all;
    };
    auto* pages = shown->findChild<QStackedWidget*>();
    auto* empty = shown->findChild<QLabel*>("muted");
    // The products were added in another order, so this proves sorting. It also ignores case: by
    // character code "Benuron" and "Paracetamol 500mg" would come before "amoxicilina".
    QCOMPARE(names(), (QStringList{"amoxicilina", "Benuron", "Paracetamol 500mg"}));

    // The spaces around the term are dropped and the case ignored, so "  PARA  " finds
    // "Paracetamol 500mg".
    QTest::keyClicks(shown->searchField(), "  PARA  ");
    QCOMPARE(names(), QStringList{"Paracetamol 500mg"});
    QCOMPARE(pages->currentWidget(), shown->list());

    shown->searchField()->clear();
    // Matches inside a name as well as at its start: "amoxicilina" and "Benuron" both contain an
    // n, "Paracetamol 500mg" does not.
    QTest::keyClicks(shown->searchField(), "N");
    QCOMPARE(names(), (QStringList{"amoxicilina", "Benuron"}));

    // The field is not cleared first, so the term is now "Nzzz". With no match left, the stack
    // must switch from the list to the label page.
    QTest::keyClicks(shown->searchField(), "zzz");
    QCOMPARE(names(), QStringList{});
    QCOMPARE(pages->currentWidget(), empty);
    QCOMPARE(empty->text(), "Sem produtos.");

    shown->searchField()->clear();
    QCOMPARE(names().size(), 3);
}

void ProductsScreenTest::labelsWrapWhenTheWindowIsNarrow() {
    addProduct(_app->shop(), "Paracetamol 500mg", 1, QDate(2026, 1, 1), 5.0);
    addProduct(_app->shop(), "Benuron", 1, QDate(2026, 1, 1), 5.0);
    ProductsScreen* shown = open("admin");
    QVERIFY(shown != nullptr);
    QListView* list = shown->list();
    // Measures the second row, hence the two products, and asks the list again at each call so
    // that the waits below see the new layout.
    auto rowHeight = [list] { return list->visualRect(list->model()->index(1, 0)).height(); };
    _app->window().resize(1200, 760);
    QTRY_VERIFY(rowHeight() > 0);
    const int wide = rowHeight();

    // A resize reaches the rows only once events are processed, so the heights are polled. Going
    // back to 1200 afterwards must restore the first height exactly, which shows that the rows
    // also shrink again.
    _app->window().resize(380, 760);
    QTRY_VERIFY2(rowHeight() > wide, qPrintable(QString::number(rowHeight())));
    // Every row keeps one height; the second starts where the first ends.
    QCOMPARE(list->visualRect(list->model()->index(1, 0)).top(),
             list->visualRect(list->model()->index(0, 0)).bottom() + 1);

    _app->window().resize(1200, 760);
    QTRY_COMPARE(rowHeight(), wide);
}

void ProductsScreenTest::expiryColours_data() {
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("colour");

    const QColor red(0xF4, 0x43, 0x36);
    const QColor orange(0xFF, 0x98, 0x00);
    const QColor green(0x4C, 0xAF, 0x50);
    const QColor grey(0x9E, 0x9E, 0x9E);
    // The states travel through the table as plain integers, to be compared with what the model's
    // role gives through toInt().
    const int expired = static_cast<int>(ExpiryState::Expired);
    const int soon = static_cast<int>(ExpiryState::Soon);
    const int valid = static_cast<int>(ExpiryState::Valid);
    const int unknown = static_cast<int>(ExpiryState::Unknown);
    // The rows count from the fixed day, 2025-07-04. A product is expired only from the day after
    // its date: the 3rd is past, while the 4th itself still counts as soon.
    QTest::newRow("yesterday") << "2025-07-03"
                               << "Validade: 2025-07-03" << expired << red;
    QTest::newRow("today") << "2025-07-04"
                           << "Validade: 2025-07-04" << soon << orange;
    // Both sides of the limit: 30 days after 4 July is 3 August, still soon, and one day more is
    // already valid.
    QTest::newRow("30 days ahead") << "2025-08-03"
                                   << "Validade: 2025-08-03" << soon << orange;
    QTest::newRow("31 days ahead") << "2025-08-04"
                                   << "Validade: 2025-08-04" << valid << green;
    // Days past the end of a month run on into the next: June has 30 days, so 34 June is read as 4
    // July and shown in that corrected form.
    QTest::newRow("rolled over") << "2025-6-34"
                                 << "Validade: 2025-07-04" << soon << orange;
    // Text in another date order is not guessed at. It gets the dash, the unknown state and grey,
    // just like an empty expiry.
    QTest::newRow("unreadable") << "04/07/2025"
                                << "Validade: —" << unknown << grey;
    QTest::newRow("empty") << ""
                           << "Validade: —" << unknown << grey;
}

void ProductsScreenTest::expiryColours() {
    QFETCH(QString, expiry);
    QFETCH(QString, shown);
    QFETCH(int, state);
    QFETCH(QColor, colour);
    const QString id = addProduct(_app->shop(), "Produto", 3, QDate(2030, 1, 1), 12.5);
    // ProductsRepo::create takes a QDate, which cannot carry text such as "2025-6-34", so the
    // product is created with a good date and its stored text replaced before the screen opens.
    ProductsRepo::update(_app->shop(), id, Record{{"expiry", textValue(expiry)}});

    ProductsScreen* products = open("caixa");
    QVERIFY(products != nullptr);
    const QModelIndex row = products->model()->index(0, 0);
    QCOMPARE(row.data(ProductListModel::ExpiryTextRole).toString(), shown);
    QCOMPARE(row.data(ProductListModel::ExpiryStateRole).toInt(), state);
    QCOMPARE(row.data(ProductListModel::ExpiryColorRole).value<QColor>(), colour);
    QCOMPARE(row.data(ProductListModel::StockTextRole).toString(), "Stock: 3");
    QCOMPARE(row.data(ProductListModel::PriceTextRole).toString(), "MZN 12.50");

    // The badge is drawn on a tint of the colour: its pixels lean to the colour's hue.
    QListView* list = products->list();
    const QImage image = list->viewport()->grab().toImage();
    const QRect rect = list->visualRect(row);
    // Samples one point inside the badge, 20 pixels from the row's left edge at mid-height, and
    // compares it with one 2 pixels from the edge. Moving the badge or the row's margin in the
    // delegate means moving these offsets too.
    const QColor tint = image.pixelColor(rect.left() + 16 + 4, rect.center().y());
    QVERIFY2(tint != QColor(image.pixelColor(rect.left() + 2, rect.center().y())),
             "no badge drawn");
    // Grey has no hue to compare, so it is left out. The other three hues are about 4, 36 and 122
    // degrees, far enough apart for a tolerance of 20 to tell a tint of one from a tint of
    // another.
    if (colour != QColor(0x9E, 0x9E, 0x9E)) {
        QVERIFY2(qAbs(tint.hue() - colour.hue()) < 20, qPrintable(tint.name()));
    }
}

void ProductsScreenTest::addsAProductWithItsInitialStock() {
    QVERIFY(open("farmaceutico") != nullptr);

    // Covers several readings at once: the name loses its outer spaces, "12." becomes 12.0, and
    // the empty box price and units become 0.
    fillNewProduct("  Ibuprofeno 400 ", "5", "12.", "", "", QDate(2026, 1, 31));

    QCOMPARE(_app->toast(), "Produto criado.");
    const std::vector<Record> products = ProductsRepo::list(_app->shop());
    QCOMPARE(products.size(), 1u);
    const Record& created = products[0];
    QCOMPARE(fieldText(created, "name"), "Ibuprofeno 400");
    QCOMPARE(fieldText(created, "expiry"), "2026-01-31");
    // The kind of number is checked apart from its value: prices must be stored as reals even when
    // they are whole, and units per box as a whole number.
    QVERIFY(created.get("priceUnit")->isReal());
    QCOMPARE(created.get("priceUnit")->real(), 12.0);
    QVERIFY(created.get("priceBox")->isReal());
    QCOMPARE(created.get("priceBox")->real(), 0.0);
    QVERIFY(created.get("unitsPerBox")->isWhole());
    QCOMPARE(created.get("unitsPerBox")->whole(), 0);
    QCOMPARE(created.get("stock")->whole(), 5);
    const std::vector<Record> movements = StockLogRepo::list(_app->shop());
    QCOMPARE(movements.size(), 1u);
    QCOMPARE(fieldText(movements[0], "reason"), "Entrada Inicial");
    // The initial stock must also appear as a movement of the same quantity, under the user who
    // opened the screen.
    QCOMPARE(fieldWhole(movements[0], "quantityChange"), 5);
    QCOMPARE(fieldText(movements[0], "userId"), _userId);
    // The list was reloaded.
    QCOMPARE(screen()->model()->rowCount(), 1);
    QCOMPARE(screen()->model()->index(0, 0).data().toString(), "Ibuprofeno 400");
}

// The initial stock's lot expires with the product; a cost that is no amount is refused.
void ProductsScreenTest::theInitialStockTakesItsLotAndCost() {
    QVERIFY(open("farmaceutico") != nullptr);
    // Unlike the price fields, which drop an x as it is typed, the cost field keeps it. The
    // refusal therefore comes on saving, quotes the text as typed, and must leave no product
    // behind.
    fillNewProduct("Amoxicilina", "20", "10", "", "", QDate(2026, 1, 31), "Criar", "L-77", "4x");
    QCOMPARE(_app->toast(), "Custo inválido: 4x");
    QVERIFY(ProductsRepo::list(_app->shop()).empty());

    fillNewProduct("Amoxicilina", "20", "10", "", "", QDate(2026, 1, 31), "Criar", "L-77", "4,25");
    QCOMPARE(ProductsRepo::list(_app->shop()).size(), 1u);
    const Record created = ProductsRepo::list(_app->shop()).at(0);
    QCOMPARE(fieldWhole(created, "stock"), 20);
    QCOMPARE(fieldText(created, "expiry"), "2026-01-31");
    // Two lots are expected: an unnamed one with quantity 0 and no cost, and L-77 with all 20
    // units at 4.25. The extra parentheses keep the macro from splitting its argument at the
    // commas inside the braces.
    QVERIFY((lotsOf(created) == std::vector<Lot>{{"", QDate(2026, 1, 31), 0, std::nullopt},
                                                 {"L-77", QDate(2026, 1, 31), 20, 4.25}}));
    const Record movement = StockLogRepo::list(_app->shop()).at(0);
    QCOMPARE(fieldText(movement, "reason"), "Entrada Inicial");
    QCOMPARE(fieldReal(movement, "unitCost"), 4.25);
}

void ProductsScreenTest::commaPricesAndALongName() {
    QVERIFY(open("admin") != nullptr);

    // A comma serves as the decimal mark: "17,85" is stored as 17.85 and "200,50" as 200.5.
    fillNewProduct(QString(250, QLatin1Char('N')), "1", "17,85", "200,50", "20",
                   QDate(2026, 1, 31));

    QCOMPARE(_app->toast(), "Produto criado.");
    const std::vector<Record> products = ProductsRepo::list(_app->shop());
    QCOMPARE(products.size(), 1u);
    // Of the 250 letters typed, 200 are kept. The product is still created; an overlong name is
    // shortened, not refused.
    QCOMPARE(fieldText(products[0], "name"), QString(200, QLatin1Char('N')));
    QCOMPARE(products[0].get("priceUnit")->real(), 17.85);
    QCOMPARE(products[0].get("priceBox")->real(), 200.5);
}

void ProductsScreenTest::refusedProducts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QDate>("expiry");
    QTest::addColumn<QString>("message");

    const QDate date(2026, 3, 1);
    const QString incomplete = "Preencha Nome, Preço da Unidade e Validade.";
    QTest::newRow("unit price empty") << "Aspirina"
                                      << "" << date << incomplete;
    // A price of 0, written either way, counts as missing and gets the same message as an empty
    // field.
    QTest::newRow("unit price 0") << "Aspirina"
                                  << "0" << date << incomplete;
    QTest::newRow("unit price 0,00") << "Aspirina"
                                     << "0,00" << date << incomplete;
    // Two marks make an amount ambiguous, so it is refused with its own text quoted in the
    // message. "1.250,00" falls under the same rule, its point not being taken as a thousands
    // separator.
    QTest::newRow("unit price 1.2.3")
        << "Aspirina"
        << "1.2.3" << date
        << "Valor inválido: \"1.2.3\". Use uma só vírgula (ou ponto) antes dos cêntimos.";
    QTest::newRow("unit price 1.250,00")
        << "Aspirina"
        << "1.250,00" << date
        << "Valor inválido: \"1.250,00\". Use uma só vírgula (ou ponto) antes dos cêntimos.";
    QTest::newRow("blank name") << "   "
                                << "10" << date << incomplete;
    // The null date tells fillNewProduct not to open the picker.
    QTest::newRow("no expiry") << "Aspirina"
                               << "10" << QDate() << incomplete;
}

void ProductsScreenTest::refusedProducts() {
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QDate, expiry);
    QFETCH(QString, message);
    QVERIFY(open("admin") != nullptr);

    // The stock, box price and units are good in each row, so only the row's own values can cause
    // the refusal.
    fillNewProduct(name, "3", unit, "100", "10", expiry);

    QCOMPARE(_app->toast(), message);
    // Both boxes must stay empty: a refused product may not leave behind a movement for its
    // initial stock of 3.
    QCOMPARE(_app->shop().store().find(boxes::kProducts)->count(), 0u);
    QCOMPARE(_app->shop().store().find(boxes::kStockLog)->count(), 0u);
}

void ProductsScreenTest::barcodesAreTypedFoundAndKeptUnique() {
    ProductsRepo::create(_app->shop(), "Brufen 400", 3, QDate(2026, 1, 31), 7.0, 0.0, 0, "system",
                         "5601234567890");
    QVERIFY(open("admin") != nullptr);
    // Fills the form itself because fillNewProduct has no barcode. The stock keeps its 0, and the
    // box price, units, lot and cost stay empty.
    const auto newProduct = [this](const QString& name, const QString& code) {
        bool answered = false;
        test::whenDialogOpens([&](QDialog* dialog) {
            QTest::keyClicks(test::field(dialog, "Nome"), name);
            // A scanner ends its code with Enter, which must not confirm the dialog.
            QTest::keyClicks(test::field(dialog, "Código de barras (opcional)"), code + "-");
            QTest::keyClick(test::field(dialog, "Código de barras (opcional)"), Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            QTest::keyClicks(test::field(dialog, "Preço da Unidade (MZN)"), "12");
            auto* dateBox = dialog->findChild<QPushButton*>("dateBox");
            // Pressing OK without choosing a day accepts the date the picker starts on, which is
            // enough to complete the form.
            test::whenDialogOpens([](QDialog* picker) { test::click(test::button(picker, "OK")); });
            test::click(dateBox);
            test::click(test::button(dialog, "Criar"));
            answered = true;
        });
        test::chooseFromMenu(screen()->addMenuButton(), "Adicionar Produto");
        QTRY_VERIFY(answered);
    };
    // The code was typed with a hyphen at its end, yet it collides with the stored one, so the
    // hyphen has been dropped by the time codes are compared. The toast names the product that
    // already has the code.
    newProduct("Ibuprofeno 600", "5601234567890");
    QCOMPARE(_app->toast(), "Exception: Código de barras já usado por Brufen 400.");
    QCOMPARE(ProductsRepo::list(_app->shop()).size(), 1u);

    newProduct("Ibuprofeno 600", "5601234567891");
    QTRY_COMPARE(_app->toast(), QString("Produto criado."));
    QCOMPARE(fieldText(*ProductsRepo::findByBarcode(_app->shop(), "5601234567891"), "name"),
             "Ibuprofeno 600");
    // Found by its barcode in the search.
    test::typeInto(screen(), "Pesquisar por nome", "56012345678");
    // The two codes differ only in their last digit, so the 11 digits typed are the start of both
    // and both products are listed.
    QCOMPARE(screen()->model()->rowCount(), 2);
}

void ProductsScreenTest::fieldsDropWhatTheyDoNotAccept() {
    QVERIFY(open("admin") != nullptr);
    QStringList typed;
    test::whenDialogOpens([&](QDialog* dialog) {
        QLineEdit* stock = test::field(dialog, "Stock Inicial");
        // Only the stock field starts with text, its "0". Left there, it would mix with the digits
        // typed below.
        stock->clear();
        // Keys are filtered one by one and the accepted ones close up: "1a2-3" leaves "123",
        // "1.5e3" leaves "1.53", and "3.4" leaves "34" because units take no decimal mark.
        for (const auto& [label, text] :
             {std::pair{"Stock Inicial", "1a2-3"}, std::pair{"Preço da Unidade (MZN)", "12,5x"},
              std::pair{"Preço da Caixa (MZN)", "1.5e3"}, std::pair{"Unidades por Caixa", "3.4"}}) {
            QLineEdit* edit = test::field(dialog, label);
            QTest::keyClicks(edit, text);
            typed << edit->text();
        }
        test::click(test::button(dialog, "Cancelar"));
    });
    test::chooseFromMenu(screen()->addMenuButton(), "Adicionar Produto");
    QTRY_COMPARE(typed, (QStringList{"123", "12,5", "1.53", "34"}));
    QCOMPARE(_app->toast(), "");
    QCOMPARE(_app->shop().store().find(boxes::kProducts)->count(), 0u);
}

void ProductsScreenTest::datePickerOffersItsRangeAndKeepsTheDateWhenClosed() {
    // The expiry lies far beyond the picker's last day on purpose, to see which day the picker
    // then starts on.
    addProduct(_app->shop(), "Importado", 0, QDate(2099, 12, 31), 0.0);
    QVERIFY(open("admin") != nullptr);
    QDate first;
    QDate last;
    QDate start;
    QString shownAfterCancel;
    test::whenDialogOpens([&](QDialog* dialog) {
        auto* dateBox = dialog->findChild<QPushButton*>("dateBox");
        test::whenDialogOpens([&](QDialog* picker) {
            auto* calendar = picker->findChild<QCalendarWidget*>();
            first = calendar->minimumDate();
            last = calendar->maximumDate();
            start = calendar->selectedDate();
            // Another day is selected before cancelling, so the check shows that a selection is
            // discarded and the button keeps 2099-12-31, even though that date is out of range.
            calendar->setSelectedDate(QDate(2027, 5, 5));
            test::click(test::button(picker, "Cancelar"));
        });
        test::click(dateBox);
        shownAfterCancel = dateBox->text();
        dialog->reject();
    });
    pressRowButton("Importado", ProductRowDelegate::Button::Edit);
    QTRY_COMPARE(shownAfterCancel, "2099-12-31");
    QCOMPARE(first, QDate(2023, 1, 1));
    QCOMPARE(last, QDate(2035, 1, 1));
    // A start beyond the range shows the last day offered.
    QCOMPARE(start, QDate(2035, 1, 1));
    // The range depends on the year alone: it runs from 1 January two years back to 1 January ten
    // years on. The last day of 2025 still gives 2023, and its first day already gives 2035.
    QCOMPARE(firstExpiryDay(QDate(2025, 12, 31)), QDate(2023, 1, 1));
    QCOMPARE(lastExpiryDay(QDate(2025, 1, 1)), QDate(2035, 1, 1));
}

void ProductsScreenTest::editingKeepsTheStock() {
    const QString id = ProductsRepo::create(_app->shop(), "Benuron", 7, QDate(2026, 2, 1), 25.0,
                                            240.0, 10, QStringLiteral("system"));
    QVERIFY(open("admin") != nullptr);
    QStringList shown;
    // Starts as true so that the check after the dialog fails if the handler never ran.
    bool stockEnabled = true;
    test::whenDialogOpens([&](QDialog* dialog) {
        shown << dialog->windowTitle();
        for (const char* label : {"Nome", "Stock (gerido em Movimentos)", "Preço da Unidade (MZN)",
                                  "Preço da Caixa (MZN)", "Unidades por Caixa"}) {
            shown << test::field(dialog, label)->text();
        }
        shown << dialog->findChild<QPushButton*>("dateBox")->text();
        QLineEdit* stock = test::field(dialog, "Stock (gerido em Movimentos)");
        // Ends up false only if the field is both disabled and read-only; either one alone is not
        // enough.
        stockEnabled = stock->isEnabled() || !stock->isReadOnly();
        // Typing into the locked field must change nothing: the stored stock is still 7 at the
        // end.
        QTest::keyClicks(stock, "99");
        QLineEdit* name = test::field(dialog, "Nome");
        name->clear();
        QTest::keyClicks(name, "Ben-u-ron");
        QLineEdit* unit = test::field(dialog, "Preço da Unidade (MZN)");
        unit->clear();
        QTest::keyClicks(unit, "30");
        test::click(test::button(dialog, "Guardar"));
    });
    pressRowButton("Benuron", ProductRowDelegate::Button::Edit);
    QTRY_COMPARE(_app->toast(), "Produto actualizado.");

    // What the form showed before any typing. Prices are filled in with two decimals, so 25.0
    // appears as "25.00".
    QCOMPARE(shown, (QStringList{"Editar Produto", "Benuron", "7", "25.00", "240.00", "10",
                                 "2026-02-01"}));
    QVERIFY(!stockEnabled);
    const Record stored = *storedProduct(_app->shop(), id);
    QCOMPARE(fieldText(stored, "name"), "Ben-u-ron");
    QCOMPARE(stored.get("priceUnit")->real(), 30.0);
    QCOMPARE(stored.get("stock")->whole(), 7);
    QCOMPARE(fieldText(stored, "expiry"), "2026-02-01");
    QCOMPARE(screen()->model()->index(0, 0).data().toString(), "Ben-u-ron");
    QCOMPARE(StockLogRepo::list(_app->shop()).size(), 1u);  // the initial stock only
}

void ProductsScreenTest::removesOnlyAfterConfirmation_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("removed");

    QTest::newRow("Remover") << "Remover" << true;
    QTest::newRow("Cancelar") << "Cancelar" << false;
}

void ProductsScreenTest::removesOnlyAfterConfirmation() {
    QFETCH(QString, answer);
    QFETCH(bool, removed);
    const QString id = addProduct(_app->shop(), "Benuron", 6, QDate(2026, 2, 1), 25.0);
    // Created with no stock, this product logs no movement, so the single movement counted at the
    // end is the one for Benuron's 6 units. It also leaves a row in the list after the removal.
    addProduct(_app->shop(), "Aspirina", 0, QDate(2026, 2, 1), 5.0);
    QVERIFY(open("farmaceutico") != nullptr);
    QString title;
    QString text;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        text = dialog->findChild<QLabel*>("dialogText")->text();
        test::click(test::button(dialog, answer));
    });
    pressRowButton("Benuron", ProductRowDelegate::Button::Remove);
    QTRY_VERIFY(!title.isEmpty());

    QCOMPARE(title, "Remover produto?");
    QCOMPARE(text, "\"Benuron\" será removido.");
    // Checked in the store as well as in the list, since a row could vanish from the screen while
    // its record remained.
    QCOMPARE(storedProduct(_app->shop(), id).has_value(), !removed);
    QTRY_COMPARE(screen()->model()->rowCount(), removed ? 1 : 2);
    QCOMPARE(_app->toast(), "");
    // The product's movements stay either way.
    QCOMPARE(StockLogRepo::list(_app->shop()).size(), 1u);
}

void ProductsScreenTest::readsTheDialogFields_data() {
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("refusal");  // empty when accepted
    QTest::addColumn<qint64>("stockRead");
    QTest::addColumn<double>("unitRead");
    QTest::addColumn<double>("boxRead");
    QTest::addColumn<qint64>("unitsRead");

    const QString refused = QString::fromUtf8(kProductRefused);
    // Builds the refusal for an amount with more than one decimal mark, quoting the text as it was
    // entered.
    const auto twoMarks = [](const char* text) {
        return QStringLiteral("Valor inválido: \"") + QLatin1String(text) +
               QStringLiteral("\". Use uma só vírgula (ou ponto) antes dos cêntimos.");
    };
    QTest::newRow("whole price") << "5"
                                 << "25"
                                 << "240"
                                 << "10" << QString() << qint64(5) << 25.0 << 240.0 << qint64(10);
    // Spaces around a price and a point with nothing after it are accepted, so " 12. " reads as
    // 12. Empty optional fields read as 0.
    QTest::newRow("trailing point") << ""
                                    << " 12. "
                                    << ""
                                    << "" << QString() << qint64(0) << 12.0 << 0.0 << qint64(0);
    // A whole-number field that does not hold a whole number reads as 0 and is not refused: "x"
    // gives 0, and "1.5" gives 0 too, not 1. A price may start with its decimal mark, so ".5" is
    // 0.5.
    QTest::newRow("comma as decimal mark")
        << "x"
        << "12,5"
        << ".5"
        << "1.5" << QString() << qint64(0) << 12.5 << 0.5 << qint64(0);
    QTest::newRow("cents after a comma")
        << "1"
        << "17,85"
        << "1250,00"
        << "20" << QString() << qint64(1) << 17.85 << 1250.0 << qint64(20);
    // An ambiguous price reads as 0 on its own, but the form must report it as invalid instead of
    // treating it as missing.
    QTest::newRow("two points") << "3"
                                << "1.2.3"
                                << "9"
                                << "2" << twoMarks("1.2.3") << qint64(3) << 0.0 << 9.0 << qint64(2);
    // The unit price is good here, so the box price alone is enough to refuse the form, although
    // it may be left empty.
    QTest::newRow("grouped thousands in the box price")
        << "3"
        << "12"
        << "1.250,00"
        << "2" << twoMarks("1.250,00") << qint64(3) << 12.0 << 0.0 << qint64(2);
    // A lone point has no digits and only one mark, so it counts as a missing price and gets the
    // general refusal, not the one about marks.
    QTest::newRow("only a point") << "3"
                                  << "."
                                  << "."
                                  << "2" << refused << qint64(3) << 0.0 << 0.0 << qint64(2);
    // The reader returns 0.004 unrounded. It is the form that refuses it, since an amount below a
    // cent counts as no price.
    QTest::newRow("a price below a cent")
        << "3"
        << "0,004"
        << ""
        << "2" << refused << qint64(3) << 0.004 << 0.0 << qint64(2);
    // The number exceeds what a qint64 can hold, about 9.2 times 10 to the 18th, and reads as 0
    // instead of wrapping around.
    QTest::newRow("too large a stock") << "99999999999999999999"
                                       << "1"
                                       << ""
                                       << "" << QString() << qint64(0) << 1.0 << 0.0 << qint64(0);
}

void ProductsScreenTest::readsTheDialogFields() {
    QFETCH(QString, stock);
    QFETCH(QString, unit);
    QFETCH(QString, box);
    QFETCH(QString, units);
    QFETCH(QString, refusal);
    QFETCH(qint64, stockRead);
    QFETCH(double, unitRead);
    QFETCH(double, boxRead);
    QFETCH(qint64, unitsRead);

    // The single-field readers are checked first and then the whole form, so a failing row shows
    // whether the fault lies in reading one text or in combining them.
    QCOMPARE(readWholeField(stock), stockRead);
    QCOMPARE(readPriceField(unit), unitRead);
    QCOMPARE(readPriceField(box), boxRead);
    QCOMPARE(readWholeField(units), unitsRead);
    // The name and the date are good in each row, so only the stock, prices and units decide the
    // outcome. The last three fields stay empty.
    const ProductReading reading = readProductForm(
        ProductFields{" Nome ", stock, unit, box, units, QDate(2026, 1, 1), {}, {}, {}});
    QCOMPARE(reading.refusal, refusal);
    // A reading has either a refusal or an input, never both and never neither, so a caller may
    // test one of them to know about the other.
    QCOMPARE(reading.input.has_value(), refusal.isEmpty());
    if (reading.input) {
        QCOMPARE(reading.input->name, "Nome");
        QCOMPARE(reading.input->priceUnit, unitRead);
        QCOMPARE(reading.input->priceBox, boxRead);
        QCOMPARE(reading.input->unitsPerBox, unitsRead);
    }
}

// Supplies main() with the QApplication the widgets need. The .moc include that follows is
// required because the Q_OBJECT class is defined in a .cpp, where its generated code is not
// compiled separately.
QTEST_MAIN(ProductsScreenTest)
#include "products_screen_test.moc"
