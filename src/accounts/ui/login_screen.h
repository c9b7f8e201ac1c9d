#pragma once

#include "ui/screen.h"

class QAction;

namespace velastra {

class Shop;

namespace ui {
class BusyButton;
class TextField;
}  // namespace ui

// Signs a user in with username and password and replaces itself with the screen that
// `home` makes. Shown by the root while nobody is signed in, and after every sign-out.
class LoginScreen final : public ui::Screen {
    Q_OBJECT
public:
    LoginScreen(Shop& shop, ui::ScreenFactory home, QWidget* parent = nullptr);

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
