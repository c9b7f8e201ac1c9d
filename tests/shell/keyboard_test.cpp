#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "accounts/auth.h"
#include "accounts/lock_settings.h"
#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "accounts/ui/user_management_screen.h"
#include "accounts/ui/user_row.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "common/shop.h"
#include "documents/ui/shop_setup_screen.h"
#include "products/products_repo.h"
#include "products/ui/product_row_delegate.h"
#include "products/ui/products_screen.h"
#include "recording_print_service.h"
#include "screen_driver.h"
#include "shell/folder_service.h"
#include "shell/module_card.h"
#include "shell/pharma_home.h"
#include "store/settings_keys.h"
#include "support/test_app.h"
#include "sync/ui/server_screen.h"
#include "ui/screen_stack.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

using namespace velastra;
using velastra::test::TestApp;

namespace {

// The folder dialog's double: answers "no folder" and counts the asks.
class NoFolder final : public FolderService {
public:
    std::optional<QString> chooseFolder(const QString&, const QString&) override {
        ++asked;
        return std::nullopt;
    }
    int asked = 0;
};

// Every record of every box, as "box/key" and value, but the time of the last activity,
// which any key press may move on.
using StoreContents = std::vector<std::pair<std::string, store::Value>>;

StoreContents storeContents(Shop& shop) {
    StoreContents contents;
    for (const char* name : boxes::kStartupOrder) {
        shop.box(name)->forEachValue([&](const store::Key& key, store::Value value) {
            const std::string id =
                key.isNumber() ? std::to_string(key.number()) : std::string(key.text());
            if (!(std::string_view(name) == settings::kBox && id == settings::kLastActivity)) {
                contents.emplace_back(std::string(name) + "/" + id, std::move(value));
            }
            return true;
        });
    }
    return contents;
}

// A dialog just opened takes the keyboard once the window system has made it active.
void waitUntilActive(QDialog* dialog) {
    if (!QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); })) {
        qWarning("the dialog %s is not active", qPrintable(dialog->windowTitle()));
    }
}

// The widget the keyboard types into now; a failed test when there is none.
QWidget* focused() {
    QWidget* widget = QApplication::focusWidget();
    if (widget == nullptr) {
        qWarning("nothing has the focus");
    }
    return widget;
}

// A key pressed as a person presses it: on whatever has the focus.
void press(Qt::Key key) {
    if (QWidget* widget = focused()) {
        QTest::keyClick(widget, key);
    }
}

QString focusedName() {
    QWidget* widget = QApplication::focusWidget();
    return widget != nullptr ? widget->accessibleName() : QStringLiteral("(nothing)");
}

// How far `color` is from `wanted`, the largest of the three channels' differences.
int distance(const QColor& color, const QColor& wanted) {
    return std::max({std::abs(color.red() - wanted.red()), std::abs(color.green() - wanted.green()),
                     std::abs(color.blue() - wanted.blue())});
}

}  // namespace

// The keyboard reaches everything: where the focus is when each form opens, typed fields and
// Tab, Esc on each screen and in each dialog, and every action of the home screen by Tab and
// Enter. Real window, real boxes.
class KeyboardTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formsOpenWithTheFirstEmptyFieldFocused_data();
    void formsOpenWithTheFirstEmptyFieldFocused();
    void typingAndTabLandEachTextInItsField_data();
    void typingAndTabLandEachTextInItsField();
    void escapeGoesBackFromEachScreen_data();
    void escapeGoesBackFromEachScreen();
    void escapeClosesEachDialogStoringNothing_data();
    void escapeClosesEachDialogStoringNothing();
    void everyHomeActionIsReachedByTabAndEnter();
    void theFocusedCardAndActionAreMarked();

private:
    // A signed-in user of `role` on the home screen, with the printer and folder doubles.
    PharmaHome* startHome(const QString& role);
    // Shows the form `form` names, as a person reaches it; for a dialog, `onOpen` runs while
    // it is open.
    void reachForm(const QString& form, const std::function<void(QDialog*)>& onOpen);
    // From the home screen, the screen where the dialog `title` opens.
    void goToDialogScreen(const QString& title);
    // The press that opens the dialog `title` there.
    void openDialog(const QString& title);
    void openCard(const QString& title);
    void pressRowButton(ProductRowDelegate::Button button);
    QAbstractButton* homeAction(const QString& name) const;

    std::unique_ptr<TestApp> _app;
    std::shared_ptr<test::RecordingPrintService> _print;
    std::shared_ptr<NoFolder> _folders;
    QString _adminId;
};

