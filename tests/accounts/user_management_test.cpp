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
    void emptyOrCancelledResetChangesNothing_data();
    void emptyOrCancelledResetChangesNothing();
    void saysSoWhenThereAreNoUsers();

private:
    UserManagementScreen* screen() const { return _app->visible<UserManagementScreen>(); }
    UserRow* row(const QString& id) const;
    // Opens "Novo Utilizador", fills it and presses `answer`.
    void addUser(const QString& name, const QString& username, const QString& password,
                 const QString& roleLabel, const QString& answer = "Criar");

    std::unique_ptr<TestApp> _app;
    QString _adminId;
};

void UserManagementTest::init() {
    _app = std::make_unique<TestApp>();
    _adminId = _app->addUser("Ana Admin", "admin", "Segredo1", "admin");
    _app->remember(_adminId);
    _app->start();
    auto* home = _app->visible<PharmaHome>();
    QVERIFY(home != nullptr);
    test::click(test::button(home, "Utilizadores"));
    QVERIFY(screen() != nullptr);
    QCOMPARE(screen()->title(), "Gestão de Utilizadores");
}

UserRow* UserManagementTest::row(const QString& id) const {
    for (UserRow* r : screen()->findChildren<UserRow*>()) {
        if (r->userId() == id) {
            return r;
        }
    }
    return nullptr;
}

void UserManagementTest::addUser(const QString& name, const QString& username,
                                 const QString& password, const QString& roleLabel,
                                 const QString& answer) {
    QString title;
    QString shownRole;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        auto* role = dialog->findChild<QComboBox*>();
        shownRole = role->currentText();
        QTest::keyClicks(test::field(dialog, "Nome completo"), name);
        QTest::keyClicks(test::field(dialog, "Username"), username);
        QTest::keyClicks(test::field(dialog, "Senha"), password);
        if (!roleLabel.isEmpty()) {
            role->setCurrentIndex(role->findText(roleLabel));
        }
        test::click(test::button(dialog, answer));
    });
    test::click(test::button(screen(), "Adicionar"));
    QCOMPARE(title, "Novo Utilizador");
    QCOMPARE(shownRole, "Farmacêutico");
}

void UserManagementTest::listsUsersOldestFirstWithTheirRoles() {
    const QString later = _app->addUser("Operador Um", "op1", "pw", "caixa");
    // Reopen the screen so that it loads the user created behind its back.
    _app->window().stack()->pop();
    test::click(test::button(_app->visible<PharmaHome>(), "Utilizadores"));

    const auto rows = screen()->findChildren<UserRow*>();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0]->userId(), _adminId);
    QCOMPARE(rows[1]->userId(), later);
    const auto labels = rows[1]->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : labels) {
        texts << label->text();
    }
    QVERIFY2(texts.contains("Operador Um  •  @op1"), qPrintable(texts.join('|')));
    QVERIFY(texts.contains("Caixa"));
}

void UserManagementTest::createsAUserWithTheDefaultRole() {
    addUser("Paulo Mucavele", "paulo", "pw", "");

    QCOMPARE(_app->toast(), "Utilizador criado.");
    const auto users = Auth::listUsers(_app->shop());
    QCOMPARE(users.size(), 2u);
    QCOMPARE(fieldText(users[1], "role"), "farmaceutico");
    QVERIFY(row(fieldText(users[1], "id")) != nullptr);
}

void UserManagementTest::createsACashierShownWithNameAndUsername() {
    addUser("  Operador Um ", " op1 ", " pw ", "Caixa");

    QCOMPARE(_app->toast(), "Utilizador criado.");
    const auto users = Auth::listUsers(_app->shop());
    QCOMPARE(users.size(), 2u);
    const store::Record& cashier = users[1];
    QCOMPARE(fieldText(cashier, "name"), "Operador Um");
    QCOMPARE(fieldText(cashier, "username"), "op1");
    QCOMPARE(fieldText(cashier, "role"), "caixa");
    QVERIFY(Auth::validateLogin(_app->shop(), "op1", " pw ").has_value());  // the password is not trimmed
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

    QTest::newRow("username taken in other case")
        << "Outra Ana"
        << "ADMIN"
        << "pw"
        << "Exception: Já existe um utilizador com esse username.";
    QTest::newRow("blank name") << "   "
                                << "novo"
                                << "pw"
                                << "Preencha todos os campos.";
    QTest::newRow("blank username") << "Novo"
                                    << "  "
                                    << "pw"
                                    << "Preencha todos os campos.";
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

    addUser(name, username, password, "Caixa");

    QCOMPARE(_app->toast(), message);
    QCOMPARE(Auth::usersBox(_app->shop())->count(), 1u);
    QCOMPARE(screen()->findChildren<UserRow*>().size(), 1);
}

void UserManagementTest::cancellingTheNewUserDialogChangesNothing() {
    addUser("Novo", "novo", "pw", "Caixa", "Cancelar");

    QCOMPARE(_app->toast(), "");
    QCOMPARE(Auth::usersBox(_app->shop())->count(), 1u);
}

