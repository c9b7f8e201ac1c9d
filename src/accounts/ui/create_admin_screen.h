#pragma once

#include "ui/screen.h"

namespace velastra {

class Shop;

namespace ui {
class BusyButton;
class TextField;
}  // namespace ui

// Shown while no user exists: creates the first administrator, signs that user in and
// replaces itself with the screen that `home` makes.
class CreateAdminScreen final : public ui::Screen {
    Q_OBJECT
public:
    CreateAdminScreen(Shop& shop, ui::ScreenFactory home, QWidget* parent = nullptr);

private:
    Shop& _shop;
    void _submit();
    void _setBusy(bool busy);

    ui::ScreenFactory _home;
    ui::TextField* _name;
    ui::TextField* _username;
    ui::TextField* _password;
    ui::TextField* _confirmation;
    ui::BusyButton* _button;
    bool _busy = false;
};

}  // namespace velastra
