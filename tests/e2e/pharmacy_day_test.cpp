/*
 * Plays one working day of a pharmacy through the application's window and checks what the screens
 * show, what the boxes hold and what the recording print and share services received. One test
 * slot runs a table of steps against one application and one shop, so stock, receipt numbers,
 * account ids and the screen left open carry over from step to step, and the table's order
 * matters. Dialogs block the click that opens them, so their answers are registered beforehand.
 * Midway the store is closed and opened again, and a snapshot taken before is compared with one
 * taken after.
 */
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "accounts/auth.h"
#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "accounts/ui/user_management_screen.h"
#include "accounts/ui/user_row.h"
#include "common/record_access.h"
#include "common/utils.h"
#include "day_driver.h"
#include "documents/pdf_read_back.h"
#include "documents/recording_print_service.h"
#include "documents/ui/shop_setup_screen.h"
#include "expenses/expenses_repo.h"
#include "expenses/ui/expenses_screen.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "products/ui/product_list_model.h"
#include "products/ui/product_picker.h"
#include "products/ui/product_row_delegate.h"
#include "products/ui/products_screen.h"
#include "products/ui/stock_log_screen.h"
#include "products_ui/given_file.h"
#include "products_ui/screen_driver.h"
#include "reports/csv_reader.h"
#include "reports/recording_share_service.h"
#include "reports/ui/period_sales_list.h"
#include "reports/ui/reports_screen.h"
#include "shell/pharma_home.h"
#include "store/box_store.h"
#include "store/settings_keys.h"
#include "support/test_app.h"
#include "till/cash_sessions.h"
#include "till/sales_repo.h"
#include "till/ui/cart_line_row.h"
#include "till/ui/payment_pane.h"
#include "till/ui/pos_screen.h"
#include "till/ui/product_grid_model.h"
#include "till/ui/product_grid_view.h"
#include "ui/floating_button.h"
#include "ui/row_list_model.h"
#include "ui/screen_stack.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

using namespace velastra;
using store::Value;
using velastra::test::TestApp;

namespace {

// The staff of the day.
struct Person {
    QString name;
    QString username;
    QString password;
    // The role as the user form and the home screen show it; the box keeps another word, for
    // instance "farmaceutico" for "Farmacêutico".
    QString roleLabel;
};
const Person kAdmin{"Graça Tovane", "graca", "Tovane#2025", "Administrador"};
const Person kPharmacist{"Paulo Mucavele", "paulo", "farmacia 1", "Farmacêutico"};
const Person kCashier{"Rosa Cumbe", "rosa", "caixa-77", "Caixa"};

// The shop of the test that runs now, for the helpers below.
Shop* runningShop = nullptr;

// Valid between init() and cleanup(), which set and clear the pointer; outside them this
// dereferences null. The restart in closeAndStartAgain does not set it again, so it counts on the
// Shop object staying the same while its store is reopened.
Shop& testShop() {
    return *runningShop;
}

// The settings that Kept::read copies, in this order. A key has to be listed here for the restart
// comparison to cover it.
const char* const kSettingKeys[] = {
    settings::kCurrentUserId,     settings::kSaleSeq,        settings::kShopName,
    settings::kShopAddress,       settings::kShopPhone,      settings::kReceiptFooter,
    settings::kLowStockThreshold, settings::kExpiryWarnDays,
};

std::shared_ptr<store::RecordBox> box(const char* name) {
    return testShop().store().find(name);
}

std::optional<Value> setting(const char* key) {
    return box(settings::kBox)->read(key);
}

// A stored text setting, or "(absent)" / "(not a text)".
QString settingText(const char* key) {
    const auto value = setting(key);
    if (!value) {
        // The brackets keep these two answers apart from real texts, so a check for "(absent)"
        // after a sign-out cannot be met by an empty stored value.
        return QStringLiteral("(absent)");
    }
    return value->isText() ? qs(value->text()) : QStringLiteral("(not a text)");
}

// A stored whole-number setting, or -1 when it is absent or of another kind.
qint64 settingWhole(const char* key) {
    const auto value = setting(key);
    // The values compared through this are a receipt count and two thresholds, so -1 cannot be
    // mistaken for one of them.
    return value && value->isWhole() ? value->whole() : -1;
}

std::optional<Record> productNamed(const QString& name) {
    for (const Record& product : ProductsRepo::list(testShop())) {
        if (fieldText(product, "name") == name) {
            return product;
        }
    }
    return std::nullopt;
}

qint64 stockOf(const QString& name) {
    const auto product = productNamed(name);
    // -1 stands for no such product and for a record without a stock, which keeps both apart from
    // a product whose stock is 0.
    return product ? fieldWhole(*product, "stock", -1) : -1;
}

// Each movement as "product|change|reason|user id", newest first.
QStringList movements() {
    QStringList lines;
    for (const Record& m : StockLogRepo::list(testShop())) {
        // The user is given by id, not by name, so the checks show which account a movement was
        // booked to; _cashierId, _pharmacistId and the remembered id are compared with it.
        lines << QStringList{fieldText(m, "productName"),
                             QString::number(fieldWhole(m, "quantityChange")),
                             fieldText(m, "reason"), fieldText(m, "userId")}
                     .join('|');
    }
    return lines;
}

// Each item of the sale as "name|price|qty|line total".
QStringList itemsOf(const Record& sale) {
    QStringList lines;
    const Value* items = sale.get("items");
    // An empty list comes back when the record has no item list, so the comparison fails with a
    // readable difference instead of dereferencing null.
    if (items == nullptr || !items->isList()) {
        return lines;
    }
    for (const Value& item : items->list()) {
        if (item.isMap()) {
            const Record& r = item.map();
            // QString::arg writes a real number in its short form, so 20.0 becomes "20" and 2.5
            // stays "2.5"; expected texts have to be written that way, as in
            // "Paracetamol|2.5|3|7.5".
            lines << QStringLiteral("%1|%2|%3|%4")
                         .arg(fieldText(r, "name"))
                         .arg(fieldReal(r, "price"))
                         .arg(fieldWhole(r, "qty"))
                         .arg(fieldReal(r, "lineTotal"));
        }
    }
    return lines;
}

// The receipt's line "Recibo #n" with the stored sale's date and time.
QString receiptNumberLine(const Record& sale) {
    // The stepping clock makes the exact moment depend on how many readings came before, so the
    // expected line is built from the stored date instead of a fixed time.
    const QDateTime moment = Utils::parseTimestamp(fieldText(sale, "date"));
    return QStringLiteral("Recibo #%1 %2 %3")
        .arg(fieldWhole(sale, "receiptNo"))
        .arg(Utils::dateYmd(moment), Utils::timeHm(moment));
}

// Everything the program keeps, read from the boxes.
struct Kept {
    std::vector<Record> users;
    std::vector<Record> products;
    std::vector<Record> movements;
    std::vector<Record> sales;
    std::vector<Record> expenses;
    std::vector<std::optional<Value>> settings;

    // The records are held by value, so a snapshot stays usable after the store has been closed;
    // closeAndStartAgain relies on that. The initializer follows the member order, with the
    // settings left empty there and filled below.
    static Kept read() {
        Kept kept{Auth::listUsers(testShop()),    ProductsRepo::list(testShop()),
                  StockLogRepo::list(testShop()), SalesRepo::list(testShop()),
                  ExpensesRepo::list(testShop()), {}};
        for (const char* key : kSettingKeys) {
            // Absent settings are kept as empty optionals, so positions match between two
            // snapshots and a key that appears or vanishes makes them differ.
            kept.settings.push_back(setting(key));
        }
        return kept;
    }
};

}  // namespace

// A day at the pharmacy through the application's window: the first administrator, the
// staff, the catalogue and its stock, sales at the till with their receipts, an expense, the
// day's reports and their PDF, and then the program closed and started again on the same
// data. Only the platform's dialogs (print, save, file-open) and the clock are stand-ins.
class PharmacyDayTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test slot, the latter also when the
    // test failed.
    void init();
    void cleanup();

    void aDayAtThePharmacy();