void KeyboardTest::init() {
    _app = std::make_unique<TestApp>();
    _print = std::make_shared<test::RecordingPrintService>();
    _print->installed = {"Recibos"};
    _folders = std::make_shared<NoFolder>();
}

void KeyboardTest::cleanup() {
    _app.reset();
}

PharmaHome* KeyboardTest::startHome(const QString& role) {
    _adminId = _app->addUser("Ana Admin", "ana", "senha-forte", role);
    _app->remember(_adminId);
    ModuleServices services;
    services.print = _print;
    services.folders = _folders;
    _app->start(services);
    if (!QTest::qWaitForWindowActive(&_app->window())) {
        qWarning("the window is not active");
    }
    return _app->visible<PharmaHome>();
}

QAbstractButton* KeyboardTest::homeAction(const QString& name) const {
    return test::button(_app->visible<PharmaHome>(), name);
}

void KeyboardTest::reachForm(const QString& form, const std::function<void(QDialog*)>& onOpen) {
    if (form == "sign-in") {
        _app->addUser("Ana Admin", "ana", "senha-forte", "admin");
        _app->start();
    } else if (form == "sign-in of the user left") {
        // Remembered, but the till was left past the lock time: the user signs in again,
        // named already.
        const QString id = _app->addUser("Ana Admin", "ana", "senha-forte", "admin");
        _app->remember(id);
        writeLastActivity(_app->shop(), clock::now().addDays(-1));
        _app->start();
    } else if (form == "first administrator") {
        _app->start();
    } else if (form == "shop set-up") {
        _app->start();
        auto* admin = _app->visible<CreateAdminScreen>();
        QVERIFY(admin != nullptr);
        test::typeInto(admin, "Nome completo", "Ana Admin");
        test::typeInto(admin, "Username", "ana");
        test::typeInto(admin, "Senha", "senha-forte");
        test::typeInto(admin, "Confirmar senha", "senha-forte");
        test::click(test::button(admin, "Criar Admin"));
        QVERIFY(_app->visible<ShopSetupScreen>() != nullptr);
    } else {
        // A dialog: opened from the screen it belongs to.
        startHome("admin");
        goToDialogScreen(form);
        test::whenDialogOpens(onOpen);
        openDialog(form);
        return;
    }
    QVERIFY(QTest::qWaitForWindowActive(&_app->window()));
}

void KeyboardTest::goToDialogScreen(const QString& title) {
    if (title == "Novo Utilizador" || title == "Editar Utilizador" || title == "Resetar senha") {
        test::click(homeAction("Utilizadores"));
        QVERIFY(_app->visible<UserManagementScreen>() != nullptr);
    } else if (title == "Novo Produto" || title == "Editar Produto" ||
               title == "Remover produto?" || title == "Colar lista de nomes (um por linha)") {
        ProductsRepo::create(_app->shop(), "Benuron", 4, QDate(2030, 1, 1), 25.0, 0.0, 0, _adminId);
        openCard("Produtos & Stock");
        auto* products = _app->visible<ProductsScreen>();
        QVERIFY(products != nullptr);
        QVERIFY(QTest::qWaitFor([products] { return test::rowsLaidOut(products->list()); }));
    } else if (title == "Adicionar Stock (Entrada)" || title == "Abater Stock") {
        ProductsRepo::create(_app->shop(), "Benuron", 4, QDate(2030, 1, 1), 25.0, 0.0, 0, _adminId);
        openCard("Movimentos de Stock");
        QCOMPARE(_app->visibleScreen()->title(), "Movimentos de Stock");
    } else if (title == "Nova Despesa") {
        openCard("Despesas");
        QCOMPARE(_app->visibleScreen()->title(), "Despesas");
    } else if (title == "Ligar ao servidor") {
        test::click(homeAction("Servidor"));
        QVERIFY(_app->visible<ServerScreen>() != nullptr);
    }
    // "Impressora de recibos" opens from the home screen itself.
}

