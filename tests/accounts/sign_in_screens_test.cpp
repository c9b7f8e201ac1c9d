/*
 * Drives first-run setup and sign-in through the application's window: fields are found by their
 * label, filled, and submitted by button or Enter. A first run goes from the administrator screen
 * to the shop details and then home; when a user exists already, the sign-in screen comes first.
 * Each test checks the visible screen and the message shown, and many also check what was stored.
 * Users needed beforehand are added through TestApp, before start where they should decide which
 * screen opens.
 */
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "accounts/auth.h"
#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "common/record_access.h"
#include "documents/shop_settings.h"
#include "documents/ui/shop_setup_screen.h"
#include "reports/report_settings.h"
#include "shell/pharma_home.h"
#include "support/test_app.h"
#include "ui/busy_button.h"
#include "ui/icons.h"
#include "ui/screen_stack.h"
#include "ui/title_bar.h"

using namespace velastra;
using velastra::test::TestApp;

// The first-administrator and sign-in screens, driven through the real window.
class SignInScreensTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so no row sees the users
    // or settings of another.
    void init() { _app = std::make_unique<TestApp>(); }
    void cleanup() { _app.reset(); }

    void firstRunCreatesTheAdministratorAndLandsOnHome();
    void shopSetupChecksItsFields_data();
    void shopSetupChecksItsFields();
    void createAdminChecksItsFields_data();
    void createAdminChecksItsFields();
    void doublePressCreatesOneAdministrator();
    void createAdminShowsTheRefusalWhenUsersAppeared();
    void signInIgnoresLetterCaseAndSpacesOfTheUsername();
    void refusedSignIns_data();
    void refusedSignIns();
    void eyeButtonShowsAndHidesThePassword();

private:
    // Fills the four fields of the first-administrator screen and presses "Criar Admin".
    void submitAdmin(const QString& name, const QString& username, const QString& password,
                     const QString& confirmation);
    // Fills the shop's first details and presses "Guardar".
    void submitShop(const QString& name, const QString& address, const QString& nuit);
    std::unique_ptr<TestApp> _app;
};

// The administrator screen must be the visible one. A failed QVERIFY returns from this helper
// only, so callers check the outcome themselves.
void SignInScreensTest::submitAdmin(const QString& name, const QString& username,
                                    const QString& password, const QString& confirmation) {
    auto* screen = _app->visible<CreateAdminScreen>();
    QVERIFY(screen != nullptr);
    test::typeInto(screen, "Nome completo", name);
    test::typeInto(screen, "Username", username);
    test::typeInto(screen, "Senha", password);
    test::typeInto(screen, "Confirmar senha", confirmation);
    test::click(test::button(screen, "Criar Admin"));
}

// Expects the shop screen to be visible already, which is the case right after the administrator
// has been created.
void SignInScreensTest::submitShop(const QString& name, const QString& address,
                                   const QString& nuit) {
    auto* screen = _app->visible<ShopSetupScreen>();
    QVERIFY(screen != nullptr);
    QCOMPARE(screen->title(), "Configuração Inicial — Farmácia");
    test::typeInto(screen, "Nome da farmácia", name);
    test::typeInto(screen, "Endereço (opcional)", address);
    test::typeInto(screen, "NUIT (opcional)", nuit);
    test::click(test::button(screen, "Guardar"));
}