private:
    // The steps of the day, in order.
    void createTheFirstAdministrator();
    // The steps are plain methods, not slots: Qt Test would run each slot on its own with a fresh
    // application, and a step needs what the earlier ones left.
    void addStaffInUserManagement();
    void addProductsByHand();
    void importProductNames();
    void priceAnImportedProduct();
    void enterGoodsReceived();
    void sellByUnitAndByBoxInCash();
    void sellByMpesa();
    void recordAnExpense();
    void reviewTheDayInReports();
    void closeAndStartAgain();
    void signInAgainAfterTheRestart();
    void nextSaleTakesTheNextReceiptNumber();
    void theDayAddsUpAfterTheRestart();
    void administratorFindsTheStaff();
    void administratorSetsUpTheShop();
    void writeOffExpiredStock();
    void voidTheCardSale();
    void exportTheMonthForTheAccountant();
    void openTheDrawer();
    void findAndReprintASale();
    void closeTheDrawerShort();

    // Moving between screens.
    void signInAsPharmacist() { signIn(kPharmacist); }
    void signInAsCashier() { signIn(kCashier); }
    void signInAsAdministrator() { signIn(kAdmin); }
    void signIn(const Person& who);
    void signOut();
    void expectHome(const Person& who);
    template <typename T>
    T* open(const QString& cardTitle);

    // Gestures on particular screens.
    void addUserThroughDialog(const Person& who);
    void addProductThroughDialog(const QString& name, const QString& stock, const QString& unit,
                                 const QString& box, const QString& perBox, int monthsToExpiry);
    void receiveStock(const QString& product, const QString& units);
    QString tapTile(const QString& product, const QString& choice);
    void pressOnCartLine(const QString& lineName, const QString& tooltip);
    QStringList cartLines() const;
    QString badge(const QString& product) const;
    QStringList receiptLines(std::size_t job) const;
    QString message() const { return test::lastMessage(_app->window()); }

    // Declared ahead of _app so that it is destroyed after it, the same order cleanup() follows.
    std::unique_ptr<test::SteppingClock> _clock;
    std::unique_ptr<TestApp> _app;
    std::shared_ptr<test::GivenFile> _file;
    // Shared with the application through _services and handed over again at the restart, so the
    // job numbers run on: jobs 0 and 1 come before the restart, job 2 after it.
    std::shared_ptr<test::RecordingPrintService> _printer;
    std::shared_ptr<test::RecordingShareService> _share;
    ModuleServices _services;
    // Filled in addStaffInUserManagement from the stored accounts; the checks of movements, sales
    // and closings in later steps need them.
    QString _cashierId;
    QString _pharmacistId;
    std::optional<Kept> _beforeRestart;
};

void PharmacyDayTest::init() {
    // The clock goes in before the application is built, so moments it reads from its first start
    // on fall on 2025-07-04.
    _clock = std::make_unique<test::SteppingClock>(QDateTime(QDate(2025, 7, 4), QTime(8, 0)));
    _app = std::make_unique<TestApp>();
    runningShop = &_app->shop();
    _file = std::make_shared<test::GivenFile>();
    _printer = std::make_shared<test::RecordingPrintService>();
    _share = std::make_shared<test::RecordingShareService>();
    _services = ModuleServices{_file, _printer, _share, nullptr};
}

void PharmacyDayTest::cleanup() {
    // The pointer goes first, as the shop it names ends with _app. The clock goes last, so a
    // reading made while the application closes still comes from it.
    runningShop = nullptr;
    _app.reset();
    _clock.reset();
}

void PharmacyDayTest::aDayAtThePharmacy() {
    using Step = void (PharmacyDayTest::*)();
    // Each step starts on the screen where the one before it ended, and signing in and out are
    // steps too. Moving a row changes later numbers: the shop's details, for instance, are edited
    // before the reports step because the PDF there is expected to carry the new name and
    // thresholds.
    const std::pair<const char*, Step> day[] = {
        {"the first administrator", &PharmacyDayTest::createTheFirstAdministrator},
        {"the staff", &PharmacyDayTest::addStaffInUserManagement},
        {"the administrator signs out", &PharmacyDayTest::signOut},
        {"the pharmacist signs in", &PharmacyDayTest::signInAsPharmacist},
        {"products by hand", &PharmacyDayTest::addProductsByHand},
        {"the name import", &PharmacyDayTest::importProductNames},
        {"pricing an imported product", &PharmacyDayTest::priceAnImportedProduct},
        {"goods received", &PharmacyDayTest::enterGoodsReceived},
        {"the pharmacist signs out", &PharmacyDayTest::signOut},
        {"the cashier signs in", &PharmacyDayTest::signInAsCashier},
        {"the drawer's opening", &PharmacyDayTest::openTheDrawer},
        {"a cash sale", &PharmacyDayTest::sellByUnitAndByBoxInCash},
        {"an M-Pesa sale", &PharmacyDayTest::sellByMpesa},
        {"an expense", &PharmacyDayTest::recordAnExpense},
        {"the cashier steps away", &PharmacyDayTest::signOut},
        {"the administrator signs in", &PharmacyDayTest::signInAsAdministrator},
        {"the shop's details and alerts", &PharmacyDayTest::administratorSetsUpTheShop},
        {"the administrator steps away", &PharmacyDayTest::signOut},
        {"the cashier signs in again", &PharmacyDayTest::signInAsCashier},
        {"the reports", &PharmacyDayTest::reviewTheDayInReports},
        {"the cashier signs out", &PharmacyDayTest::signOut},
        {"the restart", &PharmacyDayTest::closeAndStartAgain},
        {"signing in after the restart", &PharmacyDayTest::signInAgainAfterTheRestart},
        {"the next receipt number", &PharmacyDayTest::nextSaleTakesTheNextReceiptNumber},
        {"the day's figures after the restart", &PharmacyDayTest::theDayAddsUpAfterTheRestart},
        {"the cashier signs out again", &PharmacyDayTest::signOut},
        {"the administrator again", &PharmacyDayTest::administratorFindsTheStaff},
        {"a write-off", &PharmacyDayTest::writeOffExpiredStock},
        {"a voided sale", &PharmacyDayTest::voidTheCardSale},
        {"the month for the accountant", &PharmacyDayTest::exportTheMonthForTheAccountant},
        {"a sale found by its number and reprinted", &PharmacyDayTest::findAndReprintASale},
        {"the administrator leaves", &PharmacyDayTest::signOut},
        {"the cashier comes back to close", &PharmacyDayTest::signInAsCashier},
        {"the drawer's closing", &PharmacyDayTest::closeTheDrawerShort},
    };
    for (const auto& [what, step] : day) {
        (this->*step)();
        // QVERIFY and QCOMPARE return just from the function they stand in, so a failed step comes
        // back here like a finished one. Stopping at this point keeps the following steps from
        // running on the wrong screen, and the name says where the day broke off.
        if (QTest::currentTestFailed()) {
            qWarning("the day stopped at: %s", what);
            return;
        }
    }
}

// ---- The steps of the day ----

void PharmacyDayTest::createTheFirstAdministrator() {
    _app->start(_services);
    _app->window().resize(1200, 800);
    // visible<T>() gives null when the screen on show is of another kind, so the check after it is
    // also the check that the navigation worked.
    auto* first = _app->visible<CreateAdminScreen>();
    QVERIFY(first != nullptr);
    QCOMPARE(first->title(), "Configuração Inicial — Admin");

    test::fill(first, "Nome completo", kAdmin.name);
    test::fill(first, "Username", kAdmin.username);
    test::fill(first, "Senha", kAdmin.password);
    test::fill(first, "Confirmar senha", kAdmin.password);
    test::click(test::button(first, "Criar Admin"));

    // Then the pharmacy's own details, as its receipts will print them.
    auto* shopDetails = _app->visible<ShopSetupScreen>();
    QVERIFY(shopDetails != nullptr);
    test::fill(shopDetails, "Nome da farmácia", "Farmácia Tovane, E.I");
    test::fill(shopDetails, "Endereço (opcional)", "Bairro de Lumbela, Marrende");
    test::fill(shopDetails, "Telefone (opcional)", "+258 84 612 9050");
    // Typed in groups of three; the receipts and the report later show it joined, as "400123456".
    test::fill(shopDetails, "NUIT (opcional)", "400 123 456");
    test::click(test::button(shopDetails, "Guardar"));

    expectHome(kAdmin);
    const auto users = Auth::listUsers(_app->shop());
    QCOMPARE(users.size(), 1u);
    QCOMPARE(fieldText(users[0], "username"), kAdmin.username);
    QCOMPARE(fieldText(users[0], "role"), "admin");
    // Creating the first account also signs it in: its id is the remembered one.
    QCOMPARE(_app->rememberedId(), fieldText(users[0], "id"));
}

void PharmacyDayTest::addStaffInUserManagement() {
    test::click(test::button(_app->visibleScreen(), "Utilizadores"));
    auto* screen = _app->visible<UserManagementScreen>();
    QVERIFY(screen != nullptr);
    QCOMPARE(screen->title(), "Gestão de Utilizadores");

    // The order of creation matters: the accounts are listed oldest first, so the administrator is
    // 0, the pharmacist 1 and the cashier 2 in the checks below.
    addUserThroughDialog(kPharmacist);
    QCOMPARE(message(), "Utilizador criado.");
    addUserThroughDialog(kCashier);
    QCOMPARE(message(), "Utilizador criado.");

    const auto users = Auth::listUsers(_app->shop());
    QCOMPARE(users.size(), 3u);
    QCOMPARE(fieldText(users[1], "name"), kPharmacist.name);
    QCOMPARE(fieldText(users[1], "role"), "farmaceutico");
    QCOMPARE(fieldText(users[2], "name"), kCashier.name);
    QCOMPARE(fieldText(users[2], "role"), "caixa");
    _pharmacistId = fieldText(users[1], "id");
    _cashierId = fieldText(users[2], "id");
    // The list on screen, oldest account first, each with its role.
    QStringList rows;
    for (UserRow* row : screen->findChildren<UserRow*>()) {
        // labelTexts gives a list, and joining it with nothing turns one label into its text; a
        // second visible label of that name would show up in the result.
        rows << test::labelTexts(row, "rowTitle").join("") + " / " +
                    test::labelTexts(row, "muted").join("");
    }
    QCOMPARE(rows, (QStringList{"Graça Tovane  •  @graca / Administrador",
                                "Paulo Mucavele  •  @paulo / Farmacêutico",
                                "Rosa Cumbe  •  @rosa / Caixa"}));

    test::goBack(*_app);
    expectHome(kAdmin);
}

