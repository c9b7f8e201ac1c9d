#pragma once

#include "ui/screen.h"

namespace velastra {

namespace ui {
class BusyButton;
class TextField;
}  // namespace ui

// Shown while no user exists: creates the first administrator, signs that user in and
// replaces itself with the screen that `home` makes.
class CreateAdminScreen final : public ui::Screen {
    Q_OBJECT
public:
    explicit CreateAdminScreen(ui::ScreenFactory home, QWidget* parent = nullptr);

private:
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
