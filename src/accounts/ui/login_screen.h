#pragma once

#include "ui/screen.h"

class QAction;

namespace velastra {

class Shop;

namespace ui {
class BusyButton;
class TextField;
}  // namespace ui

// What the sign-in screen says to a wrong username or password; the lock screen says the same.
QString wrongCredentialsText();

// Signs a user in with username and password and replaces itself with the screen that
// `home` makes. Shown by the root while nobody is signed in, and after every sign-out.
class LoginScreen final : public ui::Screen {
    Q_OBJECT
public:
    LoginScreen(Shop& shop, ui::ScreenFactory home, QWidget* parent = nullptr);

    // Starts with `username` filled in and the password field to be typed into, for the user
    // whose till was left unused.
    void fillUsername(const QString& username);

private:
    Shop& _shop;
    void _login();
    void _setBusy(bool busy);
    void _toggleShowPassword();
    void _renderPassword();

    ui::ScreenFactory _home;
    ui::TextField* _username;
    ui::TextField* _password;
    QAction* _eye;
    ui::BusyButton* _button;
    bool _busy = false;
    bool _showPassword = false;
};

}  // namespace velastra