void PharmacyDayTest::addProductsByHand() {
    auto* screen = open<ProductsScreen>("Produtos & Stock");
    QVERIFY(screen != nullptr);
    QVERIFY(screen->addMenuButton()->isVisibleTo(screen));

    // Sold by the unit and by the box of 10; expires in a year.
    addProductThroughDialog("Paracetamol", "40", "2.50", "20", "10", 12);
    QCOMPARE(message(), "Produto criado.");
    // Sold by the unit only; expires in three months.
    addProductThroughDialog("Ibuprofeno", "12", "5", "", "", 3);
    QCOMPARE(message(), "Produto criado.");

    // The texts typed come back as numbers: "2.50" is 2.5 and "20" is 20.0. Twelve months from
    // 2025-07-04 give the expiry 2026-07-04.
    const auto paracetamol = productNamed("Paracetamol");
    QVERIFY(paracetamol.has_value());
    QCOMPARE(fieldWhole(*paracetamol, "stock"), 40);
    QCOMPARE(fieldReal(*paracetamol, "priceUnit"), 2.5);
    QCOMPARE(fieldReal(*paracetamol, "priceBox"), 20.0);
    QCOMPARE(fieldWhole(*paracetamol, "unitsPerBox"), 10);
    QCOMPARE(fieldText(*paracetamol, "expiry"), "2026-07-04");
    const auto ibuprofeno = productNamed("Ibuprofeno");
    QVERIFY(ibuprofeno.has_value());
    QCOMPARE(fieldWhole(*ibuprofeno, "stock"), 12);
    QCOMPARE(fieldReal(*ibuprofeno, "priceUnit"), 5.0);
    // Box price and units per box were left blank and are stored as 0; with no box to sell, a tap
    // on this product's tile at the till asks no question.
    QCOMPARE(fieldReal(*ibuprofeno, "priceBox"), 0.0);
    QCOMPARE(fieldWhole(*ibuprofeno, "unitsPerBox"), 0);
    QCOMPARE(fieldText(*ibuprofeno, "expiry"), "2025-10-04");

    // The list shows both, by name, with what a person reads on each row.
    ProductListModel* model = screen->model();
    // Sorted by name: Ibuprofeno comes first although it was created second.
    QCOMPARE(model->rowCount(), 2);
    const QModelIndex first = model->index(0, 0);
    QCOMPARE(first.data().toString(), "Ibuprofeno");
    QCOMPARE(first.data(ProductListModel::StockTextRole).toString(), "Stock: 12");
    QCOMPARE(first.data(ProductListModel::ExpiryTextRole).toString(), "Validade: 2025-10-04");
    QCOMPARE(first.data(ProductListModel::PriceTextRole).toString(), "MZN 5.00");
    QCOMPARE(model->index(1, 0).data().toString(), "Paracetamol");

    const QString by = _pharmacistId;
    // Here the newest comes first, so the same order as in the list above has another cause:
    // Ibuprofeno was the later of the two. Both entries carry the pharmacist, who is signed in.
    QCOMPARE(movements(), (QStringList{"Ibuprofeno|12|Entrada Inicial|" + by,
                                       "Paracetamol|40|Entrada Inicial|" + by}));
}

void PharmacyDayTest::importProductNames() {
    auto* screen = _app->visible<ProductsScreen>();
    QVERIFY(screen != nullptr);

    // A CSV file: first column only, dosage tails cut, names already known ignored.
    _file->bytes = QByteArray(
        "Amoxicilina - 250 mg/5 ml;frasco;12\r\n"
        "Gencef inj 1 g (Ceftriaxone),ampola\r\n"
        "\r\n"
        "IBUPROFENO 400mg;caixa;20\r\n");
    // The file offers three names and a blank line. Amoxicilina and Gencef inj are new, IBUPROFENO
    // 400mg comes down to a name already listed, and the blank line counts as neither: 2 new, 1
    // ignored. Both ; and , end the first column.
    test::chooseFromMenu(screen->addMenuButton(), "Importar de CSV");
    QTRY_COMPARE(message(), "Importado: 2 novos, 1 ignorados.");
    QCOMPARE(_file->calls, 1);
    QCOMPARE(_file->askedExtensions, (QStringList{"csv", "txt"}));

    // Pasted text: a tab ends the name and the dosage tail is cut; known names are ignored
    // whatever their letter case.
    QString title;
    // Set as the handler's last action, so waiting for it means the text was pasted and the import
    // button pressed.
    bool pasted = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        test::paste(dialog->findChild<QPlainTextEdit*>(),
                    "Soro fisiológico 0,9%\tfrasco\n"
                    "AMOXICILINA 500mg\n"
                    "Vitamina C\n"
                    "gencef inj\n");
        test::click(test::button(dialog, "Importar"));
        pasted = true;
    });
    test::chooseFromMenu(screen->addMenuButton(), "Importar de Texto");
    QTRY_VERIFY(pasted);
    QCOMPARE(title, "Colar lista de nomes (um por linha)");
    // This text differs from the message of the first import ("1 ignorados"), so the wait cannot
    // end on the old one. Soro fisiológico and Vitamina C are new; the other two lines match names
    // from the CSV file.
    QTRY_COMPARE(message(), "Importado: 2 novos, 2 ignorados.");

    QStringList shown;
    for (int row = 0; row < screen->model()->rowCount(); ++row) {
        shown << screen->model()->index(row, 0).data().toString();
    }
    QCOMPARE(shown, (QStringList{"Amoxicilina", "Gencef inj", "Ibuprofeno", "Paracetamol",
                                 "Soro fisiológico", "Vitamina C"}));
    for (const QString name : {"Amoxicilina", "Gencef inj", "Soro fisiológico", "Vitamina C"}) {
        const auto imported = productNamed(name);
        QVERIFY2(imported.has_value(), qPrintable(name));
        // The default of -1 makes a record without the field fail here instead of passing as 0.
        QCOMPARE(fieldWhole(*imported, "stock", -1), 0);
        QCOMPARE(fieldReal(*imported, "priceUnit", -1), 0.0);
        QCOMPARE(fieldText(*imported, "expiry"), "2099-12-31");
    }
    // Names come in without stock, so nothing is logged.
    QCOMPARE(movements().size(), 2);
}

void PharmacyDayTest::priceAnImportedProduct() {
    auto* screen = _app->visible<ProductsScreen>();
    QVERIFY(screen != nullptr);
    QListView* list = screen->list();
    // The row's rectangle is needed for the click below, and it has no use before the view has
    // laid out its rows.
    QVERIFY(QTest::qWaitFor([list] { return test::rowsLaidOut(list); }));
    int row = -1;
    for (int r = 0; r < screen->model()->rowCount(); ++r) {
        if (screen->model()->index(r, 0).data().toString() == "Gencef inj") {
            row = r;
        }
    }
    QVERIFY(row >= 0);

    QString title;
    QString stockShown;
    QString priceShown;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        // What the form shows is read before anything is typed, and checked after the dialog has
        // closed.
        stockShown = test::field(dialog, "Stock (gerido em Movimentos)")->text();
        QLineEdit* price = test::field(dialog, "Preço da Unidade (MZN)");
        priceShown = price->text();
        test::retype(price, "150");
        test::click(test::button(dialog, "Guardar"));
    });
    const QModelIndex index = screen->model()->index(row, 0);
    // Scrolling comes before measuring: visualRect is in viewport coordinates, so the rectangle
    // has to be taken where the row ends up.
    list->scrollTo(index);
    const QRect edit =
        ProductRowDelegate::buttonRect(list->visualRect(index), ProductRowDelegate::Button::Edit);
    // The row's buttons are drawn by the delegate and are no widgets, so the click goes to the
    // viewport at the middle of the rectangle the delegate reports for Edit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, edit.center());

    // The row's button opens the dialog once the click has been handled.
    QTRY_COMPARE(title, "Editar Produto");
    QCOMPARE(stockShown, "0");
    QCOMPARE(priceShown, "0.00");
    QCOMPARE(message(), "Produto actualizado.");
    const auto gencef = productNamed("Gencef inj");
    QVERIFY(gencef.has_value());
    QCOMPARE(fieldReal(*gencef, "priceUnit"), 150.0);
    QCOMPARE(fieldWhole(*gencef, "stock", -1), 0);
    QCOMPARE(fieldText(*gencef, "expiry"), "2099-12-31");
    test::goBack(*_app);
}

