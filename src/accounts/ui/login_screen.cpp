#include "login_screen.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <iostream>

#include "accounts/auth.h"
#include "accounts/renamed_users.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "common/shop.h"
#include "ui/busy_button.h"
#include "ui/centered_column.h"
#include "ui/icons.h"
#include "ui/screen_stack.h"
#include "ui/text_field.h"
#include "ui/theme.h"

namespace velastra {

using ui::TextField;

QString wrongCredentialsText() {
    return QStringLiteral("Credenciais inválidas ou utilizador inactivo.");
}

LoginScreen::LoginScreen(Shop& shop, ui::ScreenFactory home, QWidget* parent)
    : ui::Screen(QStringLiteral("Entrar — Velastra"), parent),
      _shop(shop),
      _home(std::move(home)),
      _username(new TextField(QStringLiteral("Username"))),
      _password(new TextField(QStringLiteral("Senha"), TextField::Echo::Hidden)),
      _eye(new QAction(this)),
      _button(new ui::BusyButton(QStringLiteral("Entrar"))) {
    _eye->setObjectName(QStringLiteral("showPassword"));
    _password->edit()->addAction(_eye, QLineEdit::TrailingPosition);
    _renderPassword();

    auto* area = new ui::CenteredColumn(420, this);
    QVBoxLayout* column = area->column();
    // A user of this till renamed when it joined the chain learns their new username here.
    if (const QString renamed = renamedUsersNotice(_shop); !renamed.isEmpty()) {
        auto* notice = new QLabel(renamed);
        notice->setObjectName(QStringLiteral("renamedUsers"));
        notice->setWordWrap(true);
        column->addWidget(notice);
    }
    column->addWidget(_username);
    column->addWidget(_password);
    column->addSpacing(8);
    column->addWidget(_button);
    body()->addWidget(area);
    // The stack focuses the screen it shows: typing starts in the username, so that Tab and
    // the password never land in the username field in plain view.
    setFocusProxy(_username->edit());
    connect(_eye, &QAction::triggered, this, &LoginScreen::_toggleShowPassword);
    connect(_button, &QPushButton::clicked, this, &LoginScreen::_login);
    // Enter signs in from either field, as the button does.
    connect(_username->edit(), &QLineEdit::returnPressed, this, &LoginScreen::_login);
    connect(_password->edit(), &QLineEdit::returnPressed, this, &LoginScreen::_login);
}

void LoginScreen::fillUsername(const QString& username) {
    _username->edit()->setText(username);
    // The first empty field is the password.
    setFocusProxy(_password->edit());
}

void LoginScreen::_toggleShowPassword() {
    _showPassword = !_showPassword;
    _renderPassword();
}

void LoginScreen::_renderPassword() {
    _password->edit()->setEchoMode(_showPassword ? QLineEdit::Normal : QLineEdit::Password);
    // An open eye offers to show the password, a crossed-out one to hide it again.
    const ui::Icon icon = _showPassword ? ui::Icon::VisibilityOff : ui::Icon::Visibility;
    _eye->setIcon(ui::makeIcon(icon, ui::colors().onSurfaceVariant));
    _eye->setData(static_cast<uint>(icon));
    _eye->setToolTip(_showPassword ? QStringLiteral("Esconder senha")
                                   : QStringLiteral("Mostrar senha"));
}

void LoginScreen::_login() {
    const QString username = _username->text().trimmed();
    const QString password = _password->text();
    if (username.isEmpty() || password.isEmpty()) {
        _toast(QStringLiteral("Indique username e senha."));
        return;
    }
    if (_busy) {
        return;
    }
    _setBusy(true);
    try {
        if (const auto user = Auth::validateLogin(_shop, username, password)) {
            Auth::setCurrentUser(_shop, fieldText(*user, userfield::kId));
            forgetRenamedUser(_shop, fieldText(*user, userfield::kUsername));
            if (isGone()) {
                return;
            }
            stack()->replaceTop(_home());
        } else {
            _toast(wrongCredentialsText());
        }
    } catch (const RepoError& refusal) {
        // Too many wrong sign-ins: how long to wait.
        _toast(refusal.sentence());
    } catch (const std::exception& error) {
        // A store failure is not the user's to read: it goes to the console only.
        std::cerr << error.what() << '\n';
    }
    if (!isGone()) {
        _setBusy(false);
    }
}

void LoginScreen::_setBusy(bool busy) {
    _busy = busy;
    _button->setBusy(busy);
}

}  // namespace velastra
