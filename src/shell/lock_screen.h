#pragma once

#include <QString>

#include "ui/screen.h"

class QPushButton;

namespace velastra {

class Shop;

namespace ui {
class MessageBar;
class TextField;
}  // namespace ui

// Who the lock is for.
struct LockedUser {
    QString id;
    QString name;
    QString username;
};

// "Ecrã bloqueado": laid over the window while the signed-in user is away, it names them and
// asks their password. It only says what was asked; whoever shows it unlocks or switches user.
class LockScreen final : public ui::Screen {
    Q_OBJECT
public:
    // Refusals go to `messages`.
    LockScreen(Shop& shop, LockedUser user, ui::MessageBar* messages, QWidget* parent = nullptr);

    void focusPassword();
    // Never any way back: the lock is left by the password or by switching user only.
    void setBackAvailable(bool available) override;

signals:
    // The user's own password was typed.
    void unlocked();
    // "Trocar de utilizador" was pressed.
    void switchUserRequested();

private:
    void _tryUnlock();
    void _say(const QString& message) const;

    Shop& _shop;
    LockedUser _user;
    ui::MessageBar* _messages;
    ui::TextField* _password;
};

}  // namespace velastra
