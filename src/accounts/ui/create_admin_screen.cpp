/*
 * Builds a form of four fields and, once it is filled in properly, creates the account, makes it
 * the current user and gives way to the home screen. The button and Enter both lead to _submit,
 * which checks the fields first, then the busy flag, and only then calls Auth. The screen may be
 * gone when those calls return, so isGone() is asked before it is touched again.
 */
#include "create_admin_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "accounts/auth.h"
#include "common/repo_error.h"
#include "common/shop.h"
#include "ui/busy_button.h"
#include "ui/centered_column.h"
#include "ui/screen_stack.h"
#include "ui/text_field.h"

namespace velastra {

using ui::TextField;

CreateAdminScreen::CreateAdminScreen(Shop& shop, ui::ScreenFactory home, QWidget* parent)
    : ui::Screen(QStringLiteral("Configuração Inicial — Admin"), parent),
      _shop(shop),
      _home(std::move(home)),
      _name(new TextField(QStringLiteral("Nome completo"))),
      _username(new TextField(QStringLiteral("Username"))),
      _password(new TextField(QStringLiteral("Senha"), TextField::Echo::Hidden)),
      _confirmation(new TextField(QStringLiteral("Confirmar senha"), TextField::Echo::Hidden)),
      _button(new ui::BusyButton(QStringLiteral("Criar Admin"))) {
    auto* area = new ui::CenteredColumn(420, this);
    auto* welcome =
        new QLabel(QStringLiteral("Bem-vindo! Vamos criar o utilizador Administrador."));
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setWordWrap(true);
    QVBoxLayout* column = area->column();
    column->addWidget(welcome);
    column->addSpacing(8);
    for (QWidget* field : {_name, _username, _password, _confirmation}) {
        column->addWidget(field);
    }
    column->addSpacing(8);
    column->addWidget(_button);
    body()->addWidget(area);
    // The stack focuses the screen it shows: typing starts in the first field.
    setFocusProxy(_name->edit());
    connect(_button, &QPushButton::clicked, this, &CreateAdminScreen::_submit);
    // Enter in the confirmation creates the administrator, as the button does.
    connect(_confirmation->edit(), &QLineEdit::returnPressed, this, &CreateAdminScreen::_submit);
}

void CreateAdminScreen::_submit() {
    const QString name = _name->text().trimmed();
    const QString username = _username->text().trimmed();
    const QString password = _password->text();
    const QString confirmation = _confirmation->text();
    // Name and username were trimmed, so blanks alone count as empty; the passwords are taken as
    // typed, and spaces count as characters.
    if (name.isEmpty() || username.isEmpty() || password.isEmpty() || confirmation.isEmpty()) {
        _toast(QStringLiteral("Preencha todos os campos."));
        return;
    }
    if (password != confirmation) {
        _toast(QStringLiteral("As senhas não coincidem."));
        return;
    }
    // A press that arrives while an earlier one is still at work ends here, so that one form does
    // not create two accounts.
    if (_busy) {
        return;
    }
    _setBusy(true);
    try {
        // The id of the new account is what signs it in. If creation throws, no current user is
        // set, the error is shown, and the form stays with its fields as typed for another try.
        const QString id = Auth::createFirstAdmin(_shop, name, password, username);
        Auth::setCurrentUser(_shop, id);
        if (isGone()) {
            return;
        }
        // The home screen is made only now, after the current user is set, so it can already find
        // who is signed in.
        stack()->replaceTop(_home());
    } catch (const std::exception& error) {
        if (!isGone()) {
            _toast(errorText(error));
        }
    }
    // Once replaced, the screen keeps its busy flag: a second press must find it set.
    if (!isGone()) {
        _setBusy(false);
    }
}

void CreateAdminScreen::_setBusy(bool busy) {
    _busy = busy;
    _button->setBusy(busy);
}

}  // namespace velastra