void SignInScreensTest::shopSetupChecksItsFields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nuit");
    // Decides which half of the test runs: with a message the screen must stay, without one home
    // must open.
    QTest::addColumn<QString>("message");     // empty: stored, and home is shown
    QTest::addColumn<QString>("storedNuit");  // when stored

    QTest::newRow("no name") << ""
                             << "400123456"
                             << "Indique o nome da farmácia."
                             << "";
    QTest::newRow("blank name") << "   "
                                << ""
                                << "Indique o nome da farmácia."
                                << "";
    // One digit short of nine. The message quotes the number as it was typed.
    QTest::newRow("eight digits") << "Farmacia Boa Saude"
                                  << "40012345"
                                  << "NUIT inválido: \"40012345\". O NUIT tem 9 algarismos."
                                  << "";
    QTest::newRow("a letter") << "Farmacia Boa Saude"
                              << "40012345X"
                              << "NUIT inválido: \"40012345X\". O NUIT tem 9 algarismos."
                              << "";
    // The NUIT may be left empty; one that is given must have nine digits.
    QTest::newRow("no NUIT yet") << "Farmacia Boa Saude"
                                 << ""
                                 << ""
                                 << "";
    // The blanks between the groups are removed before the digits are counted and stored, and the
    // name loses its outer blanks.
    QTest::newRow("in groups") << " Farmacia Boa Saude "
                               << "400 123 456"
                               << ""
                               << "400123456";
}

// After the first administrator the shop's own details: its receipts never show another
// business's, whatever is left empty.
void SignInScreensTest::shopSetupChecksItsFields() {
    QFETCH(QString, name);
    QFETCH(QString, nuit);
    QFETCH(QString, message);
    QFETCH(QString, storedNuit);
    // Started without any user, so the administrator screen comes first and the shop screen
    // follows it.
    _app->start();
    submitAdmin("Ana Admin", "admin", "Segredo1", "Segredo1");
    submitShop(name, "", nuit);

    if (!message.isEmpty()) {
        QCOMPARE(_app->toast(), message);
        QVERIFY(_app->visible<ShopSetupScreen>() != nullptr);
        // After a refusal the setup still counts as pending, and the typed NUIT stays in its field
        // to be corrected.
        QVERIFY(shopSetupPending(_app->shop()));
        QCOMPARE(test::field(_app->visibleScreen(), "NUIT (opcional)")->text(), nuit);
        return;
    }
    QVERIFY(_app->visible<PharmaHome>() != nullptr);
    // Depth 1 means that home is the only screen on the stack, so neither setup screen can be
    // returned to.
    QCOMPARE(_app->window().stack()->depth(), 1);
    QVERIFY(!shopSetupPending(_app->shop()));
    const ReceiptShop shop = readReceiptShop(_app->shop());
    QCOMPARE(shop.name, "Farmacia Boa Saude");
    // Details left out read back as empty texts, while the footer gets a standard sentence.
    QCOMPARE(shop.address, "");
    QCOMPARE(shop.phone, "");
    QCOMPARE(shop.nuit, storedNuit);
    QCOMPARE(shop.footer, "Obrigado pela preferência!");
    // The reports read the shop's name through settings of their own, so one submit has to serve
    // both.
    QCOMPARE(readReportShop(_app->shop()).name, "Farmacia Boa Saude");
}

void SignInScreensTest::firstRunCreatesTheAdministratorAndLandsOnHome() {
    _app->start();
    auto* screen = _app->visible<CreateAdminScreen>();
    QVERIFY(screen != nullptr);
    QCOMPARE(screen->title(), "Configuração Inicial — Admin");
    // Both password fields start hidden.
    QCOMPARE(test::field(screen, "Senha")->echoMode(), QLineEdit::Password);
    QCOMPARE(test::field(screen, "Confirmar senha")->echoMode(), QLineEdit::Password);

    // Typed from the keyboard: Enter in the confirmation creates the administrator.
    test::typeInto(screen, "Nome completo", "  Ana Admin ");
    // The blanks around the name and the username must be gone from the stored record checked
    // below.
    test::typeInto(screen, "Username", " admin ");
    test::typeInto(screen, "Senha", "Segredo1");
    test::typeInto(screen, "Confirmar senha", "Segredo1");
    QTest::keyClick(test::field(screen, "Confirmar senha"), Qt::Key_Return);
    submitShop("Farmacia Boa Saude", "Av. Eduardo Mondlane 12, Maputo", "400123456");

    auto* home = _app->visible<PharmaHome>();
    QVERIFY(home != nullptr);
    QCOMPARE(_app->window().stack()->depth(), 1);
    // isVisibleTo asks whether the button would show if home were shown, so the answer does not
    // depend on the state of the window itself.
    QVERIFY(!home->titleBar()->backButton()->isVisibleTo(home));
    const auto users = Auth::listUsers(_app->shop());
    QCOMPARE(users.size(), 1u);
    QCOMPARE(fieldText(users[0], "name"), "Ana Admin");
    QCOMPARE(fieldText(users[0], "username"), "admin");
    QCOMPARE(fieldText(users[0], "role"), "admin");
    // Creating the first administrator also signs them in: the remembered id is already theirs
    // without a visit to the sign-in screen.
    QCOMPARE(_app->rememberedId(), fieldText(users[0], "id"));
    QVERIFY(Auth::validateLogin(_app->shop(), "admin", "Segredo1").has_value());
}