void PharmacyDayTest::enterGoodsReceived() {
    auto* screen = open<StockLogScreen>("Movimentos de Stock");
    QVERIFY(screen != nullptr);
    QVERIFY(screen->addButton()->isVisibleTo(screen));

    receiveStock("Paracetamol", "24");
    QCOMPARE(message(), "Stock adicionado com sucesso.");
    receiveStock("Gencef inj", "6");
    QCOMPARE(message(), "Stock adicionado com sucesso.");

    // One product had stock already and the other had none: 40 + 24 = 64 and 0 + 6 = 6. The sales
    // below start from these numbers.
    QCOMPARE(stockOf("Paracetamol"), 64);
    QCOMPARE(stockOf("Gencef inj"), 6);
    const QString by = _pharmacistId;
    // mid(0, 2) takes the two newest; the two initial entries are behind them, which makes the 4
    // rows on screen.
    QCOMPARE(movements().mid(0, 2),
             (QStringList{"Gencef inj|6|Compra|" + by, "Paracetamol|24|Compra|" + by}));
    // The newest movement at the top, as the pharmacist reads it.
    QCOMPARE(screen->model()->rowCount(), 4);
    const ui::ListRow& newest = screen->model()->row(0);
    QCOMPARE(newest.title, "Gencef inj");
    QCOMPARE(newest.trailing, "+6");
    // The comparison stops at the date, since the time of day after it depends on the clock's
    // earlier readings.
    QVERIFY2(newest.subtitle.startsWith("Razão: Compra • Por: Paulo Mucavele • 2025-07-04 "),
             qPrintable(newest.subtitle));
    test::goBack(*_app);
}

void PharmacyDayTest::sellByUnitAndByBoxInCash() {
    auto* screen = open<POSScreen>("Caixa (POS)");
    QVERIFY(screen != nullptr);
    QCOMPARE(badge("Paracetamol"), "Stock: 64");

    // tapTile returns the title of the dialog that asked, so these comparisons show that a product
    // with a box price asks at each tap, also when it is already in the cart.
    QCOMPARE(tapTile("Paracetamol", "Vender Caixa"), "Vender Paracetamol");
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tapTile("Paracetamol", "Vender Unidade"), "Vender Paracetamol");
    }
    // No box to choose: a tap sells a unit without asking.
    QCOMPARE(tapTile("Ibuprofeno", QString()), QString());
    // One tap and one press of the row's button make two units.
    pressOnCartLine("Ibuprofeno", "Aumentar");
    // Box and unit sales of one product are separate lines, in the order first added; three taps
    // on the unit raise one line to 3.
    QCOMPARE(cartLines(), (QStringList{"Paracetamol (Caixa)|MZN 20.00  ×  1  =  MZN 20.00|1",
                                       "Paracetamol|MZN 2.50  ×  3  =  MZN 7.50|3",
                                       "Ibuprofeno|MZN 5.00  ×  2  =  MZN 10.00|2"}));
    // The badge already takes off what is in the cart: a box of 10 and 3 units leave 64 - 13 = 51.
    QCOMPARE(badge("Paracetamol"), "Stock: 51");
    auto* payment = screen->findChild<PaymentPane*>();
    QVERIFY(payment != nullptr);
    QCOMPARE(test::labelTexts(payment, "total"), QStringList{"MZN 37.50"});

    // 20.00 + 7.50 + 10.00 make 37.50, so 50 leaves 12.50 to give back.
    test::typeText(payment->amountField(), "50");
    // Keys typed into the amount reach it once the scanner check has seen they were typed.
    QTRY_VERIFY(test::labelTexts(payment, "muted").contains("Troco: MZN 12.50"));
    test::click(payment->finishButton());

    QCOMPARE(message(), "Venda concluída. • Troco: MZN 12.50");
    QVERIFY(cartLines().isEmpty());
    QCOMPARE(payment->amountField()->text(), "");
    // The same 51 as before the sale, now for another reason: the cart is empty and the stored
    // stock went down by 13.
    QCOMPARE(badge("Paracetamol"), "Stock: 51");

    const auto sales = SalesRepo::list(_app->shop());
    QCOMPARE(sales.size(), 1u);
    const Record& sale = sales[0];
    QCOMPARE(fieldWhole(sale, "receiptNo"), 1);
    QCOMPARE(fieldText(sale, "paymentMethod"), "dinheiro");
    QCOMPARE(fieldReal(sale, "total"), 37.5);
    QCOMPARE(fieldReal(sale, "received"), 50.0);
    QCOMPARE(fieldReal(sale, "change"), 12.5);
    QCOMPARE(fieldText(sale, "userId"), _cashierId);
    QCOMPARE(itemsOf(sale), (QStringList{"Paracetamol (Caixa)|20|1|20", "Paracetamol|2.5|3|7.5",
                                         "Ibuprofeno|5|2|10"}));
    QCOMPARE(stockOf("Paracetamol"), 51);
    QCOMPARE(stockOf("Ibuprofeno"), 10);
    // A unit line and a box line of one product make one movement.
    QCOMPARE(movements().mid(0, 2), (QStringList{"Ibuprofeno|-2|Venda|" + _cashierId,
                                                 "Paracetamol|-13|Venda|" + _cashierId}));

    // The receipt as the printer got it.
    QCOMPARE(_printer->jobs.size(), 1u);
    QCOMPARE(_printer->jobs[0].name, "Document");
    // Lines come in print order: shop, receipt number and moment, two lines for each item,
    // payment, totals, cashier and footer. The shop's details are still the ones from the first
    // start, as the administrator changes them later in the day.
    QCOMPARE(receiptLines(0),
             (QStringList{"Farmácia Tovane, E.I", "Bairro de Lumbela, Marrende", "NUIT: 400123456",
                          "Tel: +258 84 612 9050", receiptNumberLine(sale), "Paracetamol (Caixa)",
                          "1 × MZN 20.00 MZN 20.00", "Paracetamol", "3 × MZN 2.50 MZN 7.50",
                          "Ibuprofeno", "2 × MZN 5.00 MZN 10.00", "Pagamento Dinheiro",
                          "Total MZN 37.50", "Recebido MZN 50.00", "Troco MZN 12.50",
                          "Atendido por: Rosa Cumbe", "Obrigado pela preferência!",
                          "Powered by Orvalis"}));
}

void PharmacyDayTest::sellByMpesa() {
    auto* screen = _app->visible<POSScreen>();
    QVERIFY(screen != nullptr);
    // An empty title means no dialog opened: the imported product got a unit price and no box
    // price.
    QCOMPARE(tapTile("Gencef inj", QString()), QString());
    QCOMPARE(tapTile("Gencef inj", QString()), QString());
    QCOMPARE(tapTile("Paracetamol", "Vender Caixa"), "Vender Paracetamol");
    QCOMPARE(cartLines(), (QStringList{"Gencef inj|MZN 150.00  ×  2  =  MZN 300.00|2",
                                       "Paracetamol (Caixa)|MZN 20.00  ×  1  =  MZN 20.00|1"}));

    auto* payment = screen->findChild<PaymentPane*>();
    auto* method = payment->findChild<QComboBox*>();
    QCOMPARE(method->accessibleName(), "Tipo de Pagamento");
    // 2 × 150.00 + 20.00 give the 320.00 expected below; nothing is typed into the amount in this
    // step.
    test::chooseWithKeys(method, "M-Pesa");
    // The amount takes the total; there is no change to give.
    QCOMPARE(payment->amountField()->text(), "320.00");
    QVERIFY(test::labelTexts(payment, "muted").contains("—"));
    test::click(payment->finishButton());

    QCOMPARE(message(), "Venda concluída.");
    QVERIFY(cartLines().isEmpty());
    const auto sales = SalesRepo::list(_app->shop());
    QCOMPARE(sales.size(), 2u);
    // SalesRepo lists the oldest sale first, unlike the movements, so the new one is at the end.
    const Record& sale = sales[1];
    QCOMPARE(fieldWhole(sale, "receiptNo"), 2);
    QCOMPARE(fieldText(sale, "paymentMethod"), "mpesa");
    QCOMPARE(fieldReal(sale, "total"), 320.0);
    QCOMPARE(fieldReal(sale, "received"), 320.0);
    QCOMPARE(fieldReal(sale, "change"), 0.0);
    QCOMPARE(settingWhole(settings::kSaleSeq), 2);
    // A box takes 10 units: 51 - 10 = 41. Two of the 6 received units leave 4.
    QCOMPARE(stockOf("Paracetamol"), 41);
    QCOMPARE(stockOf("Gencef inj"), 4);
    // Movements are booked in cart order, so the last cart line is the newest: the box line was
    // added after the two units.
    QCOMPARE(movements().mid(0, 2), (QStringList{"Paracetamol|-10|Venda|" + _cashierId,
                                                 "Gencef inj|-2|Venda|" + _cashierId}));

    QCOMPARE(_printer->jobs.size(), 2u);
    const QStringList receipt = receiptLines(1);
    QVERIFY2(receipt.contains(receiptNumberLine(sale)), qPrintable(receipt.join(" | ")));
    QVERIFY(receipt.contains("Gencef inj"));
    QVERIFY(receipt.contains("2 × MZN 150.00 MZN 300.00"));
    QVERIFY(receipt.contains("Pagamento M-Pesa"));
    QVERIFY(receipt.contains("Total MZN 320.00"));
    QVERIFY(receipt.contains("Recebido MZN 320.00"));
    // With no change to give, the receipt has no line for it; the whole text is searched because
    // the line would carry an amount too.
    QVERIFY(!receipt.join('\n').contains("Troco"));
    test::goBack(*_app);
}

