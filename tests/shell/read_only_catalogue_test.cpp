#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "accounts/auth.h"
#include "accounts/password_digest.h"
#include "accounts/password_proof.h"
#include "accounts/ui/user_management_screen.h"
#include "accounts/ui/user_row.h"
#include "common/record_access.h"
#include "common/shared_edits.h"
#include "products/products_repo.h"
#include "products/ui/product_list_model.h"
#include "products/ui/product_row_delegate.h"
#include "products/ui/products_screen.h"
#include "screen_driver.h"
#include "shell/module_card.h"
#include "shell/pharma_home.h"
#include "support/test_app.h"
#include "sync/server_link.h"
#include "ui/form_dialog.h"
#include "ui/switch_button.h"

using namespace velastra;
using velastra::test::TestApp;

namespace {

// What a form showed while it was open.
struct FormSeen {
    QString title;
    QString notice;              // empty when none was shown
    QStringList editableFields;  // the labels of the line edits that take typing
    QStringList buttons;         // the texts of the visible buttons at the bottom
    bool choicesEnabled = false;
};

FormSeen seeForm(QDialog* dialog) {
    FormSeen seen;
    seen.title = dialog->windowTitle();
    for (QLabel* label : dialog->findChildren<QLabel*>("notice")) {
        if (label->isVisibleTo(dialog)) {
            seen.notice = label->text();
        }
    }
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        if (edit->isVisibleTo(dialog) && edit->isEnabled() && !edit->isReadOnly()) {
            seen.editableFields << edit->accessibleName();
        }
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(dialog) && button->objectName() != "dateBox") {
            seen.buttons << button->text();
        }
    }
    for (QComboBox* choice : dialog->findChildren<QComboBox*>()) {
        seen.choicesEnabled = choice->isEnabled();
    }
    return seen;
}

// The line of the user `id` on the users screen, or nothing.
UserRow* rowOf(UserManagementScreen* screen, const QString& id) {
    for (UserRow* row : screen->findChildren<UserRow*>()) {
        if (row->userId() == id) {
            return row;
        }
    }
    return nullptr;
}

}  // namespace

// A till of a chain that may not change the chain's catalogue and users shows its products and
// users read-only, with the reason above, before anything is typed; a till that may, and a
// till of its own, edit them. Real window, real boxes; the link points at no server.
class ReadOnlyCatalogueTest final : public QObject {
    Q_OBJECT

private slots:
    void init() { _app = std::make_unique<TestApp>(); }
    void cleanup() { _app.reset(); }

    void productFormFollowsTheTillsRight_data() { tills(); }
    void productFormFollowsTheTillsRight();
    void userFormFollowsTheTillsRight_data() { tills(); }
    void userFormFollowsTheTillsRight();
    void aRightLostWhileTheScreenIsOpenIsSaidBeforeTheForm();
    void ownPasswordFollowsTheTillsRight_data() { tills(); }
    void ownPasswordFollowsTheTillsRight();

private:
    static void tills();
    // Links the till to a chain's server (an address where none answers) with or without
    // the right; "own" leaves it unlinked.
    void linkTill(const QString& till);
    void openCard(const QString& title);
    // Links the till as `linkTill` does, starts the program with `signedIn` and opens its users.
    UserManagementScreen* openUsers(const QString& till, const QString& signedIn);

    std::unique_ptr<TestApp> _app;
};

void ReadOnlyCatalogueTest::tills() {
    QTest::addColumn<QString>("till");
    QTest::addColumn<bool>("refused");

    QTest::newRow("a till of its own") << "own" << false;
    QTest::newRow("a chain's till with the right") << "with the right" << false;
    QTest::newRow("a chain's till without the right") << "without the right" << true;
}

void ReadOnlyCatalogueTest::linkTill(const QString& till) {
    if (till == "own") {
        return;
    }
    sync::ServerLink link;
    link.host = "127.0.0.1";
    link.port = 1;
    link.database = "velastra";
    link.user = "caixa_b";
    link.tillCode = "B";
    link.token = "token-b";
    link.shopId = "loja-1";
    link.branch = "MATOLA";
    link.branchName = "Matola";
    link.editsChain = till == "with the right";
    sync::writeServerLink(_app->shop(), link);
}

void ReadOnlyCatalogueTest::openCard(const QString& title) {
    for (ModuleCard* card : _app->visibleScreen()->findChildren<ModuleCard*>()) {
        if (card->title() == title) {
            QTest::mouseClick(card, Qt::LeftButton);
            return;
        }
    }
    qWarning("no card %s", qPrintable(title));
}