void KeyboardTest::openCard(const QString& title) {
    for (ModuleCard* card : _app->visibleScreen()->findChildren<ModuleCard*>()) {
        if (card->title() == title) {
            QTest::mouseClick(card, Qt::LeftButton);
            return;
        }
    }
    qWarning("no card %s", qPrintable(title));
}

void KeyboardTest::pressRowButton(ProductRowDelegate::Button button) {
    QListView* list = _app->visible<ProductsScreen>()->list();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      ProductRowDelegate::buttonRect(row, button).center());
}

void KeyboardTest::openDialog(const QString& title) {
    ui::Screen* shown = _app->visibleScreen();
    if (title == "Novo Utilizador") {
        test::click(test::button(shown, "Adicionar"));
    } else if (title == "Editar Utilizador" || title == "Resetar senha") {
        for (UserRow* row : shown->findChildren<UserRow*>()) {
            if (row->userId() == _adminId) {
                test::click(title == "Resetar senha" ? row->resetButton() : row->editButton());
            }
        }
    } else if (title == "Novo Produto") {
        test::chooseFromMenu(_app->visible<ProductsScreen>()->addMenuButton(), "Adicionar Produto");
    } else if (title == "Colar lista de nomes (um por linha)") {
        test::chooseFromMenu(_app->visible<ProductsScreen>()->addMenuButton(), "Importar de Texto");
    } else if (title == "Editar Produto") {
        pressRowButton(ProductRowDelegate::Button::Edit);
    } else if (title == "Remover produto?") {
        pressRowButton(ProductRowDelegate::Button::Remove);
    } else if (title == "Adicionar Stock (Entrada)") {
        test::click(test::button(shown, "Adicionar Stock"));
    } else if (title == "Abater Stock") {
        test::click(test::button(shown, "Abater Stock"));
    } else if (title == "Nova Despesa") {
        test::click(test::button(shown, "Nova Despesa"));
    } else if (title == "Ligar ao servidor") {
        test::click(test::button(shown, "Ligar"));
    } else if (title == "Impressora de recibos") {
        test::click(homeAction("Impressora de recibos"));
    }
}

void KeyboardTest::formsOpenWithTheFirstEmptyFieldFocused_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("focusedField");

    QTest::newRow("sign-in") << "sign-in"
                             << "Username";
    QTest::newRow("sign-in, named") << "sign-in of the user left"
                                    << "Senha";
    QTest::newRow("first administrator") << "first administrator"
                                         << "Nome completo";
    QTest::newRow("shop set-up") << "shop set-up"
                                 << "Nome da farmácia";
    QTest::newRow("new user") << "Novo Utilizador"
                              << "Nome completo";
    QTest::newRow("password reset") << "Resetar senha"
                                    << "Nova senha";
    QTest::newRow("new product") << "Novo Produto"
                                 << "Nome";
    QTest::newRow("new expense") << "Nova Despesa"
                                 << "Descrição";
}

// Whatever is typed first goes where it belongs: never into nothing, never a password into
// a name.
void KeyboardTest::formsOpenWithTheFirstEmptyFieldFocused() {
    QFETCH(QString, form);
    QFETCH(QString, focusedField);
    QString atOpening;
    bool opened = false;
    reachForm(form, [&](QDialog* dialog) {
        waitUntilActive(dialog);
        atOpening = focusedName();
        opened = true;
        dialog->reject();
    });
    if (!opened) {
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        atOpening = focusedName();
    }
    QCOMPARE(atOpening, focusedField);
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!opened) {
        // A screen's field, empty unless it is the one after a given username.
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->text(), "");
    }
}

void KeyboardTest::typingAndTabLandEachTextInItsField_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("fields");  // in Tab order, from the first focused

    QTest::newRow("sign-in") << "sign-in" << QStringList{"Username", "Senha"};
    QTest::newRow("first administrator")
        << "first administrator"
        << QStringList{"Nome completo", "Username", "Senha", "Confirmar senha"};
    QTest::newRow("shop set-up") << "shop set-up"
                                 << QStringList{"Nome da farmácia", "Endereço (opcional)",
                                                "Telefone (opcional)", "NUIT (opcional)",
                                                "Mensagem do recibo (opcional)"};
    QTest::newRow("new user") << "Novo Utilizador"
                              << QStringList{"Nome completo", "Username", "Senha"};
}