void PharmacyDayTest::recordAnExpense() {
    auto* screen = open<ExpensesScreen>("Despesas");
    QVERIFY(screen != nullptr);
    // The total is hidden while there is no expense and is checked to appear after the first one.
    QVERIFY(!screen->totalCard()->isVisibleTo(screen));

    QString title;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        test::typeText(test::field(dialog, "Descrição"), "  Sacos para clientes ");
        test::typeText(test::field(dialog, "Valor (MZN)"), "125.5");
        test::click(test::button(dialog, "Adicionar"));
    });
    // The click returns after the dialog has closed, so the title and the message can be compared
    // at once. Dialogs opened from a menu are waited for with QTRY instead.
    test::click(screen->addButton());

    QCOMPARE(title, "Nova Despesa");
    QCOMPARE(message(), "Despesa registada.");
    const auto expenses = ExpensesRepo::list(_app->shop());
    QCOMPARE(expenses.size(), 1u);
    QCOMPARE(fieldText(expenses[0], "description"), "Sacos para clientes");
    QCOMPARE(fieldReal(expenses[0], "amount"), 125.5);
    QCOMPARE(fieldText(expenses[0], "userId"), _cashierId);
    QVERIFY(screen->totalCard()->isVisibleTo(screen));
    QCOMPARE(screen->totalLabel()->text(), "MZN 125.50");
    QCOMPARE(screen->model()->rowCount(), 1);
    const ui::ListRow& row = screen->model()->row(0);
    QCOMPARE(row.title, "Sacos para clientes");
    QCOMPARE(row.trailing, "MZN 125.50");
    QVERIFY2(row.subtitle.startsWith("Registado por: Rosa Cumbe em 2025-07-04 "),
             qPrintable(row.subtitle));
    test::goBack(*_app);
}

void PharmacyDayTest::reviewTheDayInReports() {
    auto* screen = open<ReportsScreen>("Relatórios");
    QVERIFY(screen != nullptr);
    // The labels are read once loading has ended, since the figures come in after the screen
    // opens.
    QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }));

    QCOMPARE(test::labelTexts(screen, "summaryHeading"),
             QStringList{"Vendas de Hoje (2025-07-04)"});
    // 37.50 in cash and 320.00 by the other method make 357.50 from two sales; the expense is not
    // part of this total.
    QCOMPARE(test::labelTexts(screen, "metricValue"), (QStringList{"MZN 357.50", "2"}));
    QCOMPARE(test::labelTexts(screen, "chipText"),
             (QStringList{"Dinheiro: MZN 37.50", "M-Pesa: MZN 320.00"}));

    // The shop's settings are the administrator's: the cashier does not see them.
    QVERIFY(test::button(screen->titleBar(), "Loja") == nullptr);
    QVERIFY(test::button(screen->titleBar(), "Alertas") == nullptr);

    // The daily report, offered to the save dialog and read back.
    test::click(test::button(screen->titleBar(), "PDF"));
    // The offer may come after the click has returned, so it is waited for.
    QTRY_COMPARE(_share->offers.size(), 1u);
    QCOMPARE(_share->offers[0].fileName, "relatorio_2025-07-04.pdf");
    const test::PdfReadBack pdf(_share->offers[0].bytes);
    QStringList lines;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        lines << pdf.lineTexts(page);
    }
    const QString all = lines.join(" | ");
    QVERIFY2(lines.size() > 3, qPrintable(all));
    // The name, address and telephone are the ones the administrator saved just before; the NUIT
    // was left alone there and keeps its first value.
    QCOMPARE(lines.mid(0, 4),
             (QStringList{"Farmácia Central — Relatório", "Data: 2025-07-04",
                          "Av. 24 de Julho 1021 · Tel: +258 21 300 400", "NUIT: 400123456"}));
    // The summary is found by its heading and read from the line below; -1 for a heading not found
    // fails the check before it is used as a position.
    const qsizetype summary = lines.indexOf("Métrica Valor");
    QVERIFY2(summary > 0, qPrintable(all));
    QCOMPARE(lines.mid(summary + 1, 4), (QStringList{"Total do Dia MZN 357.50", "Talões 2",
                                                     "Dinheiro MZN 37.50", "M-Pesa MZN 320.00"}));
    // The low-stock limit of 10 is inclusive: Ibuprofeno with 12 - 2 = 10 is in, as is Gencef inj
    // with 6 - 2 = 4. From 2025-07-04 to 2025-10-04 are 27 + 31 + 30 + 4 = 92 days, inside the 120
    // set by the administrator and outside the 30 of before.
    for (const QString& expected :
         {QString("Stock — Baixo (≤ 10)"), QString("Gencef inj 4 2099-12-31"),
          QString("Ibuprofeno 10 2025-10-04"), QString("Stock — A expirar (≤ 120 dias)"),
          QString("Ibuprofeno 10 2025-10-04 92")}) {
        QVERIFY2(lines.contains(expected), qPrintable(expected + " in " + all));
    }
    // The recent sales, newest first, by the cashier who made them.
    const qsizetype recent = lines.indexOf("# Data/Hora Operador Pagamento Itens Total");
    QVERIFY2(recent > 0, qPrintable(all));
    QVERIFY2(lines.at(recent + 1).startsWith("2 2025-07-04 "), qPrintable(all));
    // The item count is one of lines, not of units: the second sale has 2 lines for two units and
    // a box, the first 3 lines for a box, three units and two units. The time between date and
    // name is left out of the comparison.
    QVERIFY2(lines.at(recent + 1).endsWith(" Rosa Cumbe M-Pesa 2 MZN 320.00"), qPrintable(all));
    QVERIFY2(lines.at(recent + 2).endsWith(" Rosa Cumbe Dinheiro 3 MZN 37.50"), qPrintable(all));
    test::goBack(*_app);
}

void PharmacyDayTest::administratorSetsUpTheShop() {
    auto* screen = open<ReportsScreen>("Relatórios");
    QVERIFY(screen != nullptr);
    QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }));

    // The shop's details, which every receipt and report prints from now on.
    QStringList shownAtFirst;
    test::whenDialogOpens([&](QDialog* dialog) {
        for (const char* label : {"Nome da farmácia", "Endereço (opcional)", "Telefone (opcional)",
                                  "NUIT (opcional)", "Mensagem do recibo (opcional)"}) {
            shownAtFirst << test::field(dialog, QString::fromUtf8(label))->text();
        }
        // Saved without the spaces at both ends. The NUIT field is not retyped and stays
        // "400123456".
        test::retype(test::field(dialog, "Nome da farmácia"), " Farmácia Central ");
        test::retype(test::field(dialog, "Endereço (opcional)"), "Av. 24 de Julho 1021");
        test::retype(test::field(dialog, "Telefone (opcional)"), "+258 21 300 400");
        test::retype(test::field(dialog, "Mensagem do recibo (opcional)"), "Volte sempre!");
        test::click(test::button(dialog, "Guardar"));
    });
    test::click(test::button(screen->titleBar(), "Loja"));
    // What the receipts print until now.
    QCOMPARE(shownAtFirst,
             (QStringList{"Farmácia Tovane, E.I", "Bairro de Lumbela, Marrende", "+258 84 612 9050",
                          "400123456", "Obrigado pela preferência!"}));
    QCOMPARE(message(), "Definições guardadas.");
    QCOMPARE(settingText(settings::kShopName), "Farmácia Central");

    // The alert thresholds: low stock at 10 units or fewer, expiry warned 120 days ahead.
    QStringList thresholdsAtFirst;
    test::whenDialogOpens([&](QDialog* dialog) {
        QLineEdit* low = test::field(dialog, "Limiar de Stock Baixo (≤)");
        QLineEdit* days = test::field(dialog, "Avisar Validade em (dias)");
        thresholdsAtFirst << low->text() << days->text();
        test::retype(low, "10");
        test::retype(days, "120");
        test::click(test::button(dialog, "Guardar"));
    });
    test::click(test::button(screen->titleBar(), "Alertas"));
    QCOMPARE(thresholdsAtFirst, (QStringList{"5", "30"}));
    QCOMPARE(settingWhole(settings::kLowStockThreshold), 10);
    QCOMPARE(settingWhole(settings::kExpiryWarnDays), 120);
    QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }));
    test::goBack(*_app);
}

