// Every screen and dialog of the program on a 1024x768 screen (the offscreen platform is given
// one, see CMakeLists.txt), over the largest shop it is made for: ten years of sales in every
// payment method, products and users with long names, twenty tills and a chain of twenty
// branches. For each: the main window has not grown past the screen, no window lies beyond
// it, every button shown lies on the screen and inside its window (or inside a list that
// scrolls it into sight), and every drop-down's list opens as wide as its widest entry. The
// shop is seeded once for the whole run.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

#include "accounts/auth.h"
#include "accounts/lock_settings.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "common/shared_edits.h"
#include "common/utils.h"
#include "documents/recording_print_service.h"
#include "expenses/expenses_repo.h"
#include "products/products_repo.h"
#include "products/ui/product_row_delegate.h"
#include "products/ui/products_screen.h"
#include "products_ui/screen_driver.h"
#include "reports/chain_figures.h"
#include "reports/recording_share_service.h"
#include "reports/ui/reports_screen.h"
#include "seed_shop.h"
#include "shell/activity_watch.h"
#include "shell/backup_actions.h"
#include "shell/folder_service.h"
#include "shell/lock_screen.h"
#include "shell/pharma_home.h"
#include "shell/screen_lock.h"
#include "shell/users_lost_screen.h"
#include "store/box_store.h"
#include "store/settings_keys.h"
#include "support/test_app.h"
#include "sync/last_contact.h"
#include "sync/server_link.h"
#include "sync/sync_controller.h"
#include "sync/till_link.h"
#include "till/cash_sessions.h"
#include "till/sales_repo.h"
#include "till/ui/closings_screen.h"
#include "till/ui/pos_screen.h"
#include "ui/form_dialog.h"
#include "ui/screen_stack.h"
#include "ui/title_bar.h"

using namespace velastra;
using store::Value;
using test::button;
using test::click;
using test::TestApp;

namespace {

// initTestCase() stops the run if the platform's screen has another size.
const QSize kScreenSize(1024, 768);
const QDate kToday(2025, 7, 4);
// Later than every sale written for this day: the added ones fall between 9:10 and 9:19.
const QDateTime kNow(kToday, QTime(9, 30));

// Long names as a pharmacy's catalogue and staff have them.
const QString kLongProduct = QStringLiteral(
    "Amoxicilina + Ácido Clavulânico 875 mg/125 mg comprimidos revestidos por película, "
    "embalagem hospitalar de 500 unidades em blisters de alumínio (uso exclusivo sob "
    "prescrição médica)");
const QString kLongPerson =
    QStringLiteral("Maria da Conceição Fernandes Nhantumbo Macuácua dos Santos Cossa");
const QString kLongPrinter =
    QStringLiteral("EPSON TM-T20III Receipt (balcão principal, ligada por USB à caixa 1)");
const QString kLongBranch =
    QStringLiteral("Farmácia Nossa Senhora da Conceição — Avenida Eduardo Mondlane, Nampula");

// The tills of the chain's sales: "A" to "T".
QString tillCode(int index) {
    // Index 0 gives "A" and 19 gives "T"; callers stay within 0 to 19.
    return QString(QChar(u'A' + index));
}

// A chain of twenty branches with long names, as its server would answer for them.
class TwentyBranches final : public ChainFiguresSource {
public:
    // The names differ only in the number at their end, so the drop-down has twenty long entries.
    // Sales and counts also rise by one per branch, which keeps the rows apart.
    TwentyBranches() {
        for (int i = 0; i < 20; ++i) {
            BranchFigures branch;
            branch.code = QString::number(i + 1);
            branch.name = kLongBranch + QStringLiteral(" %1").arg(i + 1);
            branch.salesCents = 123'456'789 + i;
            branch.saleCount = 45'000 + i;
            branch.expensesCents = 9'876'543;
            _branches.push_back(branch);
        }
    }