void ReadOnlyCatalogueTest::productFormFollowsTheTillsRight() {
    QFETCH(QString, till);
    QFETCH(bool, refused);
    // Made while the till could still make them.
    const QString admin = _app->addUser("Ana Admin", "ana", "senha-forte", "admin");
    const QString id =
        ProductsRepo::create(_app->shop(), "Benuron", 4, QDate(2030, 1, 1), 25.0, 0.0, 0, admin);
    linkTill(till);
    _app->remember(admin);
    _app->start();
    openCard("Produtos & Stock");
    auto* screen = _app->visible<ProductsScreen>();
    QVERIFY(screen != nullptr);
    QVERIFY(QTest::qWaitFor([screen] { return test::rowsLaidOut(screen->list()); }));

    // The screen says why before anything is tried, and offers no new product.
    const QString reason = QString::fromUtf8(kChainEditRefused);
    QCOMPARE(screen->notice()->isVisibleTo(screen), refused);
    QCOMPARE(screen->notice()->text(), refused ? reason : QString());
    QCOMPARE(screen->addMenuButton()->isVisibleTo(screen), !refused);
    QCOMPARE(screen->model()->rowActions(), refused ? ProductListModel::RowActions::View
                                                    : ProductListModel::RowActions::EditAndRemove);

    FormSeen seen;
    QString nameAfterTyping;
    test::whenDialogOpens([&](QDialog* dialog) {
        seen = seeForm(dialog);
        QLineEdit* name = test::field(dialog, "Nome");
        name->setFocus();
        name->end(false);
        QTest::keyClicks(name, " Forte");
        nameAfterTyping = name->text();
        test::click(test::button(dialog, refused ? "Fechar" : "Guardar"));
    });
    QListView* list = screen->list();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {},
        ProductRowDelegate::buttonRect(row, ProductRowDelegate::Button::Edit, refused).center());
    // The form opens once the list has handled the click.
    QTRY_VERIFY(!seen.title.isEmpty());

    if (refused) {
        QCOMPARE(seen.title, "Produto");
        QCOMPARE(seen.notice, reason);
        QCOMPARE(seen.editableFields, QStringList());
        QCOMPARE(seen.buttons, QStringList{"Fechar"});
        QCOMPARE(nameAfterTyping, "Benuron");
    } else {
        QCOMPARE(seen.title, "Editar Produto");
        QCOMPARE(seen.notice, "");
        QVERIFY2(seen.editableFields.contains("Nome"), qPrintable(seen.editableFields.join('|')));
        QCOMPARE(seen.buttons, (QStringList{"Cancelar", "Guardar"}));
        QCOMPARE(nameAfterTyping, "Benuron Forte");
    }
    const std::optional<Record> stored = ProductsRepo::get(_app->shop(), id);
    QVERIFY(stored.has_value());
    QCOMPARE(fieldText(*stored, "name"), refused ? "Benuron" : "Benuron Forte");
}

UserManagementScreen* ReadOnlyCatalogueTest::openUsers(const QString& till,
                                                       const QString& signedIn) {
    linkTill(till);
    _app->remember(signedIn);
    _app->start();
    test::click(test::button(_app->visibleScreen(), "Utilizadores"));
    return _app->visible<UserManagementScreen>();
}

void ReadOnlyCatalogueTest::userFormFollowsTheTillsRight() {
    QFETCH(QString, till);
    QFETCH(bool, refused);
    const QString admin = _app->addUser("Ana Admin", "ana", "senha-forte", "admin");
    const QString rui = _app->addUser("Rui Operador", "rui", "senha-forte", "caixa");
    UserManagementScreen* screen = openUsers(till, admin);
    QVERIFY(screen != nullptr);

    const QString reason = QString::fromUtf8(kChainEditRefused);
    QCOMPARE(screen->notice()->isVisibleTo(screen), refused);
    QCOMPARE(screen->notice()->text(), refused ? reason : QString());
    QAbstractButton* add = nullptr;
    for (QAbstractButton* b : screen->findChildren<QAbstractButton*>()) {
        if (b->text() == "Adicionar") {
            add = b;
        }
    }
    QVERIFY(add != nullptr);
    // A till without the right still adds users: its branch's.
    QVERIFY(add->isVisibleTo(screen));
    UserRow* row = rowOf(screen, rui);
    QVERIFY(row != nullptr);
    QCOMPARE(row->switchButton()->isEnabled(), !refused);
    QCOMPARE(row->resetButton()->isEnabled(), !refused);
    QCOMPARE(row->editButton()->text(), refused ? "Ver" : "Editar");

    FormSeen seen;
    QString nameAfterTyping;
    test::whenDialogOpens([&](QDialog* dialog) {
        seen = seeForm(dialog);
        QLineEdit* name = test::field(dialog, "Nome completo");
        name->setFocus();
        name->end(false);
        QTest::keyClicks(name, " Silva");
        nameAfterTyping = name->text();
        test::click(test::button(dialog, refused ? "Fechar" : "Guardar"));
    });
    test::click(row->editButton());

    if (refused) {
        QCOMPARE(seen.title, "Utilizador");
        QCOMPARE(seen.notice, reason);
        QCOMPARE(seen.editableFields, QStringList());
        QVERIFY(!seen.choicesEnabled);
        QCOMPARE(seen.buttons, QStringList{"Fechar"});
        QCOMPARE(nameAfterTyping, "Rui Operador");
    } else {
        QCOMPARE(seen.title, "Editar Utilizador");
        QCOMPARE(seen.notice, "");
        QCOMPARE(seen.editableFields, QStringList{"Nome completo"});
        QVERIFY(seen.choicesEnabled);
        QCOMPARE(seen.buttons, (QStringList{"Cancelar", "Guardar"}));
        QCOMPARE(nameAfterTyping, "Rui Operador Silva");
    }
    QCOMPARE(fieldText(*_app->storedUser(rui), "name"),
             refused ? "Rui Operador" : "Rui Operador Silva");
}

