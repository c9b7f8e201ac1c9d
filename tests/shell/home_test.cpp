/*
 * Runs the real home screen inside a TestApp and checks what it shows, where its clicks lead and
 * what is left in the store. With one exception, the tests begin in startSignedIn, which stores a
 * user, marks it as remembered and only then starts the application. From there they click through
 * the widgets, then read labels, stack depth and the remembered id. Comparing screen pointers as
 * well as types tells a home screen that was kept from one that was built anew.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "accounts/auth.h"
#include "accounts/ui/login_screen.h"
#include "accounts/ui/user_management_screen.h"
#include "common/record_access.h"
#include "faulty_file_system.h"
#include "shell/module_card.h"
#include "shell/modules.h"
#include "shell/pharma_home.h"
#include "store/box_store.h"
#include "support/test_app.h"
#include "ui/screen_stack.h"
#include "ui/title_bar.h"

using namespace velastra;
using velastra::test::TestApp;

// The home screen: what each role sees, the module cards, user management and sign-out.
class HomeTest final : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and again before each data row, so users stored
    // for one role are never there for the next.
    void init() { _app = std::make_unique<TestApp>(); }
    void cleanup() { _app.reset(); }

    void homeForEachRole_data();
    void homeForEachRole();
    void homeWithoutAUserRecord();
    void cardsOpenTheirModuleAboveHome();
    void cardsWrapOnANarrowWindowKeepingTheirOrder();
    void returningFromUserManagementReadsTheUserAgain();
    void returningFromAModuleDoesNotReadTheUserAgain();
    void signOutLeavesTheSignInScreenAlone();
    void failedSignOutStaysSignedIn();

private:
    PharmaHome* startSignedIn(const QString& role);
    // Gives an empty string when the label is missing, hidden or present more than once, so a
    // comparison with real text also proves there is exactly one visible label.
    static QString labelText(QWidget* root, const char* objectName);
    static QStringList cardTitles(QWidget* root);
    static QToolButton* usersAction(PharmaHome* home);

    std::unique_ptr<TestApp> _app;
    // Set by startSignedIn alone. The test object outlives _app, so the id means something only in
    // a test that has already called that helper.
    QString _userId;
};

PharmaHome* HomeTest::startSignedIn(const QString& role) {
    // The user has to be stored and remembered before start(), because the first screen depends on
    // the remembered user. Callers check the result for null, which means home is not the screen
    // showing.
    _userId = _app->addUser("Maria Tovane", "maria", "senha-forte", role);
    _app->remember(_userId);
    _app->start();
    return _app->visible<PharmaHome>();
}

QString HomeTest::labelText(QWidget* root, const char* objectName) {
    const auto labels = root->findChildren<QLabel*>(objectName);
    return labels.size() == 1 && labels[0]->isVisibleTo(root) ? labels[0]->text() : QString();
}

QStringList HomeTest::cardTitles(QWidget* root) {
    QStringList titles;
    // findChildren follows the order of the children in the object tree, not their place on
    // screen, so this list says nothing about layout.
    for (ModuleCard* card : root->findChildren<ModuleCard*>()) {
        titles << card->title();
    }
    return titles;
}

// Finds the action even when it is hidden, since findChildren ignores visibility. Callers must
// therefore test visibility separately, and null means the button does not exist at all.
QToolButton* HomeTest::usersAction(PharmaHome* home) {
    for (QToolButton* b : home->findChildren<QToolButton*>()) {
        if (b->text() == "Utilizadores") {
            return b;
        }
    }
    return nullptr;
}

void HomeTest::homeForEachRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("adminAction");

    QTest::newRow("admin") << "admin"
                           << "Administrador" << true;
    QTest::newRow("farmaceutico") << "farmaceutico"
                                  << "Farmacêutico" << false;
    QTest::newRow("caixa") << "caixa"
                           << "Caixa" << false;
    // A role code without a label of its own is shown as it is stored, and brings no administrator
    // actions.
    QTest::newRow("unknown code") << "gerente"
                                  << "gerente" << false;
    // Role codes are matched with their case: "ADMIN" is treated like an unknown code, so it gets
    // neither the "Administrador" label nor the actions.
    QTest::newRow("admin in capitals") << "ADMIN"
                                       << "ADMIN" << false;
}

void HomeTest::homeForEachRole() {
    QFETCH(QString, role);
    QFETCH(QString, label);
    QFETCH(bool, adminAction);

    PharmaHome* home = startSignedIn(role);
    QVERIFY(home != nullptr);

    QCOMPARE(home->title(), "Velastra — Início");
    QCOMPARE(labelText(home, "headline"), "Olá, Maria Tovane 👋");
    // For the "caixa" row this expects "Perfil: Caixa  •  Username: maria".
    QCOMPARE(labelText(home, "muted"), "Perfil: " + label + "  •  Username: maria");
    QCOMPARE(cardTitles(home), (QStringList{"Caixa (POS)", "Produtos & Stock",
                                            "Movimentos de Stock", "Despesas", "Relatórios"}));
    // The wrapping test relies on this fixed width for its row counts.
    for (ModuleCard* card : home->findChildren<ModuleCard*>()) {
        QCOMPARE(card->width(), 230);
    }
    QToolButton* signOut = qobject_cast<QToolButton*>(test::button(home, "Terminar sessão"));
    QVERIFY(signOut != nullptr);
    // Named in the title bar, not only in a tooltip.
    QCOMPARE(signOut->text(), "Terminar sessão");
    QCOMPARE(signOut->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QVERIFY(home->titleBar()->isAncestorOf(signOut));
    QToolButton* users = usersAction(home);
    QVERIFY(users != nullptr);
    // The button exists for each role in the table; only its visibility changes.
    QCOMPARE(users->isVisibleTo(home), adminAction);
    QCOMPARE(home->findChild<QWidget*>("adminActions")->isVisibleTo(home), adminAction);
}

void HomeTest::homeWithoutAUserRecord() {
    _app->addUser("Maria", "maria", "senha-forte", "admin");
    _app->start();
    // Pushed by hand: the root only shows home to a remembered user.
    _app->window().stack()->replaceAll(
        std::make_unique<PharmaHome>(_app->shop(), ModuleServices{}));
    auto* home = _app->visible<PharmaHome>();
    QVERIFY(home != nullptr);

    // With no user to name, the greeting and profile line must be blank or hidden, while the cards
    // and sign-out stay available.
    QCOMPARE(labelText(home, "headline"), "");
    QCOMPARE(labelText(home, "muted"), "");
    QCOMPARE(cardTitles(home).size(), 5);
    QVERIFY(!home->findChild<QWidget*>("adminActions")->isVisibleTo(home));
    QVERIFY(test::button(home, "Terminar sessão") != nullptr);
}

void HomeTest::cardsOpenTheirModuleAboveHome() {
    PharmaHome* home = startSignedIn("caixa");
    QVERIFY(home != nullptr);
    for (const ModuleCardInfo& info : kModuleCards) {
        ModuleCard* card = nullptr;
        for (ModuleCard* c : home->findChildren<ModuleCard*>()) {
            // The table holds UTF-8 bytes, so titles with accents such as "Relatórios" need
            // fromUtf8 to compare equal.
            if (c->title() == QString::fromUtf8(info.title)) {
                card = c;
            }
        }
        QVERIFY(card != nullptr);
        QTest::mouseClick(card, Qt::LeftButton);

        ui::Screen* module = _app->visibleScreen();
        QCOMPARE(module->title(), QString::fromUtf8(info.title));
        QCOMPARE(_app->window().stack()->depth(), 2);
        QVERIFY(module->titleBar()->backButton()->isVisibleTo(module));

        QTest::mouseClick(module->titleBar()->backButton(), Qt::LeftButton);
        // The same object must come back, not a new home screen; the next turn of the loop goes on
        // searching in this pointer.
        QCOMPARE(_app->visible<PharmaHome>(), home);
        QCOMPARE(_app->window().stack()->depth(), 1);
    }
}

void HomeTest::cardsWrapOnANarrowWindowKeepingTheirOrder() {
    PharmaHome* home = startSignedIn("caixa");
    QVERIFY(home != nullptr);
    // Counts rows as the number of distinct y positions among the cards.
    auto rowsOf = [home] {
        auto cards = home->findChildren<ModuleCard*>();
        QList<int> tops;
        for (ModuleCard* card : cards) {
            if (!tops.contains(card->y())) {
                tops << card->y();
            }
        }
        return tops.size();
    };
    // The column is at most 1100 wide: four cards fit in a row, the fifth wraps.
    _app->window().resize(1280, 800);
    // Five cards of 230 need 1150 even without gaps, over the 1100 limit, while four need 920. The
    // retry gives the layout time to follow the resize.
    QTRY_COMPARE(rowsOf(), 2);

    // At 560 two cards take 460 and three would take 690, so a row holds two at most and five
    // cards need at least three rows.
    _app->window().resize(560, 800);
    QTRY_VERIFY(rowsOf() >= 3);
    // Reading order (top to bottom, then left to right) is still the table's order.
    auto cards = home->findChildren<ModuleCard*>();
    // Sorting a copy by position and comparing it with the untouched list shows that wrapping has
    // not reordered the cards.
    auto byPosition = cards;
    std::stable_sort(byPosition.begin(), byPosition.end(), [](ModuleCard* a, ModuleCard* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    QCOMPARE(byPosition, cards);
    // Together these two checks pin the first row to exactly two cards: the second sits beside the
    // first and the third starts lower.
    QVERIFY(cards[0]->y() == cards[1]->y());
    QVERIFY(cards[2]->y() > cards[1]->y());
}

void HomeTest::returningFromUserManagementReadsTheUserAgain() {
    PharmaHome* home = startSignedIn("admin");
    QVERIFY(home != nullptr);
    test::click(test::button(home, "Utilizadores"));
    QVERIFY(_app->visible<UserManagementScreen>() != nullptr);

    // The record is changed directly in the box while user management covers home, so the new text
    // can only come from home reading the user again on return.
    store::Record changed = *_app->storedUser(_userId);
    changed.set("name", "Maria T.");
    changed.set("role", "caixa");
    Auth::usersBox(_app->shop())->write(ss(_userId), changed);
    ui::Screen* users = _app->visibleScreen();
    QTest::mouseClick(users->titleBar()->backButton(), Qt::LeftButton);

    QCOMPARE(_app->visible<PharmaHome>(), home);
    QCOMPARE(labelText(home, "headline"), "Olá, Maria T. 👋");
    QCOMPARE(labelText(home, "muted"), "Perfil: Caixa  •  Username: maria");
    // The new role counts too: as "caixa" the user loses the administrator action without signing
    // in again.
    QVERIFY(!usersAction(home)->isVisibleTo(home));
}

void HomeTest::returningFromAModuleDoesNotReadTheUserAgain() {
    PharmaHome* home = startSignedIn("admin");
    QVERIFY(home != nullptr);
    // Any module would do here; the first card stands for them. The stored name changes while it
    // is open, and the old greeting afterwards shows that home kept what it had read.
    QTest::mouseClick(home->findChildren<ModuleCard*>().first(), Qt::LeftButton);

    store::Record changed = *_app->storedUser(_userId);
    changed.set("name", "Maria T.");
    Auth::usersBox(_app->shop())->write(ss(_userId), changed);
    QTest::mouseClick(_app->visibleScreen()->titleBar()->backButton(), Qt::LeftButton);

    QCOMPARE(labelText(home, "headline"), "Olá, Maria Tovane 👋");
}

void HomeTest::signOutLeavesTheSignInScreenAlone() {
    PharmaHome* home = startSignedIn("admin");
    QVERIFY(home != nullptr);
    test::click(test::button(home, "Terminar sessão"));

    auto* login = _app->visible<LoginScreen>();
    QVERIFY(login != nullptr);
    // A depth of 1 means sign-in replaced the stack instead of being pushed on it, so there is no
    // way back to home.
    QCOMPARE(_app->window().stack()->depth(), 1);
    QVERIFY(!login->titleBar()->backButton()->isVisibleTo(login));
    QCOMPARE(_app->rememberedId(), "");
    // The key itself must be removed, not merely set to an empty value.
    QVERIFY(!_app->shop().store().find("kv")->containsKey("currentUserId"));
    QCOMPARE(test::field(login, "Username")->text(), "");
    QCOMPARE(test::field(login, "Senha")->text(), "");
    QCOMPARE(test::field(login, "Senha")->echoMode(), QLineEdit::Password);
    // Home and the screens above it are gone once the event loop has run.
    QPointer<PharmaHome> gone(home);
    // QPointer turns null when its object is destroyed. The retry keeps the event loop running,
    // which the deferred deletion needs.
    QTRY_VERIFY(gone.isNull());
}

void HomeTest::failedSignOutStaysSignedIn() {
    PharmaHome* home = startSignedIn("caixa");
    QVERIFY(home != nullptr);
    auto disk = std::make_shared<store::test::FaultyFileSystem>();
    // The boxes move to the faulty disk only after sign-in, and the fault is armed after they
    // reopen, so the sign-out is the first step to meet it.
    _app->reopenBoxesOn(disk);
    disk->arm(store::test::Fault{});
    test::click(test::button(home, "Terminar sessão"));

    // Still on the home screen, told why, and still the one remembered.
    QCOMPARE(_app->visible<PharmaHome>(), home);
    QTRY_VERIFY2(_app->toast().contains("No space left on device"), qPrintable(_app->toast()));
    // A failed write must not leave the user half signed out, with home showing but the id already
    // forgotten.
    QCOMPARE(_app->rememberedId(), _userId);

    // Once the disk writes again, signing out works.
    disk->disarm();
    // The old home pointer can be used again because the failed attempt left that screen in place.
    test::click(test::button(home, "Terminar sessão"));
    QVERIFY(_app->visible<LoginScreen>() != nullptr);
    // Reopening on the native file system checks that the sign-out lasts beyond the boxes that
    // handled it.
    _app->reopenBoxesOn(store::FileSystem::native());
    QCOMPARE(_app->rememberedId(), "");
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(HomeTest)
#include "home_test.moc"