// Rows with a plain message are stopped by the screen itself. Rows whose message begins with
// "Exception: " pass those checks and are refused by Auth.
void SignInScreensTest::createAdminChecksItsFields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");  // empty: the administrator is created

    QTest::newRow("no name") << ""
                             << "admin"
                             << "senha-forte"
                             << "senha-forte"
                             << "Preencha todos os campos.";
    // Names and usernames made only of blanks count as missing.
    QTest::newRow("blank name") << "   "
                                << "admin"
                                << "senha-forte"
                                << "senha-forte"
                                << "Preencha todos os campos.";
    QTest::newRow("blank username") << "Ana"
                                    << "  "
                                    << "senha-forte"
                                    << "senha-forte"
                                    << "Preencha todos os campos.";
    QTest::newRow("no password") << "Ana"
                                 << "admin"
                                 << ""
                                 << "senha-forte"
                                 << "Preencha todos os campos.";
    QTest::newRow("no confirmation") << "Ana"
                                     << "admin"
                                     << "senha-forte"
                                     << ""
                                     << "Preencha todos os campos.";
    // "Segredo" has seven characters and would be too short as well. The message shows that the
    // confirmation is compared, with exact case, before the password rules are applied.
    QTest::newRow("confirmation in other case") << "Ana"
                                                << "admin"
                                                << "Segredo"
                                                << "segredo"
                                                << "As senhas não coincidem.";
    QTest::newRow("confirmation with a trailing space") << "Ana"
                                                        << "admin"
                                                        << "senha-forte"
                                                        << "pw "
                                                        << "As senhas não coincidem.";
    // Passwords are not trimmed: the blanks at both ends are part of the password and are needed
    // again at sign-in.
    QTest::newRow("blanks kept as typed") << "Ana"
                                          << "admin"
                                          << "  senha forte "
                                          << "  senha forte "
                                          << "";
    QTest::newRow("too short") << "Ana"
                               << "admin"
                               << "curta12"
                               << "curta12"
                               << "Exception: A palavra-passe deve ter pelo menos 8 caracteres.";
    // Eight blanks are not treated as an empty field. They are long enough too, so the refusal
    // comes from the rule on one repeated character.
    QTest::newRow("one character repeated") << "Ana"
                                            << "admin"
                                            << "        "
                                            << "        "
                                            << "Exception: A palavra-passe não pode ser um só "
                                               "carácter repetido.";
    // The password differs from the username only in its capital letter, which the rule ignores.
    QTest::newRow("the username") << "Ana"
                                  << "administrador"
                                  << "Administrador"
                                  << "Administrador"
                                  << "Exception: A palavra-passe não pode ser igual ao nome de "
                                     "utilizador.";
}

