#pragma once

#include "modules.h"
#include "ui/screen.h"

namespace velastra {

class Shop;

// The first screen: chooses once, when it is built, between the first-administrator screen
// (no user at all), the sign-in screen (nobody remembered as signed in, or the remembered
// user's till unused past the lock time) and the home screen, and shows the chosen screen inside
// itself.
class AuthGate final : public ui::Screen {
    Q_OBJECT
public:
    // `services` reach every home screen shown from here on.
    AuthGate(Shop& shop, const ModuleServices& services, QWidget* parent = nullptr);

    ui::Screen* shown() const { return _shown; }
    void setBackAvailable(bool available) override;

private:
    Shop& _shop;
    ui::Screen* _shown;
};

}  // namespace velastra