// Typed as a person types: a text, Tab, the next text; each lands in its own field, and a
// password is never shown.
void KeyboardTest::typingAndTabLandEachTextInItsField() {
    QFETCH(QString, form);
    QFETCH(QStringList, fields);
    QStringList landed;
    QStringList hidden;
    const auto typeThrough = [&](QWidget* root) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                press(Qt::Key_Tab);
            }
            QTest::keyClicks(focused(), QStringLiteral("texto%1").arg(i));
        }
        for (const QString& label : fields) {
            QLineEdit* edit = test::field(root, label);
            landed << (edit != nullptr ? edit->text() : QString());
            if (edit != nullptr && edit->echoMode() == QLineEdit::Password) {
                hidden << label;
            }
        }
    };
    bool opened = false;
    reachForm(form, [&](QDialog* dialog) {
        waitUntilActive(dialog);
        opened = true;
        typeThrough(dialog);
        dialog->reject();
    });
    if (!opened) {
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        typeThrough(_app->visibleScreen());
    }
    QStringList expected;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        expected << QStringLiteral("texto%1").arg(i);
    }
    QCOMPARE(landed, expected);
    QStringList passwords;
    for (const QString& label : fields) {
        if (label.contains("senha", Qt::CaseInsensitive)) {
            passwords << label;
        }
    }
    QCOMPARE(hidden, passwords);
}

void KeyboardTest::escapeGoesBackFromEachScreen_data() {
    QTest::addColumn<QString>("opener");  // the card or action of the home screen
    QTest::addColumn<QString>("field");   // where Esc is pressed; empty: where the screen
                                          // put the focus; "(the screen)": on no field
    QTest::addColumn<bool>("goesBack");
    QTest::addColumn<bool>("saleUnderWay");  // at the till: a product in the cart

    QTest::newRow("Produtos & Stock") << "Produtos & Stock"
                                      << "" << true << false;
    QTest::newRow("Produtos & Stock, in its search") << "Produtos & Stock"
                                                     << "Pesquisar por nome" << true << false;
    QTest::newRow("Movimentos de Stock") << "Movimentos de Stock"
                                         << "" << true << false;
    QTest::newRow("Despesas") << "Despesas"
                              << "" << true << false;
    QTest::newRow("Relatórios") << "Relatórios"
                                << "" << true << false;
    QTest::newRow("Utilizadores") << "Utilizadores"
                                  << "" << true << false;
    QTest::newRow("Servidor") << "Servidor"
                              << "" << true << false;
    // Going back empties the cart: from the till Esc goes back only while it is empty.
    QTest::newRow("Caixa (POS)") << "Caixa (POS)"
                                 << "" << true << false;
    QTest::newRow("Caixa (POS), outside its search") << "Caixa (POS)"
                                                     << "(the screen)" << true << false;
    QTest::newRow("Caixa (POS), a sale under way") << "Caixa (POS)"
                                                   << "" << false << true;
    QTest::newRow("Caixa (POS), a sale under way, outside its search")
        << "Caixa (POS)"
        << "(the screen)" << false << true;
}