void SignInScreensTest::createAdminChecksItsFields() {
    QFETCH(QString, name);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    _app->start();

    submitAdmin(name, username, password, confirmation);

    // An accepted row ends on the shop screen, and the password must sign in exactly as it was
    // typed.
    if (message.isEmpty()) {
        QVERIFY(_app->visible<ShopSetupScreen>() != nullptr);
        QVERIFY(Auth::validateLogin(_app->shop(), username, password).has_value());
        return;
    }
    QCOMPARE(_app->toast(), message);
    auto* screen = _app->visible<CreateAdminScreen>();
    QVERIFY(screen != nullptr);
    // Nothing typed is lost.
    QCOMPARE(test::field(screen, "Nome completo")->text(), name);
    QCOMPARE(test::field(screen, "Senha")->text(), password);
    // A refusal must leave the users box empty, or the next try would fail because a user exists.
    QVERIFY(!Auth::hasAnyUser(_app->shop()));
    // The button has to be usable again after a refusal, otherwise the user could not retry.
    QVERIFY(test::button(screen, "Criar Admin")->isEnabled());
}

void SignInScreensTest::doublePressCreatesOneAdministrator() {
    _app->start();
    auto* screen = _app->visible<CreateAdminScreen>();
    QVERIFY(screen != nullptr);
    test::typeInto(screen, "Nome completo", "Ana");
    test::typeInto(screen, "Username", "admin");
    test::typeInto(screen, "Senha", "senha-forte");
    test::typeInto(screen, "Confirmar senha", "senha-forte");
    QAbstractButton* create = test::button(screen, "Criar Admin");

    // Both presses arrive before the event loop has run: the second one meets the busy
    // screen, not a second createFirstAdmin and its refusal.
    QTest::mouseClick(create, Qt::LeftButton);
    // mouseClick delivers its event directly, without waiting for the event loop, so the second
    // press follows as soon as the first has been handled.
    QTest::mouseClick(create, Qt::LeftButton);

    QCOMPARE(Auth::usersBox(_app->shop())->count(), 1u);
    // An empty toast shows that the second press did not even lead to a refusal.
    QCOMPARE(_app->toast(), "");
    // After a success the button stays busy and disabled, unlike after a refusal, so it cannot
    // start another creation.
    QVERIFY(static_cast<ui::BusyButton*>(create)->isBusy());
    QVERIFY(!create->isEnabled());
    QVERIFY(_app->visible<ShopSetupScreen>() != nullptr);
}

void SignInScreensTest::createAdminShowsTheRefusalWhenUsersAppeared() {
    // The box is empty at this point, which is what makes the administrator screen open.
    _app->start();
    // Someone else created a user after the root had chosen.
    _app->addUser("Outro", "outro", "senha-forte", "caixa");

    submitAdmin("Ana", "admin", "senha-forte", "senha-forte");

    QCOMPARE(_app->toast(), "Exception: Já existem utilizadores.");
    auto* screen = _app->visible<CreateAdminScreen>();
    QVERIFY(screen != nullptr);
    QVERIFY(test::button(screen, "Criar Admin")->isEnabled());
    // The one user is the one added behind the screen's back; no administrator was stored beside
    // it and nobody was signed in.
    QCOMPARE(Auth::usersBox(_app->shop())->count(), 1u);
    QCOMPARE(_app->rememberedId(), "");
}

void SignInScreensTest::signInIgnoresLetterCaseAndSpacesOfTheUsername() {
    // Added before start, so that the sign-in screen opens instead of the first-run one.
    const QString id = _app->addUser("Maria", "maria", "Segredo1", "caixa");
    _app->start();
    auto* screen = _app->visible<LoginScreen>();
    QVERIFY(screen != nullptr);
    QCOMPARE(screen->title(), "Entrar — Velastra");

    // Two steps make this match: the screen removes the outer blanks, and Auth ignores letter
    // case. Auth alone would not accept a username with a trailing blank.
    test::typeInto(screen, "Username", "  MARIA ");
    test::typeInto(screen, "Senha", "Segredo1");
    // Enter in the password signs in, as the button does.
    QTest::keyClick(test::field(screen, "Senha"), Qt::Key_Return);

    auto* home = _app->visible<PharmaHome>();
    QVERIFY(home != nullptr);
    // Nothing lies beneath home: no way back to the sign-in screen.
    QCOMPARE(_app->window().stack()->depth(), 1);
    QVERIFY(!home->titleBar()->backButton()->isVisibleTo(home));
    // A sign-in is remembered by the id of the user, not by the username that was typed.
    QCOMPARE(_app->rememberedId(), id);
}

