/*
 * Checks the signed-in user's password again and reports the outcome. The unlock button and Enter
 * in the password field both lead to _tryUnlock(), which asks Auth and then either emits
 * unlocked() or explains the refusal through _say(). The button for switching user is wired
 * straight to its signal and checks nothing.
 */
#include "lock_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>

#include "accounts/auth.h"
#include "accounts/ui/login_screen.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "common/shop.h"
#include "ui/centered_column.h"
#include "ui/message_bar.h"
#include "ui/text_field.h"

namespace velastra {

LockScreen::LockScreen(Shop& shop, LockedUser user, ui::MessageBar* messages, QWidget* parent)
    : ui::Screen(QStringLiteral("Ecrã bloqueado"), parent),
      _shop(shop),
      _user(std::move(user)),
      _messages(messages),
      _password(new ui::TextField(QStringLiteral("Senha"), ui::TextField::Echo::Hidden)) {
    auto* name = new QLabel(_user.name);
    name->setObjectName(QStringLiteral("headline"));
    auto* username = new QLabel(QStringLiteral("Sessão de ") + _user.username +
                                QStringLiteral(". Indique a senha para continuar."));
    username->setObjectName(QStringLiteral("muted"));
    username->setWordWrap(true);
    auto* unlock = new QPushButton(QStringLiteral("Desbloquear"));
    unlock->setProperty("filled", true);
    unlock->setDefault(true);
    auto* switchUser = new QPushButton(QStringLiteral("Trocar de utilizador"));

    auto* area = new ui::CenteredColumn(420, this);
    QVBoxLayout* column = area->column();
    column->addWidget(name);
    column->addWidget(username);
    column->addSpacing(8);
    column->addWidget(_password);
    column->addSpacing(8);
    column->addWidget(unlock);
    column->addWidget(switchUser);
    body()->addWidget(area);
    // Focus given to the screen as a whole lands in the password field.
    setFocusProxy(_password->edit());

    connect(unlock, &QPushButton::clicked, this, &LockScreen::_tryUnlock);
    connect(_password->edit(), &QLineEdit::returnPressed, this, &LockScreen::_tryUnlock);
    connect(switchUser, &QPushButton::clicked, this, &LockScreen::switchUserRequested);
}

void LockScreen::focusPassword() {
    _password->edit()->setFocus();
}

void LockScreen::setBackAvailable(bool) {
    // The argument is dropped and false passed on, so no caller can switch the way back on.
    ui::Screen::setBackAvailable(false);
}

void LockScreen::_tryUnlock() {
    const QString password = _password->text();
    // An empty result or another user's id falls through to the wrong-credentials text at the end.
    // Handlers are tried from top to bottom, so the one for RepoError stands before the general
    // one.
    try {
        const auto user = Auth::validateLogin(_shop, _user.username, password);
        // The same person only: a namesake's password opens nothing.
        if (user && fieldText(*user, userfield::kId) == _user.id) {
            emit unlocked();
            return;
        }
    } catch (const RepoError& refusal) {
        // Too many wrong passwords: how long to wait.
        _password->edit()->clear();
        _say(refusal.sentence());
        return;
    } catch (const std::exception& error) {
        // Unlike the two refusals, this path leaves the typed password in the field: the failure
        // says nothing about the password, and the user can try again without retyping.
        std::cerr << error.what() << '\n';
        _say(errorText(error));
        return;
    }
    _password->edit()->clear();
    _say(wrongCredentialsText());
}

void LockScreen::_say(const QString& message) const {
    // The message bar may be null; the text then goes to the console instead.
    if (_messages != nullptr) {
        _messages->show(message);
    } else {
        std::cerr << message.toStdString() << '\n';
    }
}

}  // namespace velastra