void UserManagementTest::switchesAUserOffAndOnAgain() {
    addUser("Operador Um", "op1", "pw", "Caixa");
    const QString id = fieldText(Auth::listUsers(_app->shop())[1], "id");
    ui::SwitchButton* toggle = row(id)->switchButton();
    QVERIFY(toggle->isEnabled());
    QVERIFY(toggle->isChecked());
    QCOMPARE(toggle->toolTip(), "Desactivar");

    QTest::mouseClick(toggle, Qt::LeftButton);

    QVERIFY(!fieldIsTrue(*_app->storedUser(id), "active"));
    QVERIFY(!Auth::validateLogin(_app->shop(), "op1", "pw").has_value());
    toggle = row(id)->switchButton();
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->toolTip(), "Activar");
    QCOMPARE(row(id)->findChild<QLabel*>("status")->property("active").toBool(), false);

    QTest::mouseClick(toggle, Qt::LeftButton);

    QVERIFY(fieldIsTrue(*_app->storedUser(id), "active"));
    QVERIFY(Auth::validateLogin(_app->shop(), "op1", "pw").has_value());
    QCOMPARE(row(id)->switchButton()->toolTip(), "Desactivar");
    QCOMPARE(row(id)->findChild<QLabel*>("status")->property("active").toBool(), true);
}

void UserManagementTest::ownSwitchIsDisabled() {
    addUser("Outra Admin", "admin2", "pw", "Administrador");
    const QString other = fieldText(Auth::listUsers(_app->shop())[1], "id");

    QTest::mouseClick(row(_adminId)->switchButton(), Qt::LeftButton);
    QVERIFY(!row(_adminId)->switchButton()->isEnabled());
    QVERIFY(fieldIsTrue(*_app->storedUser(_adminId), "active"));

    // Another administrator can be switched off.
    QVERIFY(row(other)->switchButton()->isEnabled());
    QTest::mouseClick(row(other)->switchButton(), Qt::LeftButton);
    QVERIFY(!fieldIsTrue(*_app->storedUser(other), "active"));
}

void UserManagementTest::userWithoutActiveFlagShowsAsInactive() {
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

    QTest::mouseClick(shown->switchButton(), Qt::LeftButton);
    QVERIFY(fieldIsTrue(*_app->storedUser("u_9_legacy"), "active"));
    QCOMPARE(row("u_9_legacy")->switchButton()->toolTip(), "Desactivar");
}

void UserManagementTest::resetsAPassword() {
    addUser("Operador Um", "op1", "velha", "Caixa");
    const QString id = fieldText(Auth::listUsers(_app->shop())[1], "id");
    QString title;
    test::whenDialogOpens([&](QDialog* dialog) {
        title = dialog->windowTitle();
        QLineEdit* password = test::field(dialog, "Nova senha");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QTest::keyClicks(password, "  ");
        test::click(test::button(dialog, "Confirmar"));
    });

    test::click(row(id)->resetButton());

    QCOMPARE(title, "Resetar senha");
    QCOMPARE(row(id)->resetButton()->toolTip(), "Resetar senha");
    QCOMPARE(_app->window().messageBar()->waiting(), QStringList{"Senha actualizada."});
    QVERIFY(!Auth::validateLogin(_app->shop(), "op1", "velha").has_value());
    QVERIFY(Auth::validateLogin(_app->shop(), "op1", "  ").has_value());  // blanks are a password
}

void UserManagementTest::emptyOrCancelledResetChangesNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::newRow("empty password") << ""
                                    << "Confirmar";
    QTest::newRow("cancelled") << "nova"
                               << "Cancelar";
}

void UserManagementTest::emptyOrCancelledResetChangesNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    const QString saltBefore = fieldText(*_app->storedUser(_adminId), "salt");
    test::whenDialogOpens([&](QDialog* dialog) {
        QTest::keyClicks(test::field(dialog, "Nova senha"), typed);
        test::click(test::button(dialog, answer));
    });

    test::click(row(_adminId)->resetButton());

    QCOMPARE(_app->toast(), "");
    QCOMPARE(fieldText(*_app->storedUser(_adminId), "salt"), saltBefore);
    QVERIFY(Auth::validateLogin(_app->shop(), "admin", "Segredo1").has_value());
}

void UserManagementTest::saysSoWhenThereAreNoUsers() {
    const auto box = Auth::usersBox(_app->shop());
    box->removeAll(box->keys());
    _app->window().stack()->push(std::make_unique<UserManagementScreen>(_app->shop()));

    QCOMPARE(screen()->findChildren<UserRow*>().size(), 0);
    QStringList texts;
    for (QLabel* label : screen()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    QVERIFY2(texts.contains("Sem utilizadores."), qPrintable(texts.join('|')));
}

QTEST_MAIN(UserManagementTest)
#include "user_management_test.moc"