void PharmacyDayTest::closeAndStartAgain() {
    // The snapshot is taken before the window closes, so whatever closing or reopening changes
    // would show up as a difference.
    _beforeRestart = Kept::read();
    // The window goes before the store, so no screen is left using boxes that are being closed.
    _app->closeWindow();
    _app->restartStore();
    _app->start(_services);
    _app->window().resize(1200, 800);

    // Nobody is remembered after the sign-out: the sign-in screen comes first.
    QVERIFY(_app->visible<LoginScreen>() != nullptr);
    const Kept after = Kept::read();
    const Kept& before = *_beforeRestart;
    // The counts are checked as well because two empty lists would also be equal. They follow from
    // the day: 3 accounts, 2 + 4 products, 2 sales and 1 expense.
    QCOMPARE(after.users.size(), 3u);
    QVERIFY(after.users == before.users);
    QCOMPARE(after.products.size(), 6u);
    QVERIFY(after.products == before.products);
    // Two initial entries, two deliveries and two for each of the two sales make 8.
    QCOMPARE(after.movements.size(), 8u);
    QVERIFY(after.movements == before.movements);
    QCOMPARE(after.sales.size(), 2u);
    QVERIFY(after.sales == before.sales);
    QCOMPARE(after.expenses.size(), 1u);
    QVERIFY(after.expenses == before.expenses);
    QVERIFY(after.settings == before.settings);

    QCOMPARE(stockOf("Paracetamol"), 41);
    QCOMPARE(stockOf("Ibuprofeno"), 10);
    QCOMPARE(stockOf("Gencef inj"), 4);
    QCOMPARE(fieldWhole(after.sales[0], "receiptNo"), 1);
    QCOMPARE(fieldWhole(after.sales[1], "receiptNo"), 2);
    QCOMPARE(settingText(settings::kCurrentUserId), "(absent)");
    QCOMPARE(settingWhole(settings::kSaleSeq), 2);
    QCOMPARE(settingText(settings::kShopName), "Farmácia Central");
    QCOMPARE(settingText(settings::kReceiptFooter), "Volte sempre!");
    QCOMPARE(settingWhole(settings::kLowStockThreshold), 10);
}

void PharmacyDayTest::signInAgainAfterTheRestart() {
    auto* login = _app->visible<LoginScreen>();
    QVERIFY(login != nullptr);
    // The stored password digest still tells a wrong password from the right one.
    test::fill(login, "Username", kCashier.username);
    test::fill(login, "Senha", "caixa-78");
    test::click(test::button(login, "Entrar"));
    QCOMPARE(message(), "Credenciais inválidas ou utilizador inactivo.");
    // Comparing the pointers shows that the refusal kept the very same screen, so the username
    // typed before is still there.
    QCOMPARE(_app->visible<LoginScreen>(), login);
    // Retyped, not filled: fill would type after whatever the refused attempt left in the field.
    test::retype(test::field(login, "Senha"), kCashier.password);
    test::click(test::button(login, "Entrar"));
    expectHome(kCashier);

    // Every movement of the day is still listed; a cashier cannot enter stock.
    auto* log = open<StockLogScreen>("Movimentos de Stock");
    QVERIFY(log != nullptr);
    QCOMPARE(log->model()->rowCount(), 8);
    // The button exists but is hidden; the pharmacist saw it in enterGoodsReceived.
    QVERIFY(!log->addButton()->isVisibleTo(log));
    // The newest is the last sale's, named after the cashier; the oldest the first stock.
    const ui::ListRow& newest = log->model()->row(0);
    QCOMPARE(newest.title, "Paracetamol");
    QCOMPARE(newest.trailing, "-10");
    QVERIFY2(newest.subtitle.startsWith("Razão: Venda • Por: Rosa Cumbe • 2025-07-04 "),
             qPrintable(newest.subtitle));
    // Row 7 is the last of the 8, the first stock entered by hand.
    QCOMPARE(log->model()->row(7).title, "Paracetamol");
    QCOMPARE(log->model()->row(7).trailing, "+40");
    test::goBack(*_app);
}

void PharmacyDayTest::nextSaleTakesTheNextReceiptNumber() {
    auto* screen = open<POSScreen>("Caixa (POS)");
    QVERIFY(screen != nullptr);
    QCOMPARE(badge("Ibuprofeno"), "Stock: 10");
    QCOMPARE(tapTile("Ibuprofeno", QString()), QString());
    auto* payment = screen->findChild<PaymentPane*>();
    test::chooseWithKeys(payment->findChild<QComboBox*>(), "Cartão");
    QCOMPARE(payment->amountField()->text(), "5.00");
    test::click(payment->finishButton());
    QCOMPARE(message(), "Venda concluída.");

    const auto sales = SalesRepo::list(_app->shop());
    QCOMPARE(sales.size(), 3u);
    const Record& sale = sales[2];
    QCOMPARE(fieldWhole(sale, "receiptNo"), 3);
    // The sequence was 2 when the program closed, so the count goes on from the stored value
    // instead of starting again.
    QCOMPARE(settingWhole(settings::kSaleSeq), 3);
    QCOMPARE(stockOf("Ibuprofeno"), 9);
    QCOMPARE(movements().first(), "Ibuprofeno|-1|Venda|" + _cashierId);
    // The receipt carries the shop's details saved before the restart.
    QCOMPARE(_printer->jobs.size(), 3u);
    // Paid exactly, so the line for change is left out and the cashier follows the amount
    // received.
    QCOMPARE(receiptLines(2),
             (QStringList{"Farmácia Central", "Av. 24 de Julho 1021", "NUIT: 400123456",
                          "Tel: +258 21 300 400", receiptNumberLine(sale), "Ibuprofeno",
                          "1 × MZN 5.00 MZN 5.00", "Pagamento Cartão", "Total MZN 5.00",
                          "Recebido MZN 5.00", "Atendido por: Rosa Cumbe", "Volte sempre!",
                          "Powered by Orvalis"}));
    test::goBack(*_app);
}

void PharmacyDayTest::theDayAddsUpAfterTheRestart() {
    // The day's figures count the sales made before the restart and the one after it.
    auto* reports = open<ReportsScreen>("Relatórios");
    QVERIFY(reports != nullptr);
    QVERIFY(QTest::qWaitFor([reports] { return !reports->isLoading(); }));
    // 357.50 from before the restart and 5.00 after it make 362.50 from three sales.
    QCOMPARE(test::labelTexts(reports, "metricValue"), (QStringList{"MZN 362.50", "3"}));
    QCOMPARE(test::labelTexts(reports, "chipText"),
             (QStringList{"Dinheiro: MZN 37.50", "M-Pesa: MZN 320.00", "Cartão: MZN 5.00"}));
    test::goBack(*_app);
}

void PharmacyDayTest::administratorFindsTheStaff() {
    signIn(kAdmin);
    test::click(test::button(_app->visibleScreen(), "Utilizadores"));
    auto* screen = _app->visible<UserManagementScreen>();
    QVERIFY(screen != nullptr);
    QCOMPARE(screen->findChildren<UserRow*>().size(), 3);
}

void PharmacyDayTest::writeOffExpiredStock() {
    test::goBack(*_app);
    auto* screen = open<StockLogScreen>("Movimentos de Stock");
    QVERIFY(screen != nullptr);
    QVERIFY(screen->writeOffButton()->isVisibleTo(screen));
    const qint64 before = stockOf("Paracetamol");
    // The handlers capture `units` by reference, which works because the click at the end returns
    // after the dialog has closed.
    const auto writeOff = [&](const QString& units) {
        test::whenDialogOpens([&](QDialog* dialog) {
            auto* picker = dialog->findChild<ProductPicker*>();
            test::typeText(picker->search(), "Paracetamol");
            test::typeText(test::field(dialog, "Quantidade a abater"), units);
            test::chooseWithKeys(dialog->findChild<QComboBox*>("writeOffReason"), "Expirado");
            test::click(test::button(dialog, "Abater"));
        });
        test::click(screen->writeOffButton());
    };
    // More than the shelf holds is refused and changes nothing.
    writeOff(QString::number(before + 1));
    // With 41 on the shelf, 42 is typed and refused; the message names the stock that is there.
    QCOMPARE(message(),
             "Exception: Quantidade superior ao stock (" + QString::number(before) + ").");
    QCOMPARE(stockOf("Paracetamol"), before);

    writeOff("4");
    QCOMPARE(message(), "Stock abatido com sucesso.");
    // 41 - 4 = 37, the figure that the stock export shows later.
    QCOMPARE(stockOf("Paracetamol"), before - 4);
    const QString adminId = _app->rememberedId();
    QCOMPARE(movements().first(), "Paracetamol|-4|Expirado|" + adminId);
    const ui::ListRow& newest = screen->model()->row(0);
    QCOMPARE(newest.trailing, "-4");
    QCOMPARE(newest.trailingColor, QColor::fromRgba(ui::kRed));
    QVERIFY2(newest.subtitle.startsWith("Razão: Expirado • Por: Graça Tovane • "),
             qPrintable(newest.subtitle));
    test::goBack(*_app);
}