void SignInScreensTest::refusedSignIns_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    // A wrong password, an unknown username and a switched-off user share one sentence, so the
    // message does not reveal which of them applied.
    const QString refused = QStringLiteral("Credenciais inválidas ou utilizador inactivo.");
    QTest::newRow("wrong password") << "maria"
                                    << "segredo1" << refused;
    QTest::newRow("password with a trailing space") << "maria"
                                                    << "Segredo1 " << refused;
    QTest::newRow("unknown user") << "joao"
                                  << "Segredo1" << refused;
    QTest::newRow("switched-off user") << "desligado"
                                       << "Segredo1" << refused;
    // Missing input is caught before the credentials are judged and has a message of its own. A
    // username of blanks counts as missing.
    QTest::newRow("no username") << "   "
                                 << "Segredo1"
                                 << "Indique username e senha.";
    QTest::newRow("no password") << "maria"
                                 << ""
                                 << "Indique username e senha.";
}

void SignInScreensTest::refusedSignIns() {
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, message);
    _app->addUser("Maria", "maria", "Segredo1", "caixa");
    // addUser returns the new id, which is passed straight on to switch that user off.
    Auth::setActive(_app->shop(), _app->addUser("Desligado", "desligado", "Segredo1", "caixa"),
                    false);
    _app->start();
    auto* screen = _app->visible<LoginScreen>();
    QVERIFY(screen != nullptr);

    test::typeInto(screen, "Username", username);
    test::typeInto(screen, "Senha", password);
    test::click(test::button(screen, "Entrar"));

    QCOMPARE(_app->toast(), message);
    // The very same screen object must still be visible, not a fresh one in its place.
    QCOMPARE(_app->visible<LoginScreen>(), screen);
    QVERIFY(test::button(screen, "Entrar")->isEnabled());
    // Nobody may be remembered after a refused sign-in.
    QCOMPARE(_app->rememberedId(), "");
}

void SignInScreensTest::eyeButtonShowsAndHidesThePassword() {
    _app->addUser("Maria", "maria", "Segredo1", "caixa");
    _app->start();
    auto* screen = _app->visible<LoginScreen>();
    QVERIFY(screen != nullptr);
    QLineEdit* password = test::field(screen, "Senha");
    QTest::keyClicks(password, "Segredo1");
    // A QLineEdit shows an action placed inside it as a tool button, so the eye is found as a
    // child of the field and not under a name of its own.
    auto* eye = password->findChild<QToolButton*>();
    QVERIFY(eye != nullptr);
    auto* action = screen->findChild<QAction*>("showPassword");
    QVERIFY(action != nullptr);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The action carries the number of its icon as data, which can be compared where a drawn icon
    // could not easily be. The icon shows what a press will do: Visibility while the text is
    // hidden, VisibilityOff while it is shown.
    QCOMPARE(action->data().toUInt(), static_cast<uint>(ui::Icon::Visibility));

    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCOMPARE(action->data().toUInt(), static_cast<uint>(ui::Icon::VisibilityOff));
    // Switching the echo mode must leave the typed text untouched, in both directions.
    QCOMPARE(password->text(), "Segredo1");

    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->text(), "Segredo1");
}

// The macro supplies main with an application object and runs the private slots. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(SignInScreensTest)
#include "sign_in_screens_test.moc"