    bool isChainTill() const override { return true; }
    BranchFigures ownBranch() const override { return _branches.front(); }
    // Starts signed out, so choosing among the branches first brings up the owner's sign-in.
    // signIn() accepts any account and password.
    bool isSignedIn() const override { return _signedIn; }
    void signIn(const QString&, const QString&) override { _signedIn = true; }
    std::vector<BranchFigures> branches() override { return _branches; }
    // Ignores which branch is asked for and gives the same large figures each time; only the
    // period is taken from the caller.
    ChainFigures figures(const std::optional<QString>&, const ReportPeriod& period) override {
        ChainFigures chain;
        chain.branches = _branches;
        chain.figures.period = period;
        chain.figures.salesCents = 2'469'135'780;
        chain.figures.saleCount = 900'000;
        chain.figures.expensesCents = 197'530'860;
        chain.figures.byPay = {{"dinheiro", 1'000'000.0},
                               {"cartao", 500'000.0},
                               {"mpesa", 700'000.0},
                               {"emola", 269'135.78}};
        // One entry per day with both ends counted: 1 to 4 July is three days apart, so four
        // entries.
        chain.figures.centsByDay.assign(
            static_cast<std::size_t>(period.first.daysTo(period.last) + 1), 1'234'567);
        for (int i = 0; i < 20; ++i) {
            chain.figures.topProducts.push_back(
                {QStringLiteral("p%1").arg(i), kLongProduct, 1000 - i, 99'999'999});
        }
        return chain;
    }

private:
    std::vector<BranchFigures> _branches;
    bool _signedIn = false;
};

// The folder chooser answering with the copy made for the restore.
class ChosenFolder final : public FolderService {
public:
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return folder; }
    QString folder;
};

// The rectangle of `widget` in `window`'s coordinates.
QRect rectIn(const QWidget* widget, const QWidget* window) {
    // `window` must be an ancestor of `widget`, as mapTo() requires.
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// The scroll area whose viewport holds `widget`, if any: what lies in it is brought into
// sight by scrolling.
const QAbstractScrollArea* scrolledBy(const QWidget* widget, const QWidget* window) {
    // Climbs from the parent up to, but not including, the window and stops at the nearest scroll
    // area. The test is for the viewport itself, so a widget placed beside the viewport, such as a
    // scroll bar, does not count as scrolled.
    for (const QWidget* above = widget->parentWidget(); above != nullptr && above != window;
         above = above->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(above->parentWidget());
            area != nullptr && area->viewport() == above) {
            return area;
        }
    }
    return nullptr;
}

QString describe(const QWidget* widget) {
    QString name = widget->metaObject()->className();
    if (const auto* b = qobject_cast<const QAbstractButton*>(widget)) {
        // A button that shows only an icon has no text, so its tooltip names it in the report.
        name += QStringLiteral(" \"%1\"").arg(b->text().isEmpty() ? b->toolTip() : b->text());
    } else if (!widget->objectName().isEmpty()) {
        name += QStringLiteral(" #") + widget->objectName();
    }
    return name;
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

}  // namespace

class FitTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void everyScreenAndDialogFits_data();
    void everyScreenAndDialogFits();

public:
    // What a scene shows: a screen, left on show, and the dialogs it answers with dialog().
    struct Scene {
        // The test row's name, as printed when the row fails.
        const char* name;
        // Run on the test object through a member pointer by everyScreenAndDialogFits().
        void (FitTest::*show)();
        int dialogs;  // how many dialogs the scene measures
    };

private:
    // --- Measuring -----------------------------------------------------------------------
    // Notes what of `window` does not fit the screen.
    void measure(QWidget* window, const QString& what);
    // Measures the next modal dialog once `fill` has filled it (it may press a button that
    // leaves a refusal in it), then closes it with "Cancelar" or as Escape would.
    void dialog(const QString& what, std::function<void(QDialog*)> fill = {});
    // Opens each visible drop-down of `window` and checks its list.
    void measureChoices(QWidget* window, const QString& what);

    // --- Moving about --------------------------------------------------------------------
    // The window started afresh with the seeded user `username` signed in, on the home screen.
    void startAs(const char* username);
    void openCard(const QString& title);
    ui::Screen* shown() const { return _app->visibleScreen(); }
    template <typename T>
    T* shownAs() const {
        return _app->visible<T>();
    }
    ReportsScreen* openReports();
    void choosePeriod(ReportsScreen* reports, int index);
    void showTab(ReportsScreen* reports, int index);
    // A small shop of its own, for the screens of a shop without users or details.
    TestApp& freshApp();

    // --- The shop ------------------------------------------------------------------------
    static void seedBigShop(const QString& directory);
    void addLongNamesAndTills();
    QString userId(const char* username) const;

public:
    // --- The scenes ----------------------------------------------------------------------
    void signIn();
    void firstAdministrator();
    void shopSetUp();
    void homeOfAdministrator();
    void homeOfCashier();
    void usersScreen();
    void newUser();
    void newUserRefused();
    void editUser();
    void resetPassword();
    void serverScreen();
    void serverLinkForm();
    void serverLinkFormRefused();
    void rollPrinter();
    void restoreCopy();
    void productsScreen();
    void newProduct();
    void editLongProduct();
    void removeProduct();
    void pasteNames();
    void expiryDatePicker();
    void stockMovements();
    void addStock();
    void writeOffStock();
    void expensesScreen();
    void newExpense();
    void till();
    void openDrawer();
    void closeDrawer();
    void closingsFromTheTill();
    void reportsToday();
    void reportsPeriods();
    void reportsTabs();
    void saleDetails();
    void voidSale();
    void alerts();
    void shopDetails();
    void otherPeriod();
    void closingsFromReports();
    void serverOutOfReach();
    void chainSignIn();
    void chainFigures();
    void lockScreen();
    void usersLost();

private:
    // The reports of a till of the chain, from its home screen.
    ReportsScreen* openChainReports();

    // Holds the folder that `_folder` answers with, so it has to last for the whole run.
    std::unique_ptr<QTemporaryDir> _copies;
    // The big shop, shared by all the scenes. A scene that changes it must put it back, as
    // closeDrawer() and serverOutOfReach() do.
    std::unique_ptr<TestApp> _app;
    // Set only by the scenes that need an empty shop. While it is set, the closing checks of a row
    // look at its window instead of the big shop's.
    std::unique_ptr<TestApp> _fresh;
    std::unique_ptr<test::FixedClock> _clock;
    std::shared_ptr<test::RecordingPrintService> _printer;
    std::shared_ptr<test::RecordingShareService> _share;
    std::shared_ptr<ChosenFolder> _folder;
    // A member because the reports screen gets only a raw pointer to it: it must outlive
    // openChainReports() and last as long as that screen is shown.
    std::unique_ptr<TwentyBranches> _chain;
    ModuleServices _services;
    // Misfits are gathered rather than failing at the first, so one row reports everything that
    // does not fit.
    QStringList _misfits;
    int _dialogsMeasured = 0;
    QSize _opened;  // the main window's size when started
};

namespace {

using Scene = FitTest::Scene;

// The number is how many dialogs the scene counts, and the row fails if it differs. Voiding a sale
// counts 2, the details and the void dialog. The expiry date counts 1, because the product form
// beneath it is not measured.
constexpr Scene kScenes[] = {
    {"sign-in", &FitTest::signIn, 0},
    {"first administrator", &FitTest::firstAdministrator, 0},
    {"shop set-up", &FitTest::shopSetUp, 0},
    {"home, administrator", &FitTest::homeOfAdministrator, 0},
    {"home, cashier", &FitTest::homeOfCashier, 0},
    {"users", &FitTest::usersScreen, 0},
    {"users: new", &FitTest::newUser, 1},
    {"users: new, refused", &FitTest::newUserRefused, 1},
    {"users: edit", &FitTest::editUser, 1},
    {"users: reset password", &FitTest::resetPassword, 1},
    {"server", &FitTest::serverScreen, 0},
    {"server: link form", &FitTest::serverLinkForm, 1},
    {"server: link form, refused", &FitTest::serverLinkFormRefused, 1},
    {"receipt printer", &FitTest::rollPrinter, 1},
    {"restore a copy", &FitTest::restoreCopy, 1},
    {"products", &FitTest::productsScreen, 0},
    {"products: new", &FitTest::newProduct, 1},
    {"products: edit a long name", &FitTest::editLongProduct, 1},
    {"products: remove", &FitTest::removeProduct, 1},
    {"products: paste names", &FitTest::pasteNames, 1},
    {"products: expiry date", &FitTest::expiryDatePicker, 1},
    {"stock movements", &FitTest::stockMovements, 0},
    {"stock movements: add", &FitTest::addStock, 1},
    {"stock movements: write off", &FitTest::writeOffStock, 1},
    {"expenses", &FitTest::expensesScreen, 0},
    {"expenses: new", &FitTest::newExpense, 1},
    {"till", &FitTest::till, 0},
    {"till: open the drawer", &FitTest::openDrawer, 1},
    {"till: close the drawer", &FitTest::closeDrawer, 1},
    {"till: closings", &FitTest::closingsFromTheTill, 0},
    {"reports: today", &FitTest::reportsToday, 0},
    {"reports: every period", &FitTest::reportsPeriods, 0},
    {"reports: every tab", &FitTest::reportsTabs, 0},
    {"reports: a long sale", &FitTest::saleDetails, 1},
    {"reports: void a sale", &FitTest::voidSale, 2},
    {"reports: alerts", &FitTest::alerts, 1},
    {"reports: shop details", &FitTest::shopDetails, 1},
    {"reports: other period", &FitTest::otherPeriod, 1},
    {"reports: closings", &FitTest::closingsFromReports, 0},
    {"reports: server out of reach", &FitTest::serverOutOfReach, 0},
    {"reports: owner's sign-in", &FitTest::chainSignIn, 1},
    {"reports: twenty branches", &FitTest::chainFigures, 0},
    {"lock", &FitTest::lockScreen, 0},
    {"users lost", &FitTest::usersLost, 0},
};

}  // namespace

// --- The shop ------------------------------------------------------------------------------

void FitTest::seedBigShop(const QString& directory) {
    seed::SeedOptions options;
    options.products = 400;
    // Ten years to the day, today's included.
    options.days = static_cast<int>(kToday.addYears(-10).daysTo(kToday)) + 1;
    // With 3654 days, from 4 July 2015 to 4 July 2025 inclusive, this asks for nearly 11,000
    // sales.
    options.salesPerDay = 3;
    options.lastDay = kToday;
    options.until = QDateTime(kToday, QTime(9, 0));
    seed::seedShop(directory, options);
}

// Gives an empty id when no user has that name.
QString FitTest::userId(const char* username) const {
    for (const Record& user : Auth::listUsers(_app->shop())) {
        if (fieldText(user, userfield::kUsername) == QLatin1String(username)) {
            return fieldText(user, userfield::kId);
        }
    }
    return {};
}

// Needs `_clock` to be in place already, since it moves the clock back to date the drawer
// closings. It runs before any scene, so all of them see these records.
void FitTest::addLongNamesAndTills() {
    Shop& shop = _app->shop();
    const QString admin = userId(seed::kSeedAdmin);
    // Three in stock and twenty days to its expiry, next to a second long-named product with
    // plenty of stock and two years left.
    ProductsRepo::create(shop, kLongProduct, 3, kToday.addDays(20), 1234.5, 12345.5, 10, admin);
    ProductsRepo::create(shop, kLongProduct + QStringLiteral(" II"), 500, kToday.addYears(2), 99.9,
                         0, 0, admin);
    QStringList names;
    for (int i = 0; i < 30; ++i) {
        names << kLongPerson + QStringLiteral(" %1").arg(i);
    }
    QString longNamed;  // the last of them, who sells and closes drawers below
    for (int i = 0; i < names.size(); ++i) {
        // Every third user is a cashier. The last index is 29, which leaves 2 when divided by 3,
        // so the user kept in `longNamed` is a pharmacist.
        longNamed = Auth::createUser(shop, names[i], QStringLiteral("senha-forte"),
                                     i % 3 == 0 ? QStringLiteral("caixa") : "farmaceutico",
                                     QStringLiteral("pessoa%1").arg(i));
    }
    ExpensesRepo::create(shop,
                         QStringLiteral("Reparação do ar condicionado da sala de espera e "
                                        "do armazém dos medicamentos refrigerados"),
                         admin, 987654.32);
    // Today's sales of twenty tills, and one of forty long lines.
    const auto addSale = [&](const QString& till, int number, int lines, const QString& pay) {
        // The record is built by hand and written straight to the box, because the till, the
        // receipt number and the time have to be chosen here.
        store::ValueList items;
        for (int line = 0; line < lines; ++line) {
            store::Record item;
            item.set("name", (kLongProduct + QStringLiteral(" %1").arg(line)).toStdString());
            item.set("qty", 12);
            item.set("price", 1234.5);
            // 12 x 1234.5; the total below is this amount times the number of lines, so forty
            // lines come to 592560.
            item.set("lineTotal", 14814.0);
            items.push_back(Value(item));
        }
        store::Record sale;
        // Till and number together make the key, as in "s_fit_A100000", so no two of these sales
        // overwrite each other.
        const std::string id = "s_fit_" + till.toStdString() + std::to_string(number);
        sale.set("id", id);
        sale.set(kTillField, till.toStdString());
        sale.set("receiptNo", number);
        sale.set("items", items);
        sale.set("total", 14814.0 * lines);
        sale.set("paymentMethod", pay.toStdString());
        sale.set("userId", longNamed.toStdString());
        // The last digit of the number picks the minute: 100007 falls at 9:17 and 199999 at 9:19.
        sale.set("date",
                 Utils::timestamp(QDateTime(kToday, QTime(9, 10 + number % 10))).toStdString());
        shop.box(boxes::kSales)->write(id, Value(sale));
    };
    const char* pays[] = {"dinheiro", "cartao", "mpesa", "emola"};
    for (int till = 0; till < 20; ++till) {
        // The four payment methods take turns, so each gets five of the twenty sales.
        addSale(tillCode(till), 100'000 + till, 2, QString::fromLatin1(pays[till % 4]));
    }
    // The sale that saleDetails() and voidSale() search for as "A-199999"; changing the till or
    // number here means changing it there too.
    addSale(QStringLiteral("A"), 199'999, 40, QStringLiteral("emola"));
    // Closings of a cashier's and of the long-named user's drawers.
    for (const QString& cashier : {longNamed, userId(seed::kSeedCashiers[0])}) {
        for (int i = 0; i < 40; ++i) {
            // One a day, before this morning.
            _clock->now = kNow.addDays(i - 40);
            const Record opening = CashSessions::open(shop, cashier, QStringLiteral("1500,00"));
            // Closed with 0,50 less than the opening amount, and before the loop opens another
            // drawer for the same user.
            CashSessions::close(shop, opening, QStringLiteral("1499,50"));
        }
    }
    // The loop left the clock at yesterday.
    _clock->now = kNow;
}

void FitTest::initTestCase() {
    QVERIFY2(QGuiApplication::primaryScreen()->geometry().size() == kScreenSize,
             "the offscreen platform was not given a 1024x768 screen");
    _copies = std::make_unique<QTemporaryDir>();
    QVERIFY(_copies->isValid());
    // The seeding function is handed to the application, which fills its directory with it.
    _app = std::make_unique<TestApp>(&FitTest::seedBigShop);
    _clock = std::make_unique<test::FixedClock>();
    _clock->now = kNow;
    addLongNamesAndTills();
    // Ten years of sales, every day's.
    const std::vector<Record> sales = SalesRepo::list(_app->shop());
    // The bound is 7306, well below the three sales a day asked for, so days with fewer sales do
    // not fail the run.
    QVERIFY(sales.size() > 3653 * 2);
    QDateTime oldest = kNow;
    for (const Record& sale : sales) {
        // Looks through every sale for the earliest, to prove that the seeding reached back to its
        // first day; the count alone would not show that.
        oldest = std::min(oldest, Utils::parseTimestamp(fieldText(sale, "date")));
    }
    QCOMPARE(oldest.date(), kToday.addYears(-10));
    _printer = std::make_shared<test::RecordingPrintService>();
    // The long printer name is among the installed ones, for the receipt printer's dialog.
    _printer->installed = {kLongPrinter, QStringLiteral("PDF")};
    _share = std::make_shared<test::RecordingShareService>();
    _folder = std::make_shared<ChosenFolder>();
    // Made after the long names and before any scene, so the restore dialog is always given the
    // same copy of the finished shop.
    copyToFolder(_app->shop(), _copies->path());
    const QStringList copies = QDir(_copies->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // There must be exactly one folder, as the next line takes the first without knowing its name.
    QCOMPARE(copies.size(), 1);
    _folder->folder = QDir(_copies->path()).filePath(copies.first());
    _services.print = _printer;
    _services.share = _share;
    _services.folders = _folder;
}

// Runs after every row, also one that failed halfway. It undoes what a scene may have left behind:
// an open dialog, the window, the empty shop and a clock moved on.
void FitTest::cleanup() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    }
    _app->closeWindow();
    // Without this the next row would measure the empty shop's window instead of its own.
    _fresh.reset();
    _clock->now = kNow;
}

// --- Measuring -----------------------------------------------------------------------------

void FitTest::measure(QWidget* window, const QString& what) {
    // Lets pending show and layout events run, as sizes read before them could be those of an
    // unfinished layout.
    QCoreApplication::processEvents();
    const QRect screen = window->screen()->geometry();
    // Uses the frame, so a title bar that hangs over the edge counts as well.
    if (!screen.contains(window->frameGeometry())) {
        _misfits << QStringLiteral("%1: the window (%2) is not inside the %3x%4 screen")
                        .arg(what, rectText(window->frameGeometry()))
                        .arg(screen.width())
                        .arg(screen.height());
    }
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // A child dialog's buttons are found here too but belong to a window of their own, which
        // is measured separately.
        if (!b->isVisible() || b->window() != window) {
            continue;
        }
        const QAbstractScrollArea* area = scrolledBy(b, window);
        // A button in a list comes into sight by scrolling: the list itself must lie inside.
        const QWidget* held = area != nullptr ? static_cast<const QWidget*>(area) : b;
        // Begins as the whole window and is narrowed by every ancestor, because a parent clips its
        // children. With a panel from x 100 to 399, a button 80 wide at x 350 ends at 429 and is
        // reported, even if the window is 800 wide.
        QRect inside = window->rect();
        for (const QWidget* above = held->parentWidget(); above != nullptr && above != window;
             above = above->parentWidget()) {
            inside &= rectIn(above, window);
        }
        const QRect place = rectIn(held, window);
        if (!inside.contains(place)) {
            _misfits << QStringLiteral("%1: %2 (%3) is cut or outside its window (%4)")
                            .arg(what, describe(held), rectText(place), rectText(inside));
        }
        // Checked against the screen separately from the window: a button can lie wholly inside a
        // window that itself hangs over the screen's edge.
        const QRect global(held->mapToGlobal(QPoint(0, 0)), held->size());
        if (!screen.contains(global)) {
            _misfits << QStringLiteral("%1: %2 (%3) is off the screen")
                            .arg(what, describe(held), rectText(global));
        }
    }
    measureChoices(window, what);
}

void FitTest::measureChoices(QWidget* window, const QString& what) {
    for (QComboBox* choice : window->findChildren<QComboBox*>()) {
        // An empty drop-down has no entries to measure, and a hidden one can't be opened by the
        // user.
        if (!choice->isVisible() || choice->count() == 0) {
            continue;
        }
        choice->showPopup();
        QAbstractItemView* list = choice->view();
        // The list may appear only after some events have run. If it does not, that is noted and
        // the next drop-down is tried.
        if (!QTest::qWaitFor([list] { return list->window()->isVisible(); })) {
            _misfits << what + QStringLiteral(": a drop-down did not open");
            continue;
        }
        QCoreApplication::processEvents();
        // The width that the entries ask for, compared with the viewport because scroll bars take
        // their space outside it. Entries asking for 300 in a viewport of 240 are reported.
        const int widest = list->sizeHintForColumn(0);
        const int shownWidth = list->viewport()->width();
        if (shownWidth < widest) {
            _misfits << QStringLiteral(
                            "%1: the list of the drop-down showing \"%2\" is %3 wide "
                            "for entries %4 wide")
                            .arg(what, choice->currentText())
                            .arg(shownWidth)
                            .arg(widest);
        }
        // A list of no more entries than it shows at once shows every one from top to bottom,
        // without scrolling (their width is checked above: a list view makes its rows as
        // wide as its widest row or itself).
        if (choice->count() <= choice->maxVisibleItems()) {
            for (int row = 0; row < choice->count(); ++row) {
                // Uses the drop-down's own column and root, since it need not show the first
                // column of a top-level model.
                const QRect entry = list->visualRect(
                    choice->model()->index(row, choice->modelColumn(), choice->rootModelIndex()));
                // bottom() is the last row of pixels inside the entry: in a viewport 100 high an
                // entry may end at 99, while 100 is already cut.
                if (entry.top() < 0 || entry.bottom() >= list->viewport()->height()) {
                    _misfits << QStringLiteral(
                                    "%1: the entry \"%2\" (%3) is cut in a list of "
                                    "%4x%5")
                                    .arg(what, choice->itemText(row), rectText(entry))
                                    .arg(list->viewport()->width())
                                    .arg(list->viewport()->height());
                }
            }
        }
        const QRect popup = list->window()->frameGeometry();
        if (!window->screen()->geometry().contains(popup)) {
            _misfits << QStringLiteral(
                            "%1: the list of the drop-down showing \"%2\" (%3) is "
                            "off the screen")
                            .arg(what, choice->currentText(), rectText(popup));
        }
        // Closed, and waited for, so that this list does not still cover the window when the next
        // drop-down is opened.
        choice->hidePopup();
        (void)QTest::qWaitFor([list] { return !list->window()->isVisible(); });
    }
}

void FitTest::dialog(const QString& what, std::function<void(QDialog*)> fill) {
    // Only registers the work, so it must be called before the click that opens the dialog. `what`
    // and `fill` are captured by value because the callback runs after this method has returned.
    test::whenDialogOpens([this, what, fill = std::move(fill)](QDialog* shown) {
        if (!QTest::qWaitForWindowExposed(shown)) {
            _misfits << what + QStringLiteral(": the dialog was not shown");
        }
        // Comes before measuring, since a refusal shown in the form takes up room and can push the
        // buttons down.
        if (fill) {
            fill(shown);
        }
        // The count is what the row waits for and then compares with the table.
        ++_dialogsMeasured;
        measure(shown, what);
        // Dismisses the dialog without confirming it, so that the shared shop is left for the next
        // scene.
        shown->reject();
    });
}

// --- Moving about --------------------------------------------------------------------------

void FitTest::startAs(const char* username) {
    // Remembered before the start, so the window opens on the home screen without a sign-in.
    _app->remember(userId(username));
    ui::MainWindow& window = _app->start(_services);
    // The size to which the window is held at the end of the row.
    _opened = window.size();
    // A failure returns from this method only and the calling scene goes on;
    // everyScreenAndDialogFits() looks for it afterwards.
    QVERIFY(shownAs<PharmaHome>() != nullptr);
}

void FitTest::openCard(const QString& title) {
    for (ModuleCard* card : shown()->findChildren<ModuleCard*>()) {
        if (card->title() == title) {
            QTest::mouseClick(card, Qt::LeftButton);
            // Stops at the first match: the click opens another screen, and the list of cards need
            // not be valid after it.
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no card ") + title));
}

// Signs in as the administrator, opens the card and waits up to a minute for the ten years of
// sales to load. Gives null when the screen did not open or is still loading, so callers check the
// result before use.
ReportsScreen* FitTest::openReports() {
    startAs(seed::kSeedAdmin);
    openCard(QStringLiteral("Relatórios"));
    auto* reports = shownAs<ReportsScreen>();
    if (reports != nullptr &&
        !QTest::qWaitFor([reports] { return !reports->isLoading(); }, 60'000)) {
        return nullptr;
    }
    return reports;
}

void FitTest::choosePeriod(ReportsScreen* reports, int index) {
    QComboBox* choice = reports->periodChoice();
    choice->setCurrentIndex(index);
    // Changing the index from code does not emit activated(), which Qt keeps for choices made by
    // the user, so it is emitted here by hand.
    emit choice->activated(index);
    QCoreApplication::processEvents();
}

void FitTest::showTab(ReportsScreen* reports, int index) {
    QTabBar* tabs = reports->tabBar();
    // A real click in the middle of the tab, so the tab has to be reachable with the mouse.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    QCoreApplication::processEvents();
}

// Replaces any earlier empty shop; cleanup() destroys it after the row. The reference is good only
// until then.
TestApp& FitTest::freshApp() {
    _fresh = std::make_unique<TestApp>();
    return *_fresh;
}

// --- The scenes ----------------------------------------------------------------------------

void FitTest::signIn() {
    // Signing out first makes the start show the sign-in. Later scenes are not affected, as
    // startAs() remembers its user anew.
    Auth::logout(_app->shop());
    _opened = _app->start(_services).size();
    measure(&_app->window(), QStringLiteral("sign-in"));
}

void FitTest::firstAdministrator() {
    TestApp& fresh = freshApp();
    // No user is added, so the program asks for its first administrator.
    _opened = fresh.start(_services).size();
    measure(&fresh.window(), QStringLiteral("first administrator"));
}

void FitTest::shopSetUp() {
    TestApp& fresh = freshApp();
    fresh.remember(fresh.addUser(kLongPerson, "ana", "senha-forte", "admin"));
    // Written before the start, with an administrator already remembered, so the window opens on
    // the set-up of the shop's details.
    fresh.shop().box(settings::kBox)->write(settings::kShopSetupPending, Value(true));
    _opened = fresh.start(_services).size();
    measure(&fresh.window(), QStringLiteral("shop set-up"));
}

void FitTest::homeOfAdministrator() {
    startAs(seed::kSeedAdmin);
    measure(&_app->window(), QStringLiteral("home"));
}

void FitTest::homeOfCashier() {
    startAs(seed::kSeedCashiers[0]);
    measure(&_app->window(), QStringLiteral("home"));
}

void FitTest::usersScreen() {
    startAs(seed::kSeedAdmin);
    click(button(shown(), QStringLiteral("Utilizadores")));
    measure(&_app->window(), QStringLiteral("users"));
}

void FitTest::newUser() {
    // Reuses the users scene to reach the screen. The dialog's answer is registered first and the
    // click follows; the other scenes with dialogs keep the same order.
    usersScreen();
    dialog(QStringLiteral("new user"));
    click(button(shown(), QStringLiteral("Adicionar")));
}

void FitTest::newUserRefused() {
    usersScreen();
    dialog(QStringLiteral("new user, refused"), [](QDialog* form) {
        // Confirming the untouched form must be refused, which leaves it open with the message for
        // measuring.
        click(qobject_cast<ui::FormDialog*>(form)->confirmButton());
        QVERIFY(!qobject_cast<ui::FormDialog*>(form)->refusal().isEmpty());
    });
    click(button(shown(), QStringLiteral("Adicionar")));
}

void FitTest::editUser() {
    usersScreen();
    dialog(QStringLiteral("edit user"));
    click(button(shown(), QStringLiteral("Editar")));
}

void FitTest::resetPassword() {
    usersScreen();
    dialog(QStringLiteral("reset password"));
    click(button(shown(), QStringLiteral("Resetar senha")));
}

void FitTest::serverScreen() {
    startAs(seed::kSeedAdmin);
    click(button(shown(), QStringLiteral("Servidor")));
    measure(&_app->window(), QStringLiteral("server"));
}

void FitTest::serverLinkForm() {
    serverScreen();
    dialog(QStringLiteral("link form"));
    click(button(shown(), QStringLiteral("Ligar")));
}

void FitTest::serverLinkFormRefused() {
    serverScreen();
    dialog(QStringLiteral("link form, refused"), [](QDialog* form) {
        // The longest of the form's refusals.
        test::typeInto(form, QStringLiteral("Servidor"), QStringLiteral("servidor.farmacia.co.mz"));
        test::typeInto(form, QStringLiteral("Base de dados"), QStringLiteral("velastra"));
        test::typeInto(form, QStringLiteral("Conta do servidor"), QStringLiteral("velastra_a"));
        test::typeInto(form, QStringLiteral("Código da caixa"), QStringLiteral("A"));
        // The text after the colon is not a port number. The other fields are filled in
        // acceptably, so that this refusal is the one shown.
        test::typeInto(form, QStringLiteral("Servidor de reserva (opcional)"),
                       QStringLiteral("reserva:porta"));
        click(qobject_cast<ui::FormDialog*>(form)->confirmButton());
        // The exact text is checked, so the row can't pass while measuring a shorter message.
        QCOMPARE(qobject_cast<ui::FormDialog*>(form)->refusal(),
                 QStringLiteral("Servidor de reserva inválido: use endereço ou endereço:porta."));
    });
    click(button(shown(), QStringLiteral("Ligar")));
}

void FitTest::rollPrinter() {
    startAs(seed::kSeedAdmin);
    dialog(QStringLiteral("receipt printer"));
    click(button(shown(), QStringLiteral("Impressora de recibos")));
}

void FitTest::restoreCopy() {
    startAs(seed::kSeedAdmin);
    dialog(QStringLiteral("restore"));
    // The chooser answers at once with the copy made in initTestCase(). The dialog is then
    // dismissed, so nothing is restored over the shared shop.
    click(button(shown(), QStringLiteral("Restaurar cópia")));
}

void FitTest::productsScreen() {
    startAs(seed::kSeedAdmin);
    openCard(QStringLiteral("Produtos & Stock"));
    QVERIFY(shownAs<ProductsScreen>() != nullptr);
    measure(&_app->window(), QStringLiteral("products"));
}

void FitTest::newProduct() {
    productsScreen();
    dialog(QStringLiteral("new product"));
    test::chooseFromMenu(shownAs<ProductsScreen>()->addMenuButton(),
                         QStringLiteral("Adicionar Produto"));
}

void FitTest::editLongProduct() {
    productsScreen();
    auto* products = shownAs<ProductsScreen>();
    // Narrows the list to the long names, so that its first row is one of them.
    QTest::keyClicks(test::field(products, QStringLiteral("Pesquisar por nome")),
                     QStringLiteral("Amoxicilina + "));
    QListView* list = products->list();
    // The list lays its rows out after the search, and visualRect() below is of use only once that
    // is done.
    QVERIFY(QTest::qWaitFor([list] { return test::rowsLaidOut(list); }));
    QVERIFY(list->model()->rowCount() > 0);
    dialog(QStringLiteral("edit product"));
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The row's buttons belong to the delegate and are not widgets, so the click goes to the
    // viewport at the place the delegate gives for the button.
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {},
        ProductRowDelegate::buttonRect(row, ProductRowDelegate::Button::Edit).center());
}

void FitTest::removeProduct() {
    productsScreen();
    auto* products = shownAs<ProductsScreen>();
    QTest::keyClicks(test::field(products, QStringLiteral("Pesquisar por nome")),
                     QStringLiteral("Amoxicilina + "));
    QListView* list = products->list();
    QVERIFY(QTest::qWaitFor([list] { return test::rowsLaidOut(list); }));
    // The dialog is dismissed, so the long-named product stays in the shop.
    dialog(QStringLiteral("remove product"));
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {},
        ProductRowDelegate::buttonRect(row, ProductRowDelegate::Button::Remove).center());
}

void FitTest::pasteNames() {
    productsScreen();
    dialog(QStringLiteral("paste names"));
    test::chooseFromMenu(shownAs<ProductsScreen>()->addMenuButton(),
                         QStringLiteral("Importar de Texto"));
}

void FitTest::expiryDatePicker() {
    productsScreen();
    // The picker opens over the product form; the form is closed after it.
    test::whenDialogOpens([this](QDialog* form) {
        // Registered from inside the form's own callback, so it applies to the next dialog, the
        // picker, and not to the form.
        dialog(QStringLiteral("expiry date"));
        QAbstractButton* date = nullptr;
        for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
            // Found by its accessible name, without relying on the text that the button shows.
            if (b->accessibleName() == QStringLiteral("Data de Validade")) {
                date = b;
            }
        }
        QVERIFY(date != nullptr);
        click(date);
        form->reject();
    });
    test::chooseFromMenu(shownAs<ProductsScreen>()->addMenuButton(),
                         QStringLiteral("Adicionar Produto"));
}

void FitTest::stockMovements() {
    startAs(seed::kSeedAdmin);
    openCard(QStringLiteral("Movimentos de Stock"));
    measure(&_app->window(), QStringLiteral("stock movements"));
}

void FitTest::addStock() {
    stockMovements();
    dialog(QStringLiteral("add stock"));
    click(button(shown(), QStringLiteral("Adicionar Stock")));
}

void FitTest::writeOffStock() {
    stockMovements();
    dialog(QStringLiteral("write off"));
    click(button(shown(), QStringLiteral("Abater Stock")));
}

void FitTest::expensesScreen() {
    startAs(seed::kSeedAdmin);
    openCard(QStringLiteral("Despesas"));
    measure(&_app->window(), QStringLiteral("expenses"));
}

void FitTest::newExpense() {
    expensesScreen();
    dialog(QStringLiteral("new expense"));
    click(button(shown(), QStringLiteral("Nova Despesa")));
}

void FitTest::till() {
    startAs(seed::kSeedCashiers[0]);
    openCard(QStringLiteral("Caixa (POS)"));
    QVERIFY(shownAs<POSScreen>() != nullptr);
    measure(&_app->window(), QStringLiteral("till"));
}

void FitTest::openDrawer() {
    till();
    dialog(QStringLiteral("open the drawer"));
    click(button(shown(), QStringLiteral("Abrir caixa")));
}

void FitTest::closeDrawer() {
    // A minute after kNow, so the drawer opens later than everything written beforehand. cleanup()
    // sets the clock back.
    _clock->now = kNow.addSecs(60);
    // Opened directly in the shop, so the till is found with an open drawer and offers to close
    // it.
    const Record opening =
        CashSessions::open(_app->shop(), userId(seed::kSeedCashiers[0]), QStringLiteral("1500,00"));
    till();
    dialog(QStringLiteral("close the drawer"));
    click(button(shown(), QStringLiteral("Fechar caixa")));
    // The dialog was dismissed without closing the drawer. Closing it here keeps it from staying
    // open in later scenes of the same cashier.
    CashSessions::close(_app->shop(), opening, QStringLiteral("1500,00"));
}

void FitTest::closingsFromTheTill() {
    startAs(seed::kSeedAdmin);
    openCard(QStringLiteral("Caixa (POS)"));
    click(button(shown(), QStringLiteral("Fechos de caixa")));
    QVERIFY(shownAs<ClosingsScreen>() != nullptr);
    measure(&_app->window(), QStringLiteral("closings"));
}

void FitTest::reportsToday() {
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    // Twenty tills and the two other entries make the 22 checked below.
    QVERIFY(reports->tillChoice()->isVisible());
    // Every till, the sales made before the shop's tills had codes, and all of them.
    QCOMPARE(reports->tillChoice()->count(), 22);
    measure(&_app->window(), QStringLiteral("reports"));
}

// Leaves out index 0, which reportsToday() measures, and the last entry, which opens a dialog and
// is covered by otherPeriod(). With five entries it would take 1, 2 and 3.
void FitTest::reportsPeriods() {
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    // Every period but "Outro período", which asks for its days.
    for (int index = 1; index + 1 < reports->periodChoice()->count(); ++index) {
        choosePeriod(reports, index);
        measure(&_app->window(), reports->periodChoice()->itemText(index));
    }
}

void FitTest::reportsTabs() {
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    choosePeriod(reports, 3);  // "Este mês": four tabs
    for (int index = 0; index < reports->tabBar()->count(); ++index) {
        showTab(reports, index);
        measure(&_app->window(), reports->tabBar()->tabText(index));
    }
}

void FitTest::saleDetails() {
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    // The receipt is searched for by till code and number, which leaves addSale()'s forty-line
    // sale as the one to open.
    QTest::keyClicks(reports->salesList()->findChild<QLineEdit*>(QStringLiteral("receiptSearch")),
                     QStringLiteral("A-199999"));
    dialog(QStringLiteral("sale of forty lines"), [](QDialog* details) {
        // Makes sure that the button to void is among those measured next.
        QVERIFY(button(details, QStringLiteral("Anular Venda")) != nullptr);
    });
    click(button(reports->tabContent(), QStringLiteral("Ver detalhes")));
}

void FitTest::voidSale() {
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    QTest::keyClicks(reports->salesList()->findChild<QLineEdit*>(QStringLiteral("receiptSearch")),
                     QStringLiteral("A-199999"));
    test::whenDialogOpens([this](QDialog* details) {
        // This dialog is handled without dialog(), because another must open from it. It therefore
        // counts itself and is measured before the void dialog covers it.
        ++_dialogsMeasured;
        measure(details, QStringLiteral("sale details"));
        // Registered just before the click below. Dismissing the void dialog leaves the sale in
        // place.
        dialog(QStringLiteral("void"));
        click(button(details, QStringLiteral("Anular Venda")));
    });
    click(button(reports->tabContent(), QStringLiteral("Ver detalhes")));
}

void FitTest::alerts() {
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    dialog(QStringLiteral("alerts"));
    click(button(reports, QStringLiteral("Alertas")));
}

void FitTest::shopDetails() {
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    dialog(QStringLiteral("shop details"), [](QDialog* form) {
        // A value that the form must refuse, so that it is measured with its refusal showing.
        test::typeInto(form, QStringLiteral("NUIT (opcional)"), QStringLiteral("12"));
        click(qobject_cast<ui::FormDialog*>(form)->confirmButton());
        QVERIFY(!qobject_cast<ui::FormDialog*>(form)->refusal().isEmpty());
    });
    click(button(reports, QStringLiteral("Loja")));
}

void FitTest::otherPeriod() {
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    dialog(QStringLiteral("other period"));
    // The last entry is the one that asks for its days. The signal alone is enough, without
    // changing the index first.
    emit reports->periodChoice()->activated(reports->periodChoice()->count() - 1);
}

void FitTest::closingsFromReports() {
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    click(button(reports, QStringLiteral("Fechos de caixa")));
    QVERIFY(shownAs<ClosingsScreen>() != nullptr);
    measure(&_app->window(), QStringLiteral("closings"));
}

void FitTest::serverOutOfReach() {
    // Linked to a server that refuses every connection: nothing listens on port 1 here.
    sync::ServerLink link;
    link.host = QStringLiteral("127.0.0.1");
    link.port = 1;
    link.database = QStringLiteral("velastra");
    link.user = QStringLiteral("caixa_a");
    link.tillCode = QStringLiteral("A");
    link.token = QStringLiteral("token");
    link.shopId = QStringLiteral("shop");
    sync::writeServerLink(_app->shop(), link);
    // Three days before kNow is 1 July at 9:30, the moment the notice is expected to name.
    sync::noteLastContact(_app->shop(), kNow.addDays(-3));
    auto& controller = _app->shop().part<sync::SyncController>();
    // The link was written to the shop behind the controller's back, so the controller is told to
    // take it up.
    controller.relink();
    // A guard rather than plain calls at the end, because a failed QVERIFY returns early and the
    // shared shop must not stay linked for the scenes that follow.
    const auto unlink = qScopeGuard([&] {
        sync::unlinkTill(_app->shop());
        controller.relink();
    });
    ReportsScreen* reports = openReports();
    QVERIFY(reports != nullptr);
    QVERIFY(reports->reachNotice()->isVisible());
    QVERIFY(reports->reachNotice()->text().startsWith(
        QStringLiteral("Sem ligação ao servidor desde 01/07/2025 09:30")));
    measure(&_app->window(), QStringLiteral("reports out of reach"));
    // The notice is measured together with a second period too.
    choosePeriod(reports, 3);
    measure(&_app->window(), QStringLiteral("reports out of reach, this month"));
}

ReportsScreen* FitTest::openChainReports() {
    startAs(seed::kSeedAdmin);
    _chain = std::make_unique<TwentyBranches>();
    // The screen is pushed by hand with the invented chain as its source, since the seeded shop
    // belongs to no chain.
    _app->window().stack()->push(
        std::make_unique<ReportsScreen>(_app->shop(), _printer, _share, _chain.get()));
    auto* reports = shownAs<ReportsScreen>();
    // Null on failure, as in openReports().
    if (reports == nullptr ||
        !QTest::qWaitFor([reports] { return !reports->isLoading(); }, 60'000)) {
        return nullptr;
    }
    return reports;
}

void FitTest::chainSignIn() {
    ReportsScreen* reports = openChainReports();
    QVERIFY(reports != nullptr);
    measure(&_app->window(), QStringLiteral("reports of a chain"));
    dialog(QStringLiteral("owner's sign-in"));
    // Index 1 is chosen while still signed out, which brings up the sign-in. dialog() dismisses
    // it, so the scene ends without the chain's figures.
    emit reports->branchChoice()->activated(1);
}

void FitTest::chainFigures() {
    ReportsScreen* reports = openChainReports();
    QVERIFY(reports != nullptr);
    QComboBox* branches = reports->branchChoice();
    // Answers the sign-in instead of measuring it, so it is not counted and the table gives this
    // scene 0 dialogs. chainSignIn() measures that form.
    test::whenDialogOpens([](QDialog* form) {
        test::typeInto(form, QStringLiteral("Conta"), QStringLiteral("dono"));
        click(qobject_cast<ui::FormDialog*>(form)->confirmButton());
    });
    branches->setCurrentIndex(1);
    emit branches->activated(1);
    // Present already here, so the sign-in was answered while the signal was being handled.
    QVERIFY(reports->chainFigures().has_value());
    // The twenty branches and two further entries.
    QCOMPARE(branches->count(), 22);
    measure(&_app->window(), QStringLiteral("all branches"));
    choosePeriod(reports, 3);
    measure(&_app->window(), QStringLiteral("all branches this month"));
}

void FitTest::lockScreen() {
    // Set before the window starts. The clock is later moved on by an hour, far beyond these five
    // minutes.
    writeLockMinutes(_app->shop(), 5);
    startAs(seed::kSeedCashiers[0]);
    openCard(QStringLiteral("Caixa (POS)"));
    auto* lock = _app->window().findChild<ScreenLock*>();
    QVERIFY(lock != nullptr);
    _clock->now = kNow.addSecs(3600);
    // The check is called by hand, so the test need not wait for real time to pass.
    lock->watch().check();
    QVERIFY(lock->lockScreen() != nullptr);
    measure(&_app->window(), QStringLiteral("lock"));
    // Keeps the five minutes out of the shared shop, where they would apply to later scenes.
    writeLockMinutes(_app->shop(), 0);
}

void FitTest::usersLost() {
    startAs(seed::kSeedAdmin);
    // The screen is put up directly, without damaging the shared users box. A long product name at
    // the end of the copy's path makes the text as long as it may get.
    _app->window().stack()->replaceAll(std::make_unique<UsersLostScreen>(
        _app->shop(), QDir(_app->directory()).filePath(QStringLiteral("users.box")),
        _folder->folder + QStringLiteral("/") + kLongProduct, _services));
    measure(&_app->window(), QStringLiteral("users lost"));
}

// --- The table -----------------------------------------------------------------------------

void FitTest::everyScreenAndDialogFits_data() {
    QTest::addColumn<int>("scene");
    // Each row carries only an index into kScenes, and the scene's name becomes the row's name.
    for (int i = 0; i < static_cast<int>(std::size(kScenes)); ++i) {
        QTest::newRow(kScenes[i].name) << i;
    }
}

// Runs one scene, waits for its dialogs to be counted and closed, then measures the window left on
// show and compares its size with that at the start. Most scenes also measure along the way, so a
// misfit can be listed twice under different headings.
void FitTest::everyScreenAndDialogFits() {
    QFETCH(int, scene);
    const Scene& shownScene = kScenes[scene];
    _misfits.clear();
    _dialogsMeasured = 0;
    (this->*shownScene.show)();
    // Failed checks inside a scene return only from the scene. Without this test the row would go
    // on to wait ten seconds for dialogs that may never open.
    if (QTest::currentTestFailed()) {
        return;
    }
    // The dialogs open from clicks handled by now; wait for them to be answered.
    QVERIFY(QTest::qWaitFor([&] { return _dialogsMeasured >= shownScene.dialogs; }, 10'000));
    // The last dialog is counted before it closes, so its end is waited for separately.
    QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    // The wait above ends at the expected number or more; this also catches a dialog too many.
    QCOMPARE(_dialogsMeasured, shownScene.dialogs);
    ui::MainWindow& window = _fresh ? _fresh->window() : _app->window();
    measure(&window, QStringLiteral("the window"));
    // A layout that needs more room makes the window grow, which can still fit the screen and so
    // escape the other checks.
    if (window.width() > _opened.width() || window.height() > _opened.height()) {
        _misfits << QStringLiteral("the window grew from %1x%2 to %3x%4")
                        .arg(_opened.width())
                        .arg(_opened.height())
                        .arg(window.width())
                        .arg(window.height());
    }
    // Fails once with the whole list, one misfit to a line.
    QVERIFY2(_misfits.isEmpty(), qPrintable(_misfits.join(QLatin1Char('\n'))));
}

QTEST_MAIN(FitTest)
#include "fit_test.moc"
