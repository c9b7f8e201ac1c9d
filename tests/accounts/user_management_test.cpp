/*
 * Drives the user management screen through simulated clicks and typing, then checks both what the
 * screen shows and what the user store holds. Qt Test runs init before each test function and each
 * data row, which leaves one signed-in administrator with the screen open; cleanup destroys that
 * app again, so tests share no records. Dialog tests first hand a handler to whenDialogOpens and
 * only then click the button that opens the dialog. Results are read back through Auth, the stored
 * records, the rows and the message bar.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "accounts/auth.h"
#include "accounts/ui/user_management_screen.h"
#include "accounts/ui/user_row.h"
#include "common/record_access.h"
#include "shell/pharma_home.h"
#include "support/test_app.h"
#include "ui/form_dialog.h"
#include "ui/message_bar.h"
#include "ui/screen_stack.h"
#include "ui/switch_button.h"

using namespace velastra;
using velastra::test::TestApp;

// The user management screen, opened from the administrator's home screen.
class UserManagementTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { _app.reset(); }

    void listsUsersOldestFirstWithTheirRoles();
    void createsAUserWithTheDefaultRole();
    void createsACashierShownWithNameAndUsername();
    void refusedNewUsers_data();
    void refusedNewUsers();
    void cancellingTheNewUserDialogChangesNothing();
    void switchesAUserOffAndOnAgain();
    void ownSwitchIsDisabled();
    void userWithoutActiveFlagShowsAsInactive();
    void resetsAPassword();
    void refusedOrCancelledResetChangesNothing_data();
    void refusedOrCancelledResetChangesNothing();
    void correctsANameAndARole();
    void theLastAdministratorStays();
    void saysSoWhenThereAreNoUsers();

private:
    // Looks the screen up afresh on each call, so tests may pop and reopen it without keeping a
    // pointer to the old one.
    UserManagementScreen* screen() const { return _app->visible<UserManagementScreen>(); }
    UserRow* row(const QString& id) const;
    // Opens "Novo Utilizador", fills it and presses `answer`. A refusal stays in the dialog:
    // it is returned, with the name still typed there, and the dialog cancelled.
    struct Refused {
        // Stays empty when the dialog closed on the pressed button, whether it accepted the data
        // or was cancelled.
        QString refusal;
        QString nameLeft;
    };
    Refused addUser(const QString& name, const QString& username, const QString& password,
                    const QString& roleLabel, const QString& answer = "Criar");

    std::unique_ptr<TestApp> _app;
    // The signed-in administrator, created first and so expected at index 0 of the list; a user
    // added by a test follows at index 1.
    QString _adminId;
};

// A failed check here makes Qt Test skip the test function, so the tests can use screen() without
// testing it for null first.
void UserManagementTest::init() {
    _app = std::make_unique<TestApp>();
    _adminId = _app->addUser("Ana Admin", "admin", "Segredo1", "admin");
    // Must come before start(): with the user remembered, the app opens straight on PharmaHome,
    // which is looked up right after, with no login step in between.
    _app->remember(_adminId);
    _app->start();
    auto* home = _app->visible<PharmaHome>();
    QVERIFY(home != nullptr);
    test::click(test::button(home, "Utilizadores"));
    QVERIFY(screen() != nullptr);
    QCOMPARE(screen()->title(), "Gestão de Utilizadores");
}

// Matches on the user id, not on position or text, so the lookup still works after a rename or a
// role change. Gives nullptr when no row on the current screen has that id.
UserRow* UserManagementTest::row(const QString& id) const {
    for (UserRow* r : screen()->findChildren<UserRow*>()) {
        if (r->userId() == id) {
            return r;
        }
    }
    return nullptr;
}

UserManagementTest::Refused UserManagementTest::addUser(const QString& name,
                                                        const QString& username,
                                                        const QString& password,
                                                        const QString& roleLabel,
                                                        const QString& answer) {
    QString title;
    QString shownRole;
    Refused refused;
    // The handler has to be set before "Adicionar" is clicked. The checks after the click read
    // title and shownRole, so they count on the handler having run by the time the click returns.
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        auto* role = dialog->findChild<QComboBox*>();
        // Read before any choice is made, so it holds the role the dialog preselects.
        shownRole = role->currentText();
        QTest::keyClicks(test::field(dialog, "Nome completo"), name);
        QTest::keyClicks(test::field(dialog, "Username"), username);
        QTest::keyClicks(test::field(dialog, "Senha"), password);
        // An empty label keeps the preselected role. Otherwise the label must match an entry,
        // since findText gives -1 for an unknown one and that clears the selection.
        if (!roleLabel.isEmpty()) {
            role->setCurrentIndex(role->findText(roleLabel));
        }
        test::click(test::button(dialog, answer));
        // A dialog still visible after the button press has refused the input. With the password
        // "curta12" it stays open and its message is copied; with valid data or "Cancelar" it is
        // gone and both fields of Refused stay empty.
        if (dialog->isVisible()) {
            // The cast is not checked at run time, so the dialog has to be a ui::FormDialog.
            // Message and name are read before "Cancelar" closes it.
            refused.refusal = static_cast<ui::FormDialog*>(dialog)->refusal();
            refused.nameLeft = test::field(dialog, "Nome completo")->text();
            test::click(test::button(dialog, "Cancelar"));
        }
    });
    test::click(test::button(screen(), "Adicionar"));
    // Checked without returning: the caller reads what was refused.
    QTest::qVerify(title == "Novo Utilizador", "title", "", __FILE__, __LINE__);
    QTest::qVerify(shownRole == "Farmacêutico", "shownRole", "", __FILE__, __LINE__);
    return refused;
}

void UserManagementTest::listsUsersOldestFirstWithTheirRoles() {
    // Written through the app helper, not the dialog, so the open screen has no part in it. It
    // takes the role code "caixa", while the row shows the label "Caixa".
    const QString later = _app->addUser("Operador Um", "op1", "senha-forte", "caixa");
    // Reopen the screen so that it loads the user created behind its back.
    _app->window().stack()->pop();
    test::click(test::button(_app->visible<PharmaHome>(), "Utilizadores"));

    // findChildren follows the order of the child widgets, so this check relies on the screen
    // adding its rows in list order.
    const auto rows = screen()->findChildren<UserRow*>();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0]->userId(), _adminId);
    QCOMPARE(rows[1]->userId(), later);
    const auto labels = rows[1]->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : labels) {
        texts << label->text();
    }
    // contains compares whole strings, so name, bullet and username must sit together in one label
    // with this exact spacing. On failure the joined texts show what was there instead.
    QVERIFY2(texts.contains("Operador Um  •  @op1"), qPrintable(texts.join('|')));
    QVERIFY(texts.contains("Caixa"));
}

void UserManagementTest::createsAUserWithTheDefaultRole() {
    addUser("Paulo Mucavele", "paulo", "senha-forte", "");

    QCOMPARE(_app->toast(), "Utilizador criado.");
    const auto users = Auth::listUsers(_app->shop());
    // The administrator from init plus the new user. This check also guards the index below,
    // because a failed QCOMPARE leaves the test before users[1] is read.
    QCOMPARE(users.size(), 2u);
    QCOMPARE(fieldText(users[1], "role"), "farmaceutico");
    QVERIFY(row(fieldText(users[1], "id")) != nullptr);
}

void UserManagementTest::createsACashierShownWithNameAndUsername() {
    // Name and username are typed with outer blanks that must be gone from the record, while the
    // password's blanks must survive.
    addUser("  Operador Um ", " op1 ", " senha forte ", "Caixa");

    QCOMPARE(_app->toast(), "Utilizador criado.");
    const auto users = Auth::listUsers(_app->shop());
    QCOMPARE(users.size(), 2u);
    const store::Record& cashier = users[1];
    QCOMPARE(fieldText(cashier, "name"), "Operador Um");
    QCOMPARE(fieldText(cashier, "username"), "op1");
    QCOMPARE(fieldText(cashier, "role"), "caixa");
    QVERIFY(Auth::validateLogin(_app->shop(), "op1", " senha forte ")
                .has_value());  // the password is not trimmed
    UserRow* shown = row(fieldText(cashier, "id"));
    QVERIFY(shown != nullptr);
    QStringList texts;
    for (QLabel* label : shown->findChildren<QLabel*>()) {
        texts << label->text();
    }
    QVERIFY2(texts.contains("Operador Um  •  @op1"), qPrintable(texts.join('|')));
    QVERIFY(texts.contains("Caixa"));
}

void UserManagementTest::refusedNewUsers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    // The existing username is "admin", so this row shows that the comparison ignores case.
    QTest::newRow("username taken in other case") << "Outra Ana"
                                                  << "ADMIN"
                                                  << "senha-forte"
                                                  << "Já existe um utilizador com esse username.";
    // Seven characters, one below the minimum of eight.
    QTest::newRow("short password") << "Novo"
                                    << "novo"
                                    << "curta12"
                                    << "A palavra-passe deve ter pelo menos 8 caracteres.";
    // With 13 characters it passes the length rule, and it differs from the username only in case,
    // so only the comparison with the username can refuse it.
    QTest::newRow("password is the username")
        << "Novo"
        << "novo.operador"
        << "Novo.Operador"
        << "A palavra-passe não pode ser igual ao nome de utilizador.";
    // Three blanks count as empty, yet the dialog must hand them back untouched, because the test
    // compares the name left in the field with the one typed.
    QTest::newRow("blank name") << "   "
                                << "novo"
                                << "senha-forte"
                                << "Preencha todos os campos.";
    QTest::newRow("blank username") << "Novo"
                                    << "  "
                                    << "senha-forte"
                                    << "Preencha todos os campos.";
    // An empty password is also too short, but the message about missing fields has to win.
    QTest::newRow("no password") << "Novo"
                                 << "novo"
                                 << ""
                                 << "Preencha todos os campos.";
}

void UserManagementTest::refusedNewUsers() {
    QFETCH(QString, name);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, message);

    const Refused refused = addUser(name, username, password, "Caixa");

    QCOMPARE(refused.refusal, message);
    QCOMPARE(refused.nameLeft, name);  // shown in the dialog, nothing typed lost
    QCOMPARE(_app->toast(), "");
    // Only the administrator from init is stored, and the row count below must agree with it.
    QCOMPARE(Auth::usersBox(_app->shop())->count(), 1u);
    QCOMPARE(screen()->findChildren<UserRow*>().size(), 1);
}

void UserManagementTest::cancellingTheNewUserDialogChangesNothing() {
    // The data would be valid, so only the "Cancelar" button can be what keeps the user from being
    // created.
    addUser("Novo", "novo", "senha-forte", "Caixa", "Cancelar");

    QCOMPARE(_app->toast(), "");
    QCOMPARE(Auth::usersBox(_app->shop())->count(), 1u);
}

void UserManagementTest::switchesAUserOffAndOnAgain() {
    addUser("Operador Um", "op1", "senha-forte", "Caixa");
    // addUser returns only the refusal, so the id is taken from the store, where the newer user
    // comes second.
    const QString id = fieldText(Auth::listUsers(_app->shop())[1], "id");
    ui::SwitchButton* toggle = row(id)->switchButton();
    QVERIFY(toggle->isEnabled());
    QVERIFY(toggle->isChecked());
    // The tooltip names what a click will do, not the present state: an active user shows
    // "Desactivar", an inactive one "Activar".
    QCOMPARE(toggle->toolTip(), "Desactivar");

    QTest::mouseClick(toggle, Qt::LeftButton);

    QVERIFY(!fieldIsTrue(*_app->storedUser(id), "active"));
    // The password is still the right one, so the login fails because of the switch alone.
    QVERIFY(!Auth::validateLogin(_app->shop(), "op1", "senha-forte").has_value());
    // The row is fetched again after the click, so the test also holds if the screen replaces its
    // row widgets.
    toggle = row(id)->switchButton();
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->toolTip(), "Activar");
    // The status label carries the state as a dynamic property named "active", which must change
    // together with the switch and the stored flag.
    QCOMPARE(row(id)->findChild<QLabel*>("status")->property("active").toBool(), false);

    QTest::mouseClick(toggle, Qt::LeftButton);

    QVERIFY(fieldIsTrue(*_app->storedUser(id), "active"));
    QVERIFY(Auth::validateLogin(_app->shop(), "op1", "senha-forte").has_value());
    QCOMPARE(row(id)->switchButton()->toolTip(), "Desactivar");
    QCOMPARE(row(id)->findChild<QLabel*>("status")->property("active").toBool(), true);
}

void UserManagementTest::ownSwitchIsDisabled() {
    // With two active administrators, the rule that one must remain cannot be the reason why the
    // own switch is disabled.
    addUser("Outra Admin", "admin2", "senha-forte", "Administrador");
    const QString other = fieldText(Auth::listUsers(_app->shop())[1], "id");

    // The click comes first, and the stored flag is then checked to show that it had no effect.
    QTest::mouseClick(row(_adminId)->switchButton(), Qt::LeftButton);
    QVERIFY(!row(_adminId)->switchButton()->isEnabled());
    QVERIFY(fieldIsTrue(*_app->storedUser(_adminId), "active"));

    // Another administrator can be switched off.
    QVERIFY(row(other)->switchButton()->isEnabled());
    QTest::mouseClick(row(other)->switchButton(), Qt::LeftButton);
    QVERIFY(!fieldIsTrue(*_app->storedUser(other), "active"));
}

void UserManagementTest::userWithoutActiveFlagShowsAsInactive() {
    // The record leaves out "active" on purpose and is written straight to the box, bypassing the
    // dialog. Its id serves as both key and field, as the row is found by the field. The screen is
    // then reopened to load it.
    store::Record legacy;
    legacy.set("id", "u_9_legacy");
    legacy.set("name", "Velho");
    legacy.set("username", "velho");
    legacy.set("role", "gerente");
    legacy.set("createdAt", "2030-01-01T00:00:00.000");
    Auth::usersBox(_app->shop())->write("u_9_legacy", legacy);
    _app->window().stack()->pop();
    test::click(test::button(_app->visible<PharmaHome>(), "Utilizadores"));

    UserRow* shown = row("u_9_legacy");
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->switchButton()->toolTip(), "Activar");
    QVERIFY(!shown->switchButton()->isChecked());
    QStringList texts;
    for (QLabel* label : shown->findChildren<QLabel*>()) {
        texts << label->text();
    }
    QVERIFY(texts.contains("gerente"));  // an unknown role is shown as its code

    // Switching on has to add the flag that the record never had.
    QTest::mouseClick(shown->switchButton(), Qt::LeftButton);
    QVERIFY(fieldIsTrue(*_app->storedUser("u_9_legacy"), "active"));
    QCOMPARE(row("u_9_legacy")->switchButton()->toolTip(), "Desactivar");
}

void UserManagementTest::resetsAPassword() {
    addUser("Operador Um", "op1", "velha-senha", "Caixa");
    const QString id = fieldText(Auth::listUsers(_app->shop())[1], "id");
    QString title;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        QLineEdit* password = test::field(dialog, "Nova senha");
        QLineEdit* again = test::field(dialog, "Repita a nova senha");
        // Both fields must hide what is typed.
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(again->echoMode(), QLineEdit::Password);
        QTest::keyClicks(password, "  nova senha ");
        QTest::keyClicks(again, "  nova senha ");
        test::click(test::button(dialog, "Confirmar"));
    });

    test::click(row(id)->resetButton());

    QCOMPARE(title, "Resetar senha");
    QCOMPARE(row(id)->resetButton()->toolTip(), "Resetar senha");
    // Read from the waiting messages and not through toast(), because addUser has already caused
    // "Utilizador criado." to be shown before this one.
    QCOMPARE(_app->window().messageBar()->waiting(), QStringList{"Senha actualizada."});
    QVERIFY(!Auth::validateLogin(_app->shop(), "op1", "velha-senha").has_value());
    // Blanks are part of a password.
    QVERIFY(Auth::validateLogin(_app->shop(), "op1", "  nova senha ").has_value());
}

void UserManagementTest::refusedOrCancelledResetChangesNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty password") << ""
                                    << ""
                                    << "Confirmar"
                                    << "Preencha todos os campos.";
    QTest::newRow("typed differently") << "nova-senha-1"
                                       << "nova-senha-2"
                                       << "Confirmar"
                                       << "As senhas não coincidem.";
    QTest::newRow("too short") << "nova"
                               << "nova"
                               << "Confirmar"
                               << "A palavra-passe deve ter pelo menos 8 caracteres.";
    // The two entries match and are long enough, so nothing but the button stops the change. The
    // empty last column means that no refusal is expected.
    QTest::newRow("cancelled") << "nova-senha"
                               << "nova-senha"
                               << "Cancelar"
                               << "";
}

void UserManagementTest::refusedOrCancelledResetChangesNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, again);
    QFETCH(QString, answer);
    QFETCH(QString, refusal);
    // The digest is kept to prove afterwards that the stored password was not touched. The test
    // acts on the administrator's own row, so no second user is needed.
    const QString digestBefore = fieldText(*_app->storedUser(_adminId), "passwordHash");
    QString shown;
    QString left;
    test::whenDialogOpens([&](QDialog* dialog) {
        QTest::keyClicks(test::field(dialog, "Nova senha"), typed);
        QTest::keyClicks(test::field(dialog, "Repita a nova senha"), again);
        test::click(test::button(dialog, answer));
        if (dialog->isVisible()) {
            shown = static_cast<ui::FormDialog*>(dialog)->refusal();
            left = test::field(dialog, "Nova senha")->text();
            test::click(test::button(dialog, "Cancelar"));
        }
    });

    test::click(row(_adminId)->resetButton());

    QCOMPARE(shown, refusal);
    // In the cancelled row the dialog closes at once and left is never filled, so comparing it
    // with "nova-senha" would fail. A refused entry must still be in the field.
    if (!refusal.isEmpty()) {
        QCOMPARE(left, typed);
    }
    QCOMPARE(_app->toast(), "");
    QCOMPARE(fieldText(*_app->storedUser(_adminId), "passwordHash"), digestBefore);
    QVERIFY(Auth::validateLogin(_app->shop(), "admin", "Segredo1").has_value());
}

void UserManagementTest::correctsANameAndARole() {
    addUser("Operador Um", "op1", "senha-forte", "Caixa");
    const QString id = fieldText(Auth::listUsers(_app->shop())[1], "id");
    QString title;
    QString nameShown;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        QLineEdit* name = test::field(dialog, "Nome completo");
        nameShown = name->text();
        // The field opens with the current name and keyClicks adds to what is there, so without
        // this the result would be "Operador UmRui Operador".
        name->clear();
        QTest::keyClicks(name, "Rui Operador");
        auto* role = dialog->findChild<QComboBox*>();
        QCOMPARE(role->currentText(), "Caixa");
        role->setCurrentIndex(role->findText("Farmacêutico"));
        test::click(test::button(dialog, "Guardar"));
    });

    test::click(row(id)->editButton());

    QCOMPARE(title, "Editar Utilizador");
    QCOMPARE(nameShown, "Operador Um");
    QCOMPARE(fieldText(*_app->storedUser(id), "name"), "Rui Operador");
    // The label "Farmacêutico" chosen in the dialog is stored as the code "farmaceutico".
    QCOMPARE(fieldText(*_app->storedUser(id), "role"), "farmaceutico");
    QStringList texts;
    for (QLabel* label : row(id)->findChildren<QLabel*>()) {
        texts << label->text();
    }
    // The username was not edited, so the row must pair the new name with the old "@op1".
    QVERIFY2(texts.contains("Rui Operador  •  @op1"), qPrintable(texts.join(" | ")));
}

// The only active administrator keeps the role: refused in the dialog, which stays open.
void UserManagementTest::theLastAdministratorStays() {
    QString shown;
    test::whenDialogOpens([&](QDialog* dialog) {
        auto* role = dialog->findChild<QComboBox*>();
        // init creates a single administrator, so this choice would bring the number of active
        // ones from one to zero.
        role->setCurrentIndex(role->findText("Caixa"));
        test::click(test::button(dialog, "Guardar"));
        // The refusal is read while the dialog is still open; cancelling afterwards ends it
        // without saving.
        shown = static_cast<ui::FormDialog*>(dialog)->refusal();
        test::click(test::button(dialog, "Cancelar"));
    });
    test::click(row(_adminId)->editButton());
    QCOMPARE(shown, "Tem de haver pelo menos um administrador activo.");
    QCOMPARE(fieldText(*_app->storedUser(_adminId), "role"), "admin");
}

void UserManagementTest::saysSoWhenThereAreNoUsers() {
    const auto box = Auth::usersBox(_app->shop());
    // Removes the signed-in administrator's record too, leaving the box with no users at all.
    box->removeAll(box->keys());
    // A new screen is pushed after the box is emptied, so it loads an empty list. screen() then
    // has to find this one and not the screen opened by init, which still lists the administrator.
    _app->window().stack()->push(std::make_unique<UserManagementScreen>(_app->shop()));

    QCOMPARE(screen()->findChildren<UserRow*>().size(), 0);
    QStringList texts;
    for (QLabel* label : screen()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    QVERIFY2(texts.contains("Sem utilizadores."), qPrintable(texts.join('|')));
}

// Supplies main() and runs the test slots. The Q_OBJECT class is defined in this .cpp, so its moc
// file has to be included after it.
QTEST_MAIN(UserManagementTest)
#include "user_management_test.moc"