// A chain user's own password at a till that may not change the chain's users is changed with
// the one it replaces, which is what proves the change to the server; elsewhere, as before.
void ReadOnlyCatalogueTest::ownPasswordFollowsTheTillsRight() {
    QFETCH(QString, till);
    QFETCH(bool, refused);
    const QString admin = _app->addUser("Ana Admin", "ana", "senha-forte", "admin");
    UserManagementScreen* screen = openUsers(till, admin);
    QVERIFY(screen != nullptr);
    UserRow* row = rowOf(screen, admin);
    QVERIFY(row != nullptr);
    QVERIFY(row->resetButton()->isEnabled());

    bool asked = false;
    QString wrongRefused;
    test::whenDialogOpens([&](QDialog* dialog) {
        QLineEdit* current = nullptr;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == "Senha actual") {
                current = edit;
            }
        }
        asked = current != nullptr;
        QTest::keyClicks(test::field(dialog, "Nova senha"), "senha-nova-da-ana");
        QTest::keyClicks(test::field(dialog, "Repita a nova senha"), "senha-nova-da-ana");
        if (current != nullptr) {
            QCOMPARE(current->echoMode(), QLineEdit::Password);
            QTest::keyClicks(current, "errada");
            test::click(test::button(dialog, "Confirmar"));
            wrongRefused = static_cast<ui::FormDialog*>(dialog)->refusal();
            current->clear();
            QTest::keyClicks(current, "senha-forte");
        }
        test::click(test::button(dialog, "Confirmar"));
    });
    test::click(row->resetButton());

    QCOMPARE(asked, refused);
    QCOMPARE(wrongRefused, refused ? "A senha actual está errada." : "");
    QVERIFY(Auth::validateLogin(_app->shop(), "ana", "senha-nova-da-ana").has_value());
    // What goes to the server: from a till without the right, the proof of the old password.
    const std::optional<PasswordProofNote> noted = notedPasswordProof(_app->shop(), ss(admin));
    QCOMPARE(noted.has_value(), till != "own");
    if (noted) {
        QCOMPARE(noted->proof, refused ? passwordProof(admin, "senha-forte") : QString());
        QCOMPARE(noted->verifier, proofVerifier(passwordProof(admin, "senha-nova-da-ana")));
    }
}

// The server took the right away while the products screen was open: "Adicionar Produto"
// says why instead of opening a form to be filled in vain, and the screen follows.
void ReadOnlyCatalogueTest::aRightLostWhileTheScreenIsOpenIsSaidBeforeTheForm() {
    const QString admin = _app->addUser("Ana Admin", "ana", "senha-forte", "admin");
    linkTill("with the right");
    _app->remember(admin);
    _app->start();
    openCard("Produtos & Stock");
    auto* screen = _app->visible<ProductsScreen>();
    QVERIFY(screen != nullptr);
    QVERIFY(screen->addMenuButton()->isVisibleTo(screen));

    linkTill("without the right");
    // Should a form open after all, it is noted and closed, so that the test ends.
    auto formOpened = std::make_shared<bool>(false);
    QTimer::singleShot(2000, &_app->window(), [formOpened] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            *formOpened = true;
            dialog->reject();
        }
    });
    test::chooseFromMenu(screen->addMenuButton(), "Adicionar Produto");

    QTRY_COMPARE(_app->toast(), QString::fromUtf8(kChainEditRefused));
    QTest::qWait(2100);
    QVERIFY(!*formOpened);
    QVERIFY(!screen->addMenuButton()->isVisibleTo(screen));
    QVERIFY(screen->notice()->isVisibleTo(screen));
    QCOMPARE(ProductsRepo::list(_app->shop()).size(), 0u);
}

QTEST_MAIN(ReadOnlyCatalogueTest)
#include "read_only_catalogue_test.moc"