void KeyboardTest::escapeGoesBackFromEachScreen() {
    QFETCH(QString, opener);
    QFETCH(QString, field);
    QFETCH(bool, goesBack);
    QFETCH(bool, saleUnderWay);
    PharmaHome* home = startHome("admin");
    QVERIFY(home != nullptr);
    if (saleUnderWay) {
        ProductsRepo::create(_app->shop(), "Benuron", 4, QDate(2030, 1, 1), 25.0, 0.0, 0, _adminId,
                             "5601234567890");
    }
    QWidget* start = nullptr;
    for (QWidget* candidate : home->findChildren<QWidget*>()) {
        if (candidate->accessibleName() == opener &&
            (qobject_cast<ModuleCard*>(candidate) != nullptr ||
             qobject_cast<QToolButton*>(candidate) != nullptr)) {
            start = candidate;
        }
    }
    QVERIFY(start != nullptr);
    // Reached and pressed by the keyboard.
    start->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ui::Screen* opened = _app->visibleScreen();
    QVERIFY(opened != home);
    QCOMPARE(_app->window().stack()->depth(), 2);
    QTest::qWait(0);  // the till puts the focus in its search once shown
    if (saleUnderWay) {
        // A code typed by hand and Enter: the product goes into the cart.
        QTest::keyClicks(QApplication::focusWidget(), "5601234567890");
        press(Qt::Key_Return);
    }
    if (field == "(the screen)") {
        opened->setFocus(Qt::MouseFocusReason);
    } else if (!field.isEmpty()) {
        test::field(opened, field)->setFocus(Qt::TabFocusReason);
    }

    press(Qt::Key_Escape);

    if (goesBack) {
        QCOMPARE(_app->visibleScreen(), home);
        QCOMPARE(_app->window().stack()->depth(), 1);
        // Back where the user left: the card or action that opened the screen.
        QCOMPARE(QApplication::focusWidget(), start);
    } else {
        QCOMPARE(_app->visibleScreen(), opened);
        QCOMPARE(_app->window().stack()->depth(), 2);
    }
}

void KeyboardTest::escapeClosesEachDialogStoringNothing_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");  // into the field that has the focus

    QTest::newRow("Novo Utilizador") << "Novo Utilizador"
                                     << "Rui Operador";
    QTest::newRow("Editar Utilizador") << "Editar Utilizador"
                                       << " Mudada";
    QTest::newRow("Resetar senha") << "Resetar senha"
                                   << "Outra-senha-1";
    QTest::newRow("Novo Produto") << "Novo Produto"
                                  << "Aspirina";
    QTest::newRow("Editar Produto") << "Editar Produto"
                                    << " Forte";
    QTest::newRow("Remover produto?") << "Remover produto?"
                                      << "";
    QTest::newRow("Colar lista de nomes") << "Colar lista de nomes (um por linha)"
                                          << "Aspirina";
    QTest::newRow("Adicionar Stock") << "Adicionar Stock (Entrada)"
                                     << "Benu";
    QTest::newRow("Abater Stock") << "Abater Stock"
                                  << "Benu";
    QTest::newRow("Nova Despesa") << "Nova Despesa"
                                  << "Água";
    QTest::newRow("Impressora de recibos") << "Impressora de recibos"
                                           << "";
    QTest::newRow("Ligar ao servidor") << "Ligar ao servidor"
                                       << "10.0.0.5";
}

// Esc is "Cancelar": the dialog closes, and every box holds what it held before it opened.
void KeyboardTest::escapeClosesEachDialogStoringNothing() {
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QVERIFY(startHome("admin") != nullptr);
    goToDialogScreen(title);
    const ui::Screen* screen = _app->visibleScreen();
    const StoreContents before = storeContents(_app->shop());
    QString shownTitle;
    bool closedByEscape = false;
    test::whenDialogOpens([&](QDialog* dialog) {
        waitUntilActive(dialog);
        shownTitle = dialog->windowTitle();
        QWidget* target = focused();
        if (target == nullptr || !dialog->isAncestorOf(target)) {
            target = dialog;
        }
        if (!typed.isEmpty()) {
            QTest::keyClicks(target, typed);
        }
        QTest::keyClick(target, Qt::Key_Escape);
        closedByEscape = !dialog->isVisible();
        if (dialog->isVisible()) {
            dialog->reject();  // the test fails below rather than waiting for ever
        }
    });
    openDialog(title);
    // Some dialogs open once the click that asked for them has been handled.
    QTRY_VERIFY(!shownTitle.isEmpty());

    QCOMPARE(shownTitle, title);
    QVERIFY(closedByEscape);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Only the dialog went: the screen beneath stays.
    QCOMPARE(_app->visibleScreen(), screen);
    QVERIFY(storeContents(_app->shop()) == before);
}

