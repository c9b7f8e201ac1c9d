/*
 * Drives the whole program window through the lock of an unused till and checks both what is on
 * show and what is stored in the shop's settings. A test fills the store, starts the program, lets
 * idle time pass by moving the shared `_now` on, and then looks for the lock or sign-in screen.
 * The idle check is called directly, so minutes or hours of disuse take no real waiting. The clock
 * must be replaced before the program is built and given back after it is gone, and the start-up
 * cases must write their settings before the program starts.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "accounts/auth.h"
#include "accounts/lock_settings.h"
#include "accounts/ui/login_screen.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "products/products_repo.h"
#include "reports/ui/reports_screen.h"
#include "shell/activity_watch.h"
#include "shell/lock_screen.h"
#include "shell/module_card.h"
#include "shell/pharma_home.h"
#include "shell/screen_lock.h"
#include "store/box_store.h"
#include "store/settings_keys.h"
#include "support/test_app.h"
#include "till/ui/cart_line_row.h"
#include "till/ui/pos_screen.h"
#include "ui/form_dialog.h"
#include "ui/main_window.h"
#include "ui/message_bar.h"
#include "ui/screen_stack.h"
#include "ui/text_field.h"
#include "ui/title_bar.h"

using namespace velastra;
using velastra::test::TestApp;

// The lock of a till left unused: at start-up, after the lock time in the window, and the
// administrators' setting of that time. The clock is the test's own, moved by hand.
class LockTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these two around each data row too, so a row starts with a new program and the
    // clock back at 09:00.
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in `_data` with the test of the same name, so the two must be
    // renamed together.
    void startUpAfterTheLockTime_data();
    void startUpAfterTheLockTime();
    void lockAndUnlockKeepTheTillsCart();
    void theCheckLocksOnlyPastTheLockTime_data();
    void theCheckLocksOnlyPastTheLockTime();
    void switchingUserLandsOnTheSignIn();
    void modalDialogsDoNotStayOverTheLock();
    void onlyAdministratorsSetTheLockTime_data();
    void onlyAdministratorsSetTheLockTime();

private:
    void startSignedIn(const QString& role);
    void openModule(const QString& title);
    ScreenLock* screenLock() const { return _app->window().findChild<ScreenLock*>(); }
    // Moves the clock on and runs the check that the lock's timer runs.
    void leaveFor(qint64 seconds);
    // Null while the till is unlocked; the tests take this as the measure of being locked and ask
    // again after a step that may change it.
    LockScreen* lockScreen() const { return screenLock()->lockScreen(); }
    // The quantities of the till's cart lines, in order.
    QStringList cartQuantities() const;
    void scan(QWidget* target, const QString& code);
    // Whether the message is on show in the message bar or waiting its turn there.
    bool shown(const QString& message) const;

    std::unique_ptr<TestApp> _app;
    QDateTime _now;
    QString _userId;
};

void LockTest::init() {
    // The cart test's product is given the expiry date 31 January 2027, which this day precedes;
    // move the two together.
    _now = QDateTime(QDate(2026, 12, 16), QTime(9, 0));
    // The lambda reads `_now` at each call, so assigning `_now` moves the program's clock at once.
    clock::setSource([this] { return _now; });
    _app = std::make_unique<TestApp>();
}

void LockTest::cleanup() {
    // The program goes while its clock still answers; the lambda, which holds a pointer to this
    // fixture, is dropped after it.
    _app.reset();
    clock::setSource({});
}

void LockTest::startSignedIn(const QString& role) {
    _userId = _app->addUser("Ana Tembe", "ana", "senha-forte", role);
    _app->remember(_userId);
    _app->start();
    QVERIFY(_app->visible<PharmaHome>() != nullptr);
}

void LockTest::openModule(const QString& title) {
    for (ModuleCard* card : _app->window().findChildren<ModuleCard*>()) {
        // The search covers the whole window and also returns hidden cards, so the title alone is
        // not enough.
        if (card->title() == title && card->isVisible()) {
            QTest::mouseClick(card, Qt::LeftButton);
            return;
        }
    }
    // Ends this helper only: the calling test is marked as failed but runs on to its next check.
    QFAIL("no such card");
}

void LockTest::leaveFor(qint64 seconds) {
    _now = _now.addSecs(seconds);
    // The check runs within this call, so callers can look for the lock on the very next line.
    screenLock()->watch().check();
}

QStringList LockTest::cartQuantities() const {
    QStringList quantities;
    auto* till = _app->visible<POSScreen>();
    if (till == nullptr) {
        // A missing till gives a text that no quantity equals, so it cannot pass for an empty
        // cart.
        return {"no till"};
    }
    for (CartLineRow* row : till->findChildren<CartLineRow*>()) {
        // Visibility is asked relative to the till, so a row counts by its own state even if
        // something above the till were hidden.
        if (row->isVisibleTo(till)) {
            quantities << row->findChild<QLineEdit*>("cartLineQty")->text();
        }
    }
    return quantities;
}

// The keys go to `target` whether or not it has the focus, which lets a test aim at a field
// beneath the lock.
void LockTest::scan(QWidget* target, const QString& code) {
    // A scanner types its code and Enter within a few milliseconds.
    QTest::keyClicks(target, code);
    QTest::keyClick(target, Qt::Key_Return);
}

bool LockTest::shown(const QString& message) const {
    const ui::MessageBar* bar = _app->window().messageBar();
    return bar->current() == message || bar->waiting().contains(message);
}

void LockTest::startUpAfterTheLockTime_data() {
    QTest::addColumn<qint64>("lockMinutes");    // -1: not stored
    QTest::addColumn<QString>("lastActivity");  // seconds before now, "none" or "unreadable"
    QTest::addColumn<bool>("signIn");

    // The braces matter: Qt Test wants a value of exactly the column's type, and a plain -1 would
    // be an int. With nothing stored the lock time is 10 minutes, or 600 seconds, so 300 stays
    // signed in and 660 does not.
    QTest::newRow("used 5 minutes ago") << qint64{-1} << "300" << false;
    QTest::newRow("used 11 minutes ago") << qint64{-1} << "660" << true;
    // The limit itself already counts as too long: 600 seconds idle against 600 allowed asks for
    // the password.
    QTest::newRow("exactly the lock time") << qint64{-1} << "600" << true;
    QTest::newRow("last use unknown") << qint64{-1} << "none" << true;
    QTest::newRow("last use unreadable") << qint64{-1} << "unreadable" << true;
    // Taking away -60 seconds gives 09:01, a minute ahead of the clock. Such a time cannot show
    // recent use, so it is treated like an unknown one.
    QTest::newRow("last use after now") << qint64{-1} << "-60" << true;
    // 30 minutes are 1800 seconds, so 1200 is within them; under the default of 600 it would not
    // be, which shows that the stored value is used.
    QTest::newRow("a lock time of 30, used 20 minutes ago") << qint64{30} << "1200" << false;
    // Zero turns the lock off, and then even an unknown last use leaves the user signed in.
    QTest::newRow("never locks, used a day ago") << qint64{0} << "86400" << false;
    QTest::newRow("never locks, last use unknown") << qint64{0} << "none" << false;
}

void LockTest::startUpAfterTheLockTime() {
    QFETCH(qint64, lockMinutes);
    QFETCH(QString, lastActivity);
    QFETCH(bool, signIn);
    const QString id = _app->addUser("Maria Tovane", "maria", "senha-forte", "caixa");
    // Set up here rather than through `startSignedIn`, so that the row decides what last activity
    // the start-up finds.
    Auth::setCurrentUser(_app->shop(), id);
    if (lockMinutes >= 0) {
        writeLockMinutes(_app->shop(), lockMinutes);
    }
    if (lastActivity == "unreadable") {
        // Written to the box directly, because `writeLastActivity` takes a time and could not
        // store this text.
        _app->shop().box(settings::kBox)->write(settings::kLastActivity, textValue("ontem"));
    } else if (lastActivity != "none") {
        // "300" gives 08:55 against a clock at 09:00.
        writeLastActivity(_app->shop(), _now.addSecs(-lastActivity.toLongLong()));
    }

    _app->start();

    QCOMPARE(_app->window().stack()->depth(), 1);
    if (!signIn) {
        QVERIFY(_app->visible<PharmaHome>() != nullptr);
        QCOMPARE(_app->rememberedId(), id);
        return;
    }
    auto* login = _app->visible<LoginScreen>();
    QVERIFY(login != nullptr);
    QCOMPARE(test::field(login, "Username")->text(), "maria");
    QCOMPARE(_app->window().focusWidget(), test::field(login, "Senha"));
    // Nobody is signed in until the password is typed.
    QCOMPARE(_app->rememberedId(), QString());
    test::typeInto(login, "Senha", "senha-forte");
    test::click(test::button(login, "Entrar"));
    QVERIFY(_app->visible<PharmaHome>() != nullptr);
    // Signing in counts as use, so the row's old or unreadable value is replaced by the present
    // time.
    QCOMPARE(readLastActivity(_app->shop()), std::optional<QDateTime>(_now));
}

void LockTest::lockAndUnlockKeepTheTillsCart() {
    ProductsRepo::create(_app->shop(), "Brufen", 10, QDate(2027, 1, 31), 7.0, 0.0, 0, "u",
                         "5601234567890");
    startSignedIn("caixa");
    openModule("Caixa (POS)");
    auto* till = _app->visible<POSScreen>();
    QVERIFY(till != nullptr);
    scan(till->searchField(), "5601234567890");
    QCOMPARE(cartQuantities(), QStringList{"1"});
    // Kept to compare after unlocking: the lock must leave the stack of screens as deep as it
    // found it.
    const int depth = _app->window().stack()->depth();

    leaveFor(10 * 60);

    LockScreen* lock = lockScreen();
    QVERIFY(lock != nullptr);
    QVERIFY(lock->isVisible());
    QCOMPARE(lock->title(), "Ecrã bloqueado");
    QCOMPARE(lock->geometry(), _app->window().rect());
    QStringList texts;
    for (QLabel* label : lock->findChildren<QLabel*>()) {
        texts << label->text();
    }
    // The name may be part of any label, so the texts are searched together and all printed on
    // failure.
    QVERIFY2(texts.join('|').contains("Ana Tembe"), qPrintable(texts.join('|')));
    QLineEdit* password = test::field(lock, "Senha");
    QCOMPARE(_app->window().focusWidget(), password);
    // The last use is stored as it was, not as the time of the lock.
    QCOMPARE(readLastActivity(_app->shop()), std::optional<QDateTime>(_now.addSecs(-10 * 60)));

    // A scan typed where the focus is, and one aimed straight at the till's search, reach
    // nothing beneath.
    scan(_app->window().focusWidget(), "5601234567890");
    scan(till->searchField(), "5601234567890");
    QCOMPARE(cartQuantities(), QStringList{"1"});
    QCOMPARE(till->searchField()->text(), QString());
    QVERIFY(lockScreen() != nullptr);
    // Nor do keys at the lock count as use of the till.
    QCOMPARE(readLastActivity(_app->shop()), std::optional<QDateTime>(_now.addSecs(-10 * 60)));

    // Starts the wrong attempt from an empty field, whatever the scan above left in it.
    password->clear();
    QTest::keyClicks(password, "errada");
    test::click(test::button(lock, "Desbloquear"));
    QVERIFY(shown(wrongCredentialsText()));
    // The same object as before: a wrong password keeps the lock screen in place instead of
    // building another.
    QCOMPARE(lockScreen(), lock);
    QCOMPARE(password->text(), QString());

    QTest::keyClicks(password, "senha-forte");
    QTest::keyClick(password, Qt::Key_Return);

    QVERIFY(lockScreen() == nullptr);
    // The same till object, not a new one that looks alike, which is why its cart survives.
    QCOMPARE(_app->visible<POSScreen>(), till);
    QCOMPARE(_app->window().stack()->depth(), depth);
    QCOMPARE(cartQuantities(), QStringList{"1"});
    // Unlocking is use: the stored time moves from 09:00 to 09:10.
    QCOMPARE(readLastActivity(_app->shop()), std::optional<QDateTime>(_now));
    // The till answers again.
    scan(till->searchField(), "5601234567890");
    QCOMPARE(cartQuantities(), QStringList{"2"});
}

void LockTest::theCheckLocksOnlyPastTheLockTime_data() {
    QTest::addColumn<qint64>("lockMinutes");  // -1: not stored
    QTest::addColumn<qint64>("idleSeconds");
    QTest::addColumn<bool>("locked");

    QTest::newRow("default, 9 minutes 59") << qint64{-1} << qint64{599} << false;
    QTest::newRow("default, 10 minutes") << qint64{-1} << qint64{600} << true;
    // 120 seconds are far below the default of 600, so only the stored 2 minutes can cause this
    // lock.
    QTest::newRow("2 minutes, 2 minutes") << qint64{2} << qint64{120} << true;
    QTest::newRow("never, a day") << qint64{0} << qint64{86400} << false;
}

void LockTest::theCheckLocksOnlyPastTheLockTime() {
    QFETCH(qint64, lockMinutes);
    QFETCH(qint64, idleSeconds);
    QFETCH(bool, locked);
    startSignedIn("farmaceutico");
    if (lockMinutes >= 0) {
        // Written after the start, so these rows also show that a running till takes up a changed
        // lock time.
        writeLockMinutes(_app->shop(), lockMinutes);
    }
    // A click is use: the count starts from it.
    _now = _now.addSecs(3600);
    // The click comes at 10:00 with no check since 09:00. Were it not counted as use, the first
    // row would be idle for 3600 + 599 seconds and would lock.
    QTest::mouseClick(_app->visibleScreen(), Qt::LeftButton);

    leaveFor(idleSeconds);

    QCOMPARE(lockScreen() != nullptr, locked);
    QCOMPARE(_app->window().stack()->isEnabled(), !locked);
}

void LockTest::switchingUserLandsOnTheSignIn() {
    startSignedIn("admin");
    openModule("Produtos & Stock");
    leaveFor(11 * 60);
    QVERIFY(lockScreen() != nullptr);

    test::click(test::button(lockScreen(), "Trocar de utilizador"));

    QVERIFY(screenLock()->lockScreen() == nullptr);
    auto* login = _app->visible<LoginScreen>();
    QVERIFY(login != nullptr);
    // The products screen opened before the lock is gone, so the next user cannot go back to it.
    QCOMPARE(_app->window().stack()->depth(), 1);
    QCOMPARE(_app->rememberedId(), QString());
    // Unlike the sign-in after a late start-up, which fills in the last user's name, a switch of
    // user leaves it empty.
    QCOMPARE(test::field(login, "Username")->text(), QString());
    // Nobody signed in: the sign-in screen is never locked.
    leaveFor(60 * 60);
    QVERIFY(lockScreen() == nullptr);
}

void LockTest::modalDialogsDoNotStayOverTheLock() {
    startSignedIn("caixa");
    ui::FormDialog open(QStringLiteral("Aberto"), QStringLiteral("Guardar"), &_app->window());
    // Queued before `exec()`, which blocks here: the timer fires inside the dialog's own event
    // loop, and the lock it brings must end that loop.
    QTimer::singleShot(0, this, [this] { leaveFor(10 * 60); });
    QCOMPARE(open.exec(), int(QDialog::Rejected));
    QVERIFY(lockScreen() != nullptr);

    // One that opens while locked, from work that finished meanwhile, is cancelled too; were
    // it not, the answer below would confirm it.
    ui::FormDialog late(QStringLiteral("Tardio"), QStringLiteral("Guardar"), &_app->window());
    // Two real seconds later this would end `exec()` as accepted. The timer belongs to `late`, so
    // once the dialog has been cancelled and destroyed it never fires.
    QTimer::singleShot(2000, &late, &QDialog::accept);
    QCOMPARE(late.exec(), int(QDialog::Rejected));
    QVERIFY(lockScreen() != nullptr);
}

void LockTest::onlyAdministratorsSetTheLockTime_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("editable");

    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("farmaceutico") << "farmaceutico" << false;
    QTest::newRow("caixa") << "caixa" << false;
}

void LockTest::onlyAdministratorsSetTheLockTime() {
    QFETCH(QString, role);
    QFETCH(bool, editable);
    startSignedIn(role);
    openModule("Relatórios");
    auto* reports = _app->visible<ReportsScreen>();
    QVERIFY(reports != nullptr);
    // Its title bar's actions show once the figures are read.
    QTRY_VERIFY(!reports->isLoading());
    if (!editable) {
        // "Alertas" is the administrators' alone: the others never reach the setting.
        QVERIFY(test::button(reports->titleBar(), "Alertas") == nullptr);
        QCOMPARE(readLockMinutes(_app->shop()), qint64{10});
        return;
    }

    QStringList labels;
    QString shownMinutes;
    QString typedMinutes;
    // Set before the click that opens the dialog, as it must answer from within. It fills the
    // locals by reference, so the test waits below until `labels` has content.
    test::whenDialogOpens([&](QDialog* dialog) {
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            labels << edit->accessibleName();
        }
        // Without the field the texts stay empty and the comparisons below fail, rather than the
        // test crashing on a null pointer.
        if (QLineEdit* lock = test::field(dialog, "Bloquear após N minutos sem uso")) {
            shownMinutes = lock->text();
            lock->clear();
            // The letter must be refused while the digits around it are kept, so "2a5" leaves
            // "25", the number then saved.
            QTest::keyClicks(lock, "2a5");
            typedMinutes = lock->text();
        }
        test::click(test::button(dialog, "Guardar"));
    });
    test::click(test::button(reports->titleBar(), "Alertas"));
    QTRY_VERIFY(!labels.isEmpty());

    // The extra parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(labels, (QStringList{"Limiar de Stock Baixo (≤)", "Avisar Validade em (dias)",
                                  "Bloquear após N minutos sem uso"}));
    QCOMPARE(shownMinutes, "10");
    QCOMPARE(typedMinutes, "25");
    QCOMPARE(readLockMinutes(_app->shop()), qint64{25});
}

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// slots to be found.
QTEST_MAIN(LockTest)
#include "lock_test.moc"