void PharmacyDayTest::voidTheCardSale() {
    auto* screen = open<ReportsScreen>("Relatórios");
    QVERIFY(screen != nullptr);
    QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }));
    const qint64 ibuprofeno = stockOf("Ibuprofeno");
    QString question;
    // Two dialogs, one inside the other: the handler for the question is registered from within
    // the details' handler, before the click that opens the question, because that click blocks
    // until the question is answered.
    test::whenDialogOpens([&](QDialog* details) {
        test::whenDialogOpens([&](QDialog* ask) {
            question = test::labelTexts(ask, QString()).join(" | ");
            test::typeText(test::field(ask, "Motivo"), "Cliente mudou de ideias");
            test::click(test::button(ask, "Anular"));
        });
        test::click(test::button(details, "Anular Venda"));
    });
    // The newest sale, the card sale after the restart, is the first row.
    test::click(screen->tabContent()->findChildren<QToolButton*>().at(0));
    QTRY_COMPARE(message(), "Venda Nº 3 anulada.");
    QVERIFY2(question.contains("Anular a venda Nº 3?"), qPrintable(question));

    // Taken as a copy, because the list that back() refers into is gone at the end of the
    // statement.
    const Record sale = SalesRepo::list(_app->shop()).back();
    QCOMPARE(fieldWhole(sale, "receiptNo"), 3);
    QCOMPARE(fieldText(sale, "voidReason"), "Cliente mudou de ideias");
    QCOMPARE(fieldText(sale, "voidedBy"), _app->rememberedId());
    // The unit sold comes back, 9 + 1 = 10, and the movement is booked to the administrator who
    // voided the sale, not to the cashier who made it.
    QCOMPARE(stockOf("Ibuprofeno"), ibuprofeno + 1);
    QCOMPARE(movements().first(), "Ibuprofeno|1|Devolução|" + _app->rememberedId());
    // The day's figures as before the card sale; the list still shows it, voided.
    QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }));
    // 362.50 less the voided 5.00, and 3 sales less one.
    QCOMPARE(test::labelTexts(screen, "metricValue"), (QStringList{"MZN 357.50", "2"}));
    QCOMPARE(test::labelTexts(screen->tabContent(), "saleTitle").first(),
             "Total: MZN 5.00 — ANULADA");
}

void PharmacyDayTest::openTheDrawer() {
    auto* screen = open<POSScreen>("Caixa (POS)");
    QVERIFY(screen != nullptr);
    test::whenDialogOpens([](QDialog* dialog) {
        // The opening amount is typed with a comma; the cash expected at the closing starts from
        // it.
        test::typeText(test::field(dialog, "Fundo de caixa (MZN)"), "200,00");
        test::click(test::button(dialog, "Abrir caixa"));
    });
    test::click(screen->drawerButton());
    QCOMPARE(message(), "Caixa aberta. Fundo de caixa: MZN 200.00");
    // The button's text tells the drawer's state: it now offers closing, and closeTheDrawerShort
    // expects that still to be so after the sign-outs and the restart.
    QCOMPARE(screen->drawerButton()->text(), "Fechar caixa");
    test::goBack(*_app);
}

// The administrator looks for the first sale by its number in the month's list and prints its
// receipt again.
void PharmacyDayTest::findAndReprintASale() {
    auto* screen = _app->visible<ReportsScreen>();
    QVERIFY(screen != nullptr);
    PeriodSalesList* list = screen->salesList();
    QVERIFY(list != nullptr);
    QTest::keyClicks(list->findChild<QLineEdit*>("receiptSearch"), "1");
    // The receipts are 1, 2 and 3, so the search for "1" leaves one sale.
    QCOMPARE(list->found(), std::size_t{1});
    // Counted just before the reprint, the number is also the index of the job it adds.
    const std::size_t printed = _printer->jobs.size();
    test::whenDialogOpens([](QDialog* details) { test::click(test::button(details, "Imprimir")); });
    test::click(screen->tabContent()->findChildren<QToolButton*>().at(0));
    QCOMPARE(_printer->jobs.size(), printed + 1);
    const QStringList lines = receiptLines(printed);
    QVERIFY2(lines.contains("Paracetamol (Caixa)") && lines.contains("Total MZN 37.50"),
             qPrintable(lines.join(" | ")));
    test::goBack(*_app);
}

// Cash in: 50.00 received for the first sale, 12.50 given back; the M-Pesa sale and the card
// sale, voided, leave the drawer alone. 2.50 is missing.
void PharmacyDayTest::closeTheDrawerShort() {
    auto* screen = open<POSScreen>("Caixa (POS)");
    QVERIFY(screen != nullptr);
    QCOMPARE(screen->drawerButton()->text(), "Fechar caixa");
    QString expected;
    test::whenDialogOpens([&](QDialog* dialog) {
        expected = dialog->findChild<QLabel*>("expectedCash")->text();
        test::typeText(test::field(dialog, "Dinheiro contado (MZN)"), "235,00");
        test::click(test::button(dialog, "Fechar caixa"));
    });
    test::click(screen->drawerButton());
    // 200.00 at the opening + 50.00 - 12.50 = 237.50; with 235.00 counted the difference is 235.00
    // - 237.50 = -2.50, negative when cash is short.
    QCOMPARE(expected, "Dinheiro esperado: MZN 237.50");
    QCOMPARE(message(), "Caixa fechada. Diferença: MZN -2.50 (falta)");
    QCOMPARE(screen->drawerButton()->text(), "Abrir caixa");

    const std::vector<Record> closings = CashSessions::closings(_app->shop(), _cashierId, false);
    QCOMPARE(closings.size(), 1u);
    QCOMPARE(fieldReal(closings[0], "expected"), 237.5);
    QCOMPARE(fieldReal(closings[0], "counted"), 235.0);
    QCOMPARE(fieldReal(closings[0], "difference"), -2.5);
    // The voided sale is not counted; the second sale is, although it put no cash in the drawer.
    QCOMPARE(fieldWhole(closings[0], "salesCount"), 2);
    // The closing slip is the last job; jobs.size() - 1 finds it whatever the earlier steps
    // printed.
    const QStringList slip = receiptLines(_printer->jobs.size() - 1);
    QVERIFY2(slip.contains("Fecho de caixa") && slip.contains("Operador Rosa Cumbe") &&
                 slip.contains("Diferença MZN -2.50"),
             qPrintable(slip.join(" | ")));
}

void PharmacyDayTest::exportTheMonthForTheAccountant() {
    auto* screen = _app->visible<ReportsScreen>();
    QVERIFY(screen != nullptr);
    test::chooseWithKeys(screen->periodChoice(), "Este mês");
    QCOMPARE(test::labelTexts(screen, "summaryHeading"),
             QStringList{"Este mês (2025-07-01 a 2025-07-31)"});
    // The month shows two more figures than the day: expenses of 125.50 and what is left, 357.50 -
    // 125.50 = 232.00.
    QCOMPARE(test::labelTexts(screen, "metricValue"),
             (QStringList{"MZN 357.50", "2", "MZN 125.50", "MZN 232.00"}));

    // The daily PDF is already among the offers, so the new files are addressed from this
    // position.
    const std::size_t before = _share->offers.size();
    test::click(test::button(screen->titleBar(), "Exportar CSV"));
    QTRY_COMPARE(_share->offers.size(), before + 3);
    QCOMPARE(_share->offers[before].fileName, "vendas_2025-07-01_2025-07-31.csv");
    QCOMPARE(_share->offers[before + 1].fileName, "despesas_2025-07-01_2025-07-31.csv");
    QCOMPARE(_share->offers[before + 2].fileName, "stock_2025-07-04.csv");

    const auto sales = test::readCsv(_share->offers[before].bytes);
    // A heading row and a row for each item: three from the first sale, two from the second and
    // one from the third make 7, so sales[6] is the last sale.
    QCOMPARE(sales.size(), size_t{1 + 3 + 2 + 1});
    QCOMPARE(sales[1], (QStringList{"2025-07-04", "1", "Paracetamol (Caixa)", "1", "20,00", "20,00",
                                    "Dinheiro", "Rosa Cumbe", "Não", "", ""}));
    // The voided sale stays in the export, with "Sim" in the column where the first sale has
    // "Não".
    QCOMPARE(sales[6], (QStringList{"2025-07-04", "3", "Ibuprofeno", "1", "5,00", "5,00", "Cartão",
                                    "Rosa Cumbe", "Sim", "", ""}));
    const auto expenses = test::readCsv(_share->offers[before + 1].bytes);
    QCOMPARE(expenses.size(), size_t{2});
    QCOMPARE(expenses[1],
             (QStringList{"2025-07-04", "Sacos para clientes", "125,50", "Rosa Cumbe"}));
    const auto stock = test::readCsv(_share->offers[before + 2].bytes);
    // One row for each product, also those with no stock, and the heading.
    QCOMPARE(stock.size(), ProductsRepo::list(_app->shop()).size() + 1);
    QStringList paracetamol;
    for (const QStringList& row : stock) {
        if (row.value(0) == "Paracetamol") {
            paracetamol = row;
        }
    }
    QCOMPARE(paracetamol.value(2), QString::number(stockOf("Paracetamol")));
    QCOMPARE(paracetamol.value(3), "2,50");
}

