/*
 * Drives the stock movements screen through the running application: a test fills a fresh shop,
 * signs a user in, opens the screen from its home card and works the dialogs with clicks and keys.
 * The results are then read from the toast, the row model and the stored records. Dialog work is
 * handed over as a callback before the button is clicked, and what the callback sees is kept in
 * members or locals and compared after the dialog has been answered. Time stands at 2025-07-04
 * 09:30 unless a test moves the clock, so the times in the rows are exact. Tests that write to the
 * repositories behind an open screen press "Actualizar" before they read the rows.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTest>

#include "common/box_names.h"
#include "products/lots.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "products/suppliers.h"
#include "products/ui/movement_row.h"
#include "products/ui/product_picker.h"
#include "products/ui/stock_log_screen.h"
#include "screen_driver.h"
#include "store/box_store.h"
#include "ui/floating_button.h"
#include "ui/form_dialog.h"
#include "ui/row_list_model.h"
#include "ui/theme.h"

using namespace velastra;
using velastra::test::TestApp;

namespace {

// The rows hold QColor and the theme holds packed values. fromRgba keeps the alpha, which takes
// part when two colours are compared.
const QColor kGreen = QColor::fromRgba(ui::kGreen);
const QColor kRed = QColor::fromRgba(ui::kRed);

}  // namespace

// The stock movements screen opened from the home card: the rows, the stock entry and what
// each role sees.
class StockLogScreenTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every test function and around every row of its data,
    // so no row sees the stock or the log of another.
    void init();
    void cleanup();

    // Qt Test finds the data of a test by its name plus "_data", so the two slots must be renamed
    // together.
    void whatEachRoleSees_data();
    void whatEachRoleSees();
    void addsStockAndShowsTheMovementFirst();
    void theProductIsFoundByAnyPartOfItsNameOrBarcode();
    void refusedEntries_data();
    void refusedEntries();
    void cancellingTheEntryChangesNothing();
    void showsSalesUnknownUsersAndIncompleteMovements();
    void userNamesAreReadOnceWhenTheScreenOpens();
    void saysSoWhenTheLogIsEmpty();
    void theButtonCoversNoRow();
    void theOldestMovementShowsAtTheEndOfTheList();
    void writesOffWithEachReasonInRed_data();
    void writesOffWithEachReasonInRed();
    void refusesAWriteOffAboveTheStock();
    void refusedWriteOffs_data();
    void refusedWriteOffs();
    void entersADeliveryWithItsLotSupplierAndCost();
    void offersTheExpiredLotsForWriteOff();

private:
    // Signs in a new user with this role and keeps the id in _userId. The result is null when the
    // screen did not open, so tests check it before they go on.
    StockLogScreen* open(const QString& role);
    // Looked up again at every call, so after the screen has been closed and reopened it gives the
    // new one.
    StockLogScreen* screen() const { return _app->visible<StockLogScreen>(); }
    // Opens "Adicionar Stock", chooses the product at `index` (-1: none), types the quantity
    // and presses `answer`.
    void enterStock(int index, const QString& quantity,
                    const QString& answer = "Confirmar Entrada");
    // Opens "Abater Stock", chooses the product at `index`, types the quantity, picks the
    // reason and presses "Abater".
    void writeOff(int index, const QString& quantity, const QString& reason);

    // Built in init after the clock and taken down in cleanup before it.
    std::unique_ptr<TestApp> _app;
    std::unique_ptr<test::FixedClock> _clock;
    // The user signed in by open(), expected as the author of the movements made through the
    // dialogs.
    QString _userId;
    // This and the next two fields hold what the last dialog showed, since the dialog is gone by
    // the time a test compares.
    QString _dialogTitle;
    // The product names after enterStock, the reasons after writeOff.
    QStringList _choices;
    // Set by enterStock alone: the picker's accessible name while no product is chosen, or empty
    // if the dialog opened with one already chosen.
    QString _hint;
};

// The clock is fixed first, so that whatever the application reads while it is being built already
// has the test's time.
void StockLogScreenTest::init() {
    _clock = std::make_unique<test::FixedClock>();
    _app = std::make_unique<TestApp>();
}

// The reverse order of init: the application goes while the fixed time is still in force, and the
// clock then takes its source away. The other way round, the application would be torn down
// without the fixed time.
void StockLogScreenTest::cleanup() {
    _app.reset();
    _clock.reset();
}

// Products that should be in the list from the start are created before this call.
StockLogScreen* StockLogScreenTest::open(const QString& role) {
    _userId = test::openFromHome(*_app, role, "Movimentos de Stock");
    return screen();
}

// The callback must be in place before the button is clicked, because it is what answers the
// dialog. It refers to locals and arguments of this call, so the function waits for `answered`
// before it returns.
void StockLogScreenTest::enterStock(int index, const QString& quantity, const QString& answer) {
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        _dialogTitle = dialog->windowTitle();
        auto* product = dialog->findChild<ProductPicker*>();
        // Read before choose() below: once a product is chosen, the hint would come out empty.
        _hint = product->chosenId() ? QString() : product->accessibleName();
        _choices = product->shownNames();
        product->choose(index);
        // Typed key by key, as setText would pass by any validator on the field.
        QTest::keyClicks(test::field(dialog, "Quantidade a adicionar"), quantity);
        test::click(test::button(dialog, answer));
        answered = true;
    });
    test::click(screen()->addButton());
    QTRY_VERIFY(answered);
}

// Works like enterStock. The quantity is typed before the reason is picked, and picking "Expirado"
// can fill the quantity in by itself when a lot has expired. The tests that call this use products
// expiring in 2026, so the typed quantity stands.
void StockLogScreenTest::writeOff(int index, const QString& quantity, const QString& reason) {
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        _dialogTitle = dialog->windowTitle();
        auto* product = dialog->findChild<ProductPicker*>();
        product->choose(index);
        QTest::keyClicks(test::field(dialog, "Quantidade a abater"), quantity);
        auto* reasons = dialog->findChild<QComboBox*>("writeOffReason");
        // The loop below appends, so names left by an earlier dialog have to go first.
        _choices.clear();
        for (int i = 0; i < reasons->count(); ++i) {
            _choices << reasons->itemText(i);
        }
        // findText gives -1 for a text that is not in the box, which would leave no reason
        // selected. The text must match an entry exactly.
        reasons->setCurrentIndex(reasons->findText(reason));
        test::click(test::button(dialog, "Abater"));
        answered = true;
    });
    test::click(screen()->writeOffButton());
    QTRY_VERIFY(answered);
}

void StockLogScreenTest::whatEachRoleSees_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("canAdd");
    QTest::addColumn<bool>("canWriteOff");

    QTest::newRow("admin") << "admin" << true << true;
    QTest::newRow("farmaceutico") << "farmaceutico" << true << true;
    QTest::newRow("caixa") << "caixa" << false << false;
    // A role the program does not know may add stock but not write it off, so the two buttons do
    // not follow one rule.
    QTest::newRow("unknown role") << "gerente" << true << false;
}

void StockLogScreenTest::whatEachRoleSees() {
    QFETCH(QString, role);
    QFETCH(bool, canAdd);
    QFETCH(bool, canWriteOff);
    // The opening stock of 8 is logged as a movement of its own, which is the one row expected
    // below. A product created with 0 units logs nothing.
    ProductsRepo::create(_app->shop(), "Benuron", 8, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");

    StockLogScreen* shown = open(role);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->title(), "Movimentos de Stock");
    QVERIFY(test::button(shown, "Actualizar") != nullptr);
    QCOMPARE(shown->model()->rowCount(), 1);
    // isVisibleTo asks whether the button would show along with the screen, so the answer does not
    // depend on the window being on display at that moment.
    QCOMPARE(shown->addButton()->isVisibleTo(shown), canAdd);
    QCOMPARE(shown->addButton()->text(), "Adicionar Stock");
    QCOMPARE(shown->writeOffButton()->isVisibleTo(shown), canWriteOff);
    QCOMPARE(shown->writeOffButton()->text(), "Abater Stock");
}

// The cases cover an empty search, another letter case, a missing accent and the last digits of a
// barcode. "Ácido" is expected after "Folicil", so the accented capital sorts behind the plain
// letters.
void StockLogScreenTest::theProductIsFoundByAnyPartOfItsNameOrBarcode() {
    ProductsRepo::create(_app->shop(), "Ácido fólico 5mg", 0, QDate(2026, 1, 1), 3.0, 0.0, 0,
                         "system", "7891234567895");
    ProductsRepo::create(_app->shop(), "Benuron", 0, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    ProductsRepo::create(_app->shop(), "Folicil", 0, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    QVERIFY(open("admin") != nullptr);
    QStringList shown;
    // Also tells the test that the callback got as far as the choice.
    std::optional<QString> chosen;
    test::whenDialogOpens([&](QDialog* dialog) {
        auto* picker = dialog->findChild<ProductPicker*>();
        const struct {
            const char* typed;
            QStringList names;
        } cases[] = {
            {"", {"Benuron", "Folicil", "Ácido fólico 5mg"}},
            {"FOLIC", {"Folicil", "Ácido fólico 5mg"}},
            {"acido", {"Ácido fólico 5mg"}},
            {"4567895", {"Ácido fólico 5mg"}},
        };
        // The search is cleared in every round because keyClicks adds to the text already there.
        // The last case leaves a single product, on which the rest of the callback depends.
        for (const auto& c : cases) {
            picker->search()->clear();
            QTest::keyClicks(picker->search(), c.typed);
            QCOMPARE(picker->shownNames(), c.names);
        }
        shown = picker->shownNames();
        chosen = picker->chosenId();  // the one left is chosen
        QTest::keyClicks(test::field(dialog, "Quantidade a adicionar"), "6");
        test::click(test::button(dialog, "Confirmar Entrada"));
    });
    test::click(screen()->addButton());
    // A comparison that fails inside the callback leaves only the callback, with `chosen` still
    // empty.
    QTRY_VERIFY(chosen.has_value());
    QCOMPARE(_app->toast(), "Stock adicionado com sucesso.");
    // Looked up by barcode, to show that the 6 units went to the product the search had left.
    QCOMPARE(fieldWhole(*ProductsRepo::findByBarcode(_app->shop(), "7891234567895"), "stock"), 6);
}

void StockLogScreenTest::addsStockAndShowsTheMovementFirst() {
    const QString id = ProductsRepo::create(_app->shop(), "Benuron", 10, QDate(2026, 1, 1), 25.0,
                                            0.0, 0, "system");
    ProductsRepo::create(_app->shop(), "Aspirina", 0, QDate(2026, 1, 1), 5.0, 0.0, 0, "system");
    QVERIFY(open("farmaceutico") != nullptr);
    // 65 minutes on, 09:30 becomes 10:35, so the entry is newer than the opening stock and must
    // take the first row.
    _clock->now = test::testMorning().addSecs(3600 + 5 * 60);

    // The picker sorts by name, so 1 is Benuron although it was created first.
    enterStock(1, "24");

    QCOMPARE(_app->toast(), "Stock adicionado com sucesso.");
    QCOMPARE(_dialogTitle, "Adicionar Stock (Entrada)");
    QCOMPARE(_hint, "Seleccionar produto");
    QCOMPARE(_choices, (QStringList{"Aspirina", "Benuron"}));
    const Record product = *asRecord(_app->shop().store().find(boxes::kProducts)->read(ss(id)));
    // The 10 opening units and the 24 entered.
    QCOMPARE(fieldWhole(product, "stock"), 34);
    // The opening stock of Benuron and the new entry. Aspirina began with 0 and has no movement.
    QCOMPARE(screen()->model()->rowCount(), 2);
    const ui::ListRow& row = screen()->model()->row(0);
    QCOMPARE(row.title, "Benuron");
    QCOMPARE(row.subtitle, "Razão: Compra • Por: Ana Admin • 2025-07-04 10:35");
    QCOMPARE(row.trailing, "+24");
    QCOMPARE(row.trailingColor, kGreen);
    QCOMPARE(row.trailingPixelSize, 16);
    QCOMPARE(row.icon, ui::Icon::ArrowDownward);
    QCOMPARE(row.iconColor, kGreen);
    QVERIFY(row.badge);
    // The opening movement was made by "system", so finding the signed-in user at index 0 also
    // shows that the log lists the newest first.
    QCOMPARE(fieldText(StockLogRepo::list(_app->shop())[0], "userId"), _userId);
}

void StockLogScreenTest::refusedEntries_data() {
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("quantity");

    QTest::newRow("no product") << -1 << "5";
    QTest::newRow("empty quantity") << 0 << "";
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("zeros") << 0 << "000";
    QTest::newRow("only symbols typed") << 0 << "-+.";
    // The digits of these are not picked out: 15 and 5 are not what was meant.
    QTest::newRow("a decimal comma") << 0 << "1,5";
    QTest::newRow("a sign") << 0 << "-5";
}

void StockLogScreenTest::refusedEntries() {
    QFETCH(int, product);
    QFETCH(QString, quantity);
    // With no opening stock the log starts empty, so a wrongly accepted entry would show up as its
    // first movement.
    ProductsRepo::create(_app->shop(), "Benuron", 0, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    QVERIFY(open("admin") != nullptr);

    enterStock(product, quantity);

    QCOMPARE(_app->toast(), "Selecione um produto e uma quantidade válida.");
    QCOMPARE(StockLogRepo::list(_app->shop()).size(), 0u);
    QCOMPARE(fieldWhole(ProductsRepo::list(_app->shop())[0], "stock"), 0);
}

void StockLogScreenTest::cancellingTheEntryChangesNothing() {
    ProductsRepo::create(_app->shop(), "Benuron", 0, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    QVERIFY(open("admin") != nullptr);

    // Product and quantity would both be accepted, so the answer alone decides that nothing is
    // written.
    enterStock(0, "12", "Cancelar");

    QCOMPARE(_app->toast(), "");
    QCOMPARE(StockLogRepo::list(_app->shop()).size(), 0u);
}

void StockLogScreenTest::showsSalesUnknownUsersAndIncompleteMovements() {
    const QString id =
        ProductsRepo::create(_app->shop(), "Benuron", 8, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    StockLogScreen* shown = open("caixa");
    QVERIFY(shown != nullptr);
    // One minute later than the opening stock, which puts the sale above it.
    _clock->now = test::testMorning().addSecs(60);
    ProductsRepo::adjustStock(_app->shop(), id, -3, "Venda", _userId);
    // A movement written without name and date, as only another program would.
    _app->shop()
        .store()
        .find(boxes::kStockLog)
        ->write("log_1_1", Record{{"id", textValue("log_1_1")},
                                  {"quantityChange", Value(qint64(0))},
                                  {"reason", textValue("Acerto")},
                                  {"userId", textValue(_userId)}});

    test::click(test::button(shown, "Actualizar"));

    // The sale of 09:31, the opening stock of 09:30 and last the movement without a date.
    QCOMPARE(shown->model()->rowCount(), 3);
    const ui::ListRow& sale = shown->model()->row(0);
    QCOMPARE(sale.title, "Benuron");
    QCOMPARE(sale.trailing, "-3");
    QCOMPARE(sale.trailingColor, kRed);
    QCOMPARE(sale.icon, ui::Icon::ArrowUpward);
    QCOMPARE(sale.subtitle, "Razão: Venda • Por: Ana Admin • 2025-07-04 09:31");
    const ui::ListRow& initial = shown->model()->row(1);
    // "system" is not the id of a registered user, so the name falls back to "Desconhecido".
    QCOMPARE(initial.subtitle, "Razão: Entrada Inicial • Por: Desconhecido • 2025-07-04 09:30");
    QCOMPARE(initial.trailing, "+8");
    const ui::ListRow& incomplete = shown->model()->row(2);
    QCOMPARE(incomplete.title, "Produto Desconhecido");
    // The missing date leaves its separator at the end of the line.
    QCOMPARE(incomplete.subtitle, "Razão: Acerto • Por: Ana Admin • ");
    // Zero carries no sign and is drawn like an outgoing movement: green and the downward arrow
    // are for quantities above zero.
    QCOMPARE(incomplete.trailing, "0");
    QCOMPARE(incomplete.trailingColor, kRed);
    QCOMPARE(incomplete.icon, ui::Icon::ArrowUpward);
}

void StockLogScreenTest::userNamesAreReadOnceWhenTheScreenOpens() {
    const QString id =
        ProductsRepo::create(_app->shop(), "Benuron", 0, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    StockLogScreen* shown = open("admin");
    QVERIFY(shown != nullptr);
    // Added after the screen has read the names. The refresh below brings in this user's movement
    // but not the name.
    const QString later = _app->addUser("Rui Novo", "rui", "senha-forte", "farmaceutico");
    ProductsRepo::adjustStock(_app->shop(), id, 2, "Compra", later);

    test::click(test::button(shown, "Actualizar"));
    QCOMPARE(shown->model()->row(0).subtitle,
             "Razão: Compra • Por: Desconhecido • 2025-07-04 09:30");

    // Opened again, the screen knows the new user.
    _app->window().stack()->pop();
    // The card is clicked directly, since openFromHome would add another user and start the
    // application again.
    for (ModuleCard* card : _app->visible<PharmaHome>()->findChildren<ModuleCard*>()) {
        if (card->title() == "Movimentos de Stock") {
            QTest::mouseClick(card, Qt::LeftButton);
        }
    }
    // The rows are read through screen() from here on, as `shown` points to the screen that was
    // popped.
    QVERIFY(screen() != nullptr && screen() != shown);
    QCOMPARE(screen()->model()->row(0).subtitle,
             "Razão: Compra • Por: Rui Novo • 2025-07-04 09:30");
}

void StockLogScreenTest::saysSoWhenTheLogIsEmpty() {
    StockLogScreen* shown = open("admin");
    QVERIFY(shown != nullptr);
    auto* pages = shown->findChild<QStackedWidget*>();
    // The message is a page of its own in the stack. The cast succeeds only if the page in front
    // is a label, not the list.
    auto* empty = qobject_cast<QLabel*>(pages->currentWidget());
    QVERIFY(empty != nullptr);
    QCOMPARE(empty->text(), "Nenhum movimento de stock registado.");
    QCOMPARE(shown->model()->rowCount(), 0);
}

// The quantities at the end of the rows stay readable: the list ends above "Adicionar Stock".
void StockLogScreenTest::theButtonCoversNoRow() {
    const QString id =
        ProductsRepo::create(_app->shop(), "Benuron", 8, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    // With the opening stock this makes 41 rows, meant to fill the list down to its lower edge.
    for (int i = 0; i < 40; ++i) {
        ProductsRepo::adjustStock(_app->shop(), id, 1, "Compra", "system");
    }
    StockLogScreen* shown = open("admin");
    QVERIFY(shown != nullptr);
    QVERIFY(shown->addButton()->isVisibleTo(shown));
    const QWidget* area = shown->addButton()->parentWidget();
    const QWidget* rows = shown->list()->viewport();
    QTRY_VERIFY(rows->height() > 0);
    // geometry() is relative to a widget's parent, so the visible part of the list is mapped to
    // the parent of the button before the two are compared. The same rectangle serves for the
    // write-off button, which needs both buttons to have the same parent.
    const QRect drawn(rows->mapTo(area, QPoint(0, 0)), rows->size());
    QVERIFY(!shown->addButton()->geometry().intersects(drawn));
    QVERIFY(shown->writeOffButton()->isVisibleTo(shown));
    QVERIFY(!shown->writeOffButton()->geometry().intersects(drawn));
    QVERIFY(!shown->writeOffButton()->geometry().intersects(shown->addButton()->geometry()));
}

// Scrolled to its end, the list shows its last row, the oldest movement, as the rows are drawn.
void StockLogScreenTest::theOldestMovementShowsAtTheEndOfTheList() {
    const QString id =
        ProductsRepo::create(_app->shop(), "Benuron", 8, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    // Counting from 1 gives the movements times from 09:31 to 10:10, all later than the opening
    // stock of 09:30. The oldest row is therefore known for certain.
    for (int i = 1; i <= 40; ++i) {
        _clock->now = test::testMorning().addSecs(60 * i);
        ProductsRepo::adjustStock(_app->shop(), id, 1, "Compra", "system");
    }
    StockLogScreen* shown = open("admin");
    QVERIFY(shown != nullptr);
    QListView* list = shown->list();
    QTRY_VERIFY(list->viewport()->height() > 0);
    QCOMPARE(shown->model()->rowCount(), 41);
    const QModelIndex oldest = shown->model()->index(40, 0);
    QVERIFY(shown->model()->row(40).subtitle.startsWith("Razão: Entrada Inicial • "));
    // The row must be out of sight first, or the scrolling below would prove nothing.
    QVERIFY(!list->viewport()->rect().intersects(list->visualRect(oldest)));

    list->scrollToBottom();

    const QRect row = list->visualRect(oldest);
    // QRect::bottom() is the last pixel inside the rectangle, so a row that ends flush with the
    // view has the height minus 1.
    QCOMPARE(row.bottom(), list->viewport()->height() - 1);
    QCOMPARE(list->indexAt(row.center()), oldest);
    // The row as its delegate paints it alone, to be compared pixel by pixel with what the list
    // shows. A row cut off or covered in the list would differ.
    QImage expected(row.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&expected);
        // Beyond the defaults only the place and the font are set, so the row in the list must be
        // neither selected nor hovered to match.
        QStyleOptionViewItem option;
        option.rect = expected.rect();
        option.font = list->font();
        list->itemDelegateForIndex(oldest)->paint(&painter, option, oldest);
    }
    // Both images are brought to one format, as the comparison covers format and size too. The
    // sizes agree at a device pixel ratio of 1, because grab() gives device pixels.
    QCOMPARE(list->viewport()->grab(row).toImage().convertToFormat(QImage::Format_ARGB32),
             expected.convertToFormat(QImage::Format_ARGB32));
}

void StockLogScreenTest::writesOffWithEachReasonInRed_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("quantity");
    // Qt Test compares the type of a value with that of its column, so the numbers below are
    // written as qint64 and not as plain int.
    QTest::addColumn<qint64>("stockAfter");

    QTest::newRow("expired") << "farmaceutico"
                             << "Expirado"
                             << "3" << qint64(7);
    QTest::newRow("damaged") << "admin"
                             << "Danificado"
                             << "1" << qint64(9);
    // Taking all 10 of 10 is allowed: the stock is an inclusive limit.
    QTest::newRow("count, all of it") << "admin"
                                      << "Ajuste de inventário"
                                      << "10" << qint64(0);
}

void StockLogScreenTest::writesOffWithEachReasonInRed() {
    QFETCH(QString, role);
    QFETCH(QString, reason);
    QFETCH(QString, quantity);
    QFETCH(qint64, stockAfter);
    const QString id = ProductsRepo::create(_app->shop(), "Benuron", 10, QDate(2026, 1, 1), 25.0,
                                            0.0, 0, "system");
    QVERIFY(open(role) != nullptr);
    // Two minutes after the opening stock, so the write-off is the newer movement and takes row 0.
    _clock->now = test::testMorning().addSecs(120);

    writeOff(0, quantity, reason);

    QCOMPARE(_dialogTitle, "Abater Stock");
    QCOMPARE(_choices, (QStringList{"Expirado", "Danificado", "Ajuste de inventário"}));
    QCOMPARE(_app->toast(), "Stock abatido com sucesso.");
    const Record product = *asRecord(_app->shop().store().find(boxes::kProducts)->read(ss(id)));
    QCOMPARE(fieldWhole(product, "stock"), stockAfter);
    const ui::ListRow& row = screen()->model()->row(0);
    QCOMPARE(row.title, "Benuron");
    // The typed text is reused as the expected one, so the quantities in the data must have no
    // leading zeros.
    QCOMPARE(row.trailing, "-" + quantity);
    QCOMPARE(row.trailingColor, kRed);
    QCOMPARE(row.icon, ui::Icon::ArrowUpward);
    QVERIFY(row.subtitle.startsWith("Razão: " + reason + " • Por: "));
    QCOMPARE(fieldText(StockLogRepo::list(_app->shop())[0], "userId"), _userId);
}

void StockLogScreenTest::refusesAWriteOffAboveTheStock() {
    const QString id = ProductsRepo::create(_app->shop(), "Benuron", 10, QDate(2026, 1, 1), 25.0,
                                            0.0, 0, "system");
    QVERIFY(open("admin") != nullptr);

    // One unit more than there is, the smallest quantity that must be refused.
    writeOff(0, "11", "Expirado");

    QCOMPARE(_app->toast(), "Exception: Quantidade superior ao stock (10).");
    const Record product = *asRecord(_app->shop().store().find(boxes::kProducts)->read(ss(id)));
    QCOMPARE(fieldWhole(product, "stock"), 10);
    // The one movement is the opening stock.
    QCOMPARE(StockLogRepo::list(_app->shop()).size(), 1u);
    QCOMPARE(screen()->model()->rowCount(), 1);
}

void StockLogScreenTest::refusedWriteOffs_data() {
    QTest::addColumn<QString>("quantity");
    QTest::newRow("a decimal comma") << "1,5";
    QTest::newRow("a decimal point") << "1.5";
    QTest::newRow("a sign") << "-5";
    QTest::newRow("a word after") << "5 caixas";
    QTest::newRow("zero") << "0";
}

void StockLogScreenTest::refusedWriteOffs() {
    QFETCH(QString, quantity);
    // With 100 units in stock, a misread quantity such as 15 for "1,5" or 5 for "-5" would be
    // covered by the stock, go through and change it. A small stock could hide that behind another
    // refusal.
    const QString id = ProductsRepo::create(_app->shop(), "Benuron", 100, QDate(2026, 1, 1), 25.0,
                                            0.0, 0, "system");
    QVERIFY(open("admin") != nullptr);

    writeOff(0, quantity, "Danificado");

    QCOMPARE(_app->toast(), "Selecione um produto e uma quantidade válida.");
    const Record product = *asRecord(_app->shop().store().find(boxes::kProducts)->read(ss(id)));
    QCOMPARE(fieldWhole(product, "stock"), 100);
    QCOMPARE(StockLogRepo::list(_app->shop()).size(), 1u);
}

// A delivery: its lot and the lot's expiry, the unit cost, a supplier typed or chosen from
// those of earlier entries and the invoice number; a refused field keeps the dialog open.
void StockLogScreenTest::entersADeliveryWithItsLotSupplierAndCost() {
    const QString id = ProductsRepo::create(_app->shop(), "Benuron", 10, QDate(2026, 1, 1), 25.0,
                                            0.0, 0, "system");
    const QString other =
        ProductsRepo::create(_app->shop(), "Aspirina", 0, QDate(2026, 1, 1), 5.0, 0.0, 0, "system");
    // A supplier used for another product, to show that the names offered come from the entries of
    // the whole shop.
    Delivery earlier;
    earlier.supplier = "Medimoc";
    ProductsRepo::adjustStock(_app->shop(), other, 5, "Compra", "system", earlier);
    QVERIFY(open("farmaceutico") != nullptr);

    QStringList suppliers;
    QStringList refusals;
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        auto* form = qobject_cast<ui::FormDialog*>(dialog);
        // Benuron, which comes after Aspirina by name.
        dialog->findChild<ProductPicker*>()->choose(1);
        QTest::keyClicks(test::field(dialog, "Quantidade a adicionar"), "24");
        QTest::keyClicks(test::field(dialog, "Lote (opcional)"), "L-0425");
        QLineEdit* expiry = test::field(dialog, "Validade do lote (aaaa-mm-dd ou dd/mm/aaaa)");
        // Four days before the clock's date, so the first confirmation must be refused.
        QTest::keyClicks(expiry, "2025-06-30");
        // A cost may have a decimal comma, unlike a quantity.
        QTest::keyClicks(test::field(dialog, "Custo por unidade (MZN, opcional)"), "12,50");
        auto* supplier = dialog->findChild<QComboBox*>("entrySupplier");
        for (int i = 0; i < supplier->count(); ++i) {
            suppliers << supplier->itemText(i);
        }
        // An earlier supplier is offered but not filled in.
        QCOMPARE(supplier->currentText(), QString());
        supplier->setEditText("Farmac Distribuição");  // typed: keyClicks knows ASCII only
        QTest::keyClicks(test::field(dialog, "Nº da factura (opcional)"), "FT 7");
        test::click(test::button(dialog, "Confirmar Entrada"));
        refusals << form->refusal();
        QVERIFY(dialog->isVisible());
        // Only the expiry is typed again, this time with the day first. The values checked at the
        // end show that the refusal kept the other fields.
        expiry->clear();
        QTest::keyClicks(expiry, "31/12/2026");
        test::click(test::button(dialog, "Confirmar Entrada"));
        answered = true;
    });
    test::click(screen()->addButton());
    QTRY_VERIFY(answered);
    QCOMPARE(refusals, QStringList{"A validade do lote já passou: 2025-06-30."});
    QCOMPARE(suppliers, QStringList{"Medimoc"});
    QCOMPARE(_app->toast(), "Stock adicionado com sucesso.");

    const Record product = *ProductsRepo::get(_app->shop(), id);
    QCOMPARE(fieldWhole(product, "stock"), 34);
    // The product shows the earliest expiry among its lots in stock, so the later date of the new
    // lot does not change it.
    QCOMPARE(fieldText(product, "expiry"), "2026-01-01");
    // The opening units stay in a lot without name or cost beside the delivered one. The extra
    // parentheses keep the commas in the braces from splitting the macro's argument.
    QVERIFY((lotsOf(product) == std::vector<Lot>{{"", QDate(2026, 1, 1), 10, std::nullopt},
                                                 {"L-0425", QDate(2026, 12, 31), 24, 12.5}}));
    Record movement;
    // Found by product and quantity, not by place: the clock has not moved, so the movements share
    // one time and their order says nothing.
    for (const Record& each : StockLogRepo::list(_app->shop())) {
        if (fieldText(each, "productId") == id && fieldWhole(each, "quantityChange") == 24) {
            movement = each;
        }
    }
    QCOMPARE(fieldText(movement, "supplier"), "Farmac Distribuição");
    QCOMPARE(fieldText(movement, "invoiceNo"), "FT 7");
    QCOMPARE(fieldReal(movement, "unitCost"), 12.5);
    QCOMPARE(suppliersUsed(_app->shop()), (QStringList{"Farmac Distribuição", "Medimoc"}));
    QStringList delivered;  // the rows of the delivery: all are of one moment here
    for (int i = 0; i < screen()->model()->rowCount(); ++i) {
        if (screen()->model()->row(i).trailing == "+24") {
            delivered << screen()->model()->row(i).subtitle;
        }
    }
    // Lot and supplier appear in the row, while the cost and the invoice number are kept in the
    // record alone.
    QCOMPARE(delivered, QStringList{"Razão: Compra • Por: Ana Admin • 2025-07-04 09:30 • "
                                    "Lote L-0425 • Farmac Distribuição"});
}

void StockLogScreenTest::offersTheExpiredLotsForWriteOff() {
    // The clock's day is 2025-07-04: one lot has expired, the other is good.
    const QString id = ProductsRepo::create(_app->shop(), "Amoxicilina", 0, QDate(2026, 1, 1), 10.0,
                                            0.0, 0, "system");
    for (const auto& [lot, expiry, units] :
         {std::tuple{"L-OLD", QDate(2025, 6, 1), 4}, std::tuple{"L-NEW", QDate(2026, 3, 1), 9}}) {
        Delivery delivery;
        delivery.lot = lot;
        delivery.expiry = expiry;
        ProductsRepo::adjustStock(_app->shop(), id, units, "Compra", "system", delivery);
    }
    QVERIFY(open("admin") != nullptr);
    QString shown;
    QString quantity;
    bool answered = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        auto* reasons = dialog->findChild<QComboBox*>("writeOffReason");
        // Moved away from "Expirado" first, so that the list of expired lots can be seen to appear
        // with the change of reason.
        reasons->setCurrentIndex(reasons->findText("Danificado"));
        dialog->findChild<ProductPicker*>()->choose(0);
        auto* lots = dialog->findChild<QLabel*>("expiredLots");
        QVERIFY(!lots->isVisibleTo(dialog));
        reasons->setCurrentIndex(reasons->findText("Expirado"));
        QVERIFY(lots->isVisibleTo(dialog));
        shown = lots->text();
        // Nothing was typed: the dialog has filled in the 4 units of the expired lot.
        quantity = test::field(dialog, "Quantidade a abater")->text();
        test::click(test::button(dialog, "Abater"));
        answered = true;
    });
    test::click(screen()->writeOffButton());
    QTRY_VERIFY(answered);
    QCOMPARE(shown, "Lotes expirados:\nLote L-OLD • 4 un. — validade 2025-06-01");
    QCOMPARE(quantity, "4");
    const Record product = *ProductsRepo::get(_app->shop(), id);
    // The 4 units came out of L-OLD, which is dropped once it is used up, and the 9 of L-NEW are
    // untouched. The nameless lot of the product's creation stays with 0 units.
    QVERIFY((lotsOf(product) == std::vector<Lot>{{"", QDate(2026, 1, 1), 0, std::nullopt},
                                                 {"L-NEW", QDate(2026, 3, 1), 9, std::nullopt}}));
    // The nameless lot expires earlier, on 2026-01-01, but holds no units, so the date comes from
    // L-NEW.
    QCOMPARE(fieldText(product, "expiry"), "2026-03-01");
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(StockLogScreenTest)
#include "stock_log_screen_test.moc"
