#pragma once

#include "ui/screen.h"

class QPushButton;

namespace velastra {

class Shop;

namespace ui {
class TextField;
}  // namespace ui

// The first start's second step, after the first administrator: the pharmacy's name, address,
// phone, NUIT and receipt message. "Guardar" needs a name and a NUIT of nine digits or none;
// it stores every text as given (writeShopSetup), so that the receipts and reports of the new
// shop carry its own name and never another business's, and replaces this screen with the
// one `home` makes. A refusal is shown as a transient message and keeps what was typed.
class ShopSetupScreen final : public ui::Screen {
    Q_OBJECT
public:
    ShopSetupScreen(Shop& shop, ui::ScreenFactory home, QWidget* parent = nullptr);

private:
    void _save();

    Shop& _shop;
    ui::ScreenFactory _home;
    ui::TextField* _name;
    ui::TextField* _address;
    ui::TextField* _phone;
    ui::TextField* _nuit;
    ui::TextField* _footer;
    QPushButton* _button;
};

}  // namespace velastra