// ---- Moving between screens ----

void PharmacyDayTest::signIn(const Person& who) {
    // Needs the sign-in screen on show with empty fields, as fill types after what is there.
    auto* login = _app->visible<LoginScreen>();
    QVERIFY(login != nullptr);
    QCOMPARE(login->title(), "Entrar — Velastra");
    test::fill(login, "Username", who.username);
    test::fill(login, "Senha", who.password);
    test::click(test::button(login, "Entrar"));
    expectHome(who);
}

void PharmacyDayTest::signOut() {
    auto* home = _app->visible<PharmaHome>();
    QVERIFY(home != nullptr);
    test::click(test::button(home->titleBar(), "Terminar sessão"));
    QVERIFY(_app->visible<LoginScreen>() != nullptr);
    // A depth of 1 means the sign-in screen has replaced the home screen and there is nothing
    // under it to go back to.
    QCOMPARE(_app->window().stack()->depth(), 1);
    QTRY_COMPARE(_app->rememberedId(), QString());
}

void PharmacyDayTest::expectHome(const Person& who) {
    auto* home = _app->visible<PharmaHome>();
    QVERIFY(home != nullptr);
    QCOMPARE(test::labelTexts(home, "headline"), QStringList{"Olá, " + who.name + " 👋"});
    QVERIFY(test::labelTexts(home, "muted")
                .contains("Perfil: " + who.roleLabel + "  •  Username: " + who.username));
    // The remembered id is looked up in the stored accounts, so the greeting and the session are
    // shown to belong to the same person.
    const auto remembered = _app->storedUser(_app->rememberedId());
    QVERIFY(remembered.has_value());
    QCOMPARE(fieldText(*remembered, "username"), who.username);
}

template <typename T>
T* PharmacyDayTest::open(const QString& cardTitle) {
    // QVERIFY returns without a value and cannot stand in a function that returns one. So this
    // logs and gives null, and callers check the pointer.
    if (_app->visible<PharmaHome>() == nullptr) {
        qWarning("not on the home screen");
        return nullptr;
    }
    test::openCard(*_app, cardTitle);
    return _app->visible<T>();
}

// ---- Gestures on particular screens ----

void PharmacyDayTest::addUserThroughDialog(const Person& who) {
    QString title;
    QString firstRole;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        auto* role = dialog->findChild<QComboBox*>();
        firstRole = role->currentText();
        test::typeText(test::field(dialog, "Nome completo"), who.name);
        test::typeText(test::field(dialog, "Username"), who.username);
        test::typeText(test::field(dialog, "Senha"), who.password);
        test::chooseWithKeys(role, who.roleLabel);
        test::click(test::button(dialog, "Criar"));
    });
    test::click(test::button(_app->visibleScreen()->titleBar(), "Adicionar"));
    QCOMPARE(title, "Novo Utilizador");
    QCOMPARE(firstRole, "Farmacêutico");
}

void PharmacyDayTest::addProductThroughDialog(const QString& name, const QString& stock,
                                              const QString& unit, const QString& box,
                                              const QString& perBox, int monthsToExpiry) {
    auto* screen = _app->visible<ProductsScreen>();
    QVERIFY(screen != nullptr);
    QString title;
    QString pickedDate;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        test::typeText(test::field(dialog, "Nome"), name);
        // Retyped, so a value already in the field is replaced; the other fields are typed into as
        // they are. An empty `box` or `perBox` sends no key and leaves its field blank.
        test::retype(test::field(dialog, "Stock Inicial"), stock);
        test::typeText(test::field(dialog, "Preço da Unidade (MZN)"), unit);
        test::typeText(test::field(dialog, "Preço da Caixa (MZN)"), box);
        test::typeText(test::field(dialog, "Unidades por Caixa"), perBox);
        auto* dateBox = dialog->findChild<QPushButton*>("dateBox");
        // Registered inside the first handler and before the click on the date, as the picker
        // opens on top of this dialog. The click returns once the picker has closed, which is why
        // the date can be read right after it.
        test::whenDialogOpens(
            [monthsToExpiry](QDialog* picker) { test::pickMonthsAhead(picker, monthsToExpiry); });
        test::click(dateBox);
        pickedDate = dateBox->text();
        test::click(test::button(dialog, "Criar"));
    });
    test::chooseFromMenu(screen->addMenuButton(), "Adicionar Produto");
    QTRY_COMPARE(title, "Novo Produto");
    // today() looks at the clock without moving it on, so the check takes no moment from the day.
    QCOMPARE(pickedDate, Utils::dateYmd(_clock->today().addMonths(monthsToExpiry)));
}

void PharmacyDayTest::receiveStock(const QString& product, const QString& units) {
    auto* screen = _app->visible<StockLogScreen>();
    QVERIFY(screen != nullptr);
    QString title;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        // Typed into the search until the product is the one left.
        auto* picker = dialog->findChild<ProductPicker*>();
        test::typeText(picker->search(), product);
        // The name has to narrow the picker to one product; otherwise the quantity could go to
        // another.
        QCOMPARE(picker->shownNames(), QStringList{product});
        test::typeText(test::field(dialog, "Quantidade a adicionar"), units);
        test::click(test::button(dialog, "Confirmar Entrada"));
    });
    test::click(screen->addButton());
    QCOMPARE(title, "Adicionar Stock (Entrada)");
}

QString PharmacyDayTest::tapTile(const QString& product, const QString& choice) {
    auto* grid = _app->visibleScreen()->findChild<ProductGridView*>();
    if (grid == nullptr) {
        qWarning("no product grid");
        return {};
    }
    QModelIndex tile;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->model()->index(row, 0).data().toString() == product) {
            tile = grid->model()->index(row, 0);
        }
    }
    if (!tile.isValid()) {
        qWarning("no tile %s", qPrintable(product));
        return {};
    }
    grid->scrollTo(tile);
    // The grid places its tiles once the new screen has been laid out.
    if (!QTest::qWaitFor([grid, tile] {
            // Waits until the middle of the tile, the point that is clicked below, lies inside the
            // visible area.
            return grid->viewport()->rect().contains(grid->visualRect(tile).center());
        })) {
        qWarning("the tile %s is not in sight", qPrintable(product));
        return {};
    }
    // Without a choice no dialog is expected: a product without a box goes straight in.
    QString title;
    if (!choice.isEmpty()) {
        // The title is captured by reference and filled while mouseClick is still running, since
        // the dialog blocks it; without a dialog it stays empty.
        test::whenDialogOpens([&title, choice](QDialog* dialog) {
            title = dialog->windowTitle();
            test::click(test::button(dialog, choice));
        });
    }
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(tile).center());
    return title;
}

void PharmacyDayTest::pressOnCartLine(const QString& lineName, const QString& tooltip) {
    for (CartLineRow* row : _app->visibleScreen()->findChildren<CartLineRow*>()) {
        // findChildren also returns rows that are not on show, so visibility is checked as well as
        // the title.
        if (row->isVisible() && test::labelTexts(row, "cartLineTitle") == QStringList{lineName}) {
            test::click(test::button(row, tooltip));
            return;
        }
    }
    qWarning("no cart line %s", qPrintable(lineName));
}

// Each cart line as "name|amounts|quantity", in the order shown.
QStringList PharmacyDayTest::cartLines() const {
    QStringList lines;
    for (CartLineRow* row : _app->visibleScreen()->findChildren<CartLineRow*>()) {
        if (row->isVisible()) {
            // Three lists of one text each are added and then joined, for example "Ibuprofeno|MZN
            // 5.00  ×  2  =  MZN 10.00|2".
            lines << (test::labelTexts(row, "cartLineTitle") + test::labelTexts(row, "muted") +
                      QStringList{row->findChild<QLineEdit*>("cartLineQty")->text()})
                         .join('|');
        }
    }
    return lines;
}

QString PharmacyDayTest::badge(const QString& product) const {
    auto* grid = _app->visibleScreen()->findChild<ProductGridView*>();
    // The null check in the condition lets a screen without a grid fall through to the empty text,
    // which matches no expected badge.
    for (int row = 0; grid != nullptr && row < grid->model()->rowCount(); ++row) {
        const QModelIndex tile = grid->model()->index(row, 0);
        if (tile.data().toString() == product) {
            return tile.data(ProductGridModel::BadgeTextRole).toString();
        }
    }
    return {};
}

QStringList PharmacyDayTest::receiptLines(std::size_t job) const {
    // A job number past the end gives an empty list, so the comparison fails instead of reading
    // outside the vector.
    return job < _printer->jobs.size() ? test::PdfReadBack(_printer->jobs[job].pdf).lineTexts()
                                       : QStringList();
}

// Q_OBJECT stands in this .cpp file, so the moc output has to be included after the class;
// QTEST_MAIN supplies main() with its QApplication.
QTEST_MAIN(PharmacyDayTest)
#include "pharmacy_day_test.moc"