// From the first card, Tab goes through every card, the administrator's actions and
// sign-out, in reading order; Enter presses each of them.
void KeyboardTest::everyHomeActionIsReachedByTabAndEnter() {
    PharmaHome* home = startHome("admin");
    QVERIFY(home != nullptr);
    QTRY_COMPARE(focusedName(), "Caixa (POS)");

    const QStringList order{"Caixa (POS)",
                            "Produtos & Stock",
                            "Movimentos de Stock",
                            "Despesas",
                            "Relatórios",
                            "Utilizadores",
                            "Servidor",
                            "Impressora de recibos",
                            "Cópia de segurança",
                            "Restaurar cópia",
                            "Terminar sessão"};
    QStringList reached{focusedName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        press(Qt::Key_Tab);
        reached << focusedName();
    }
    QCOMPARE(reached, order);

    // Back to the first card, then each in turn pressed by Enter.
    for (qsizetype i = 1; i < order.size(); ++i) {
        press(Qt::Key_Backtab);
    }
    QCOMPARE(focusedName(), "Caixa (POS)");
    for (const QString& name : order) {
        QCOMPARE(focusedName(), name);
        QWidget* action = QApplication::focusWidget();
        if (name == "Impressora de recibos") {
            QString dialogTitle;
            test::whenDialogOpens([&](QDialog* dialog) {
                dialogTitle = dialog->windowTitle();
                dialog->reject();
            });
            press(Qt::Key_Return);
            QCOMPARE(dialogTitle, "Impressora de recibos");
            // The offscreen platform makes no window active once the dialog has gone, as a
            // desktop does: the keyboard is put back on the action by hand.
            _app->window().activateWindow();
            action->setFocus(Qt::ActiveWindowFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), action);
        } else if (name == "Cópia de segurança" || name == "Restaurar cópia") {
            const int asked = _folders->asked;
            press(Qt::Key_Return);
            // The folder is asked for; none is given, so nothing more happens.
            QCOMPARE(_folders->asked, asked + 1);
        } else if (name == "Terminar sessão") {
            press(Qt::Key_Return);
            QVERIFY(_app->visible<LoginScreen>() != nullptr);
            QCOMPARE(_app->rememberedId(), "");
            return;
        } else {
            press(Qt::Key_Return);
            QCOMPARE(_app->window().stack()->depth(), 2);
            const QString title = _app->visibleScreen()->title();
            QVERIFY2(title == name ||
                         (name == "Utilizadores" && title == "Gestão de Utilizadores") ||
                         (name == "Servidor" &&
                          qobject_cast<ServerScreen*>(_app->visibleScreen()) != nullptr),
                     qPrintable(title));
            // The arrow's way back, by the keyboard where the screen allows it.
            if (!_app->visibleScreen()->escapeGoesBack()) {
                QTest::mouseClick(_app->visibleScreen()->titleBar()->backButton(), Qt::LeftButton);
            } else {
                press(Qt::Key_Escape);
            }
            QCOMPARE(_app->visibleScreen(), home);
            QCOMPARE(QApplication::focusWidget(), action);
        }
        press(Qt::Key_Tab);
    }
}

// The focused card and the focused action wear the primary colour around them, the others a
// light outline: the keyboard's place is seen.
void KeyboardTest::theFocusedCardAndActionAreMarked() {
    PharmaHome* home = startHome("admin");
    QVERIFY(home != nullptr);
    const QList<ModuleCard*> cards = home->findChildren<ModuleCard*>();
    QVERIFY(cards.size() >= 2);
    QAbstractButton* server = homeAction("Servidor");
    QVERIFY(server != nullptr);
    const QColor primary = ui::colors().primary;
    const auto leftEdge = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    };

    cards[0]->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), cards[0]);
    QVERIFY2(distance(leftEdge(cards[0]), primary) < 40, qPrintable(leftEdge(cards[0]).name()));
    QVERIFY2(distance(leftEdge(cards[1]), primary) >= 40, qPrintable(leftEdge(cards[1]).name()));
    QVERIFY2(distance(leftEdge(server), primary) >= 40, qPrintable(leftEdge(server).name()));

    server->setFocus(Qt::TabFocusReason);
    QVERIFY2(distance(leftEdge(server), primary) < 40, qPrintable(leftEdge(server).name()));
    QVERIFY2(distance(leftEdge(cards[0]), primary) >= 40, qPrintable(leftEdge(cards[0]).name()));
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
