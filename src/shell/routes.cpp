#include "routes.h"

#include <iostream>

#include "accounts/lock_settings.h"
#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "common/clock.h"
#include "pharma_home.h"

namespace velastra {
namespace {

// A sign-in is activity: the next start within the lock time opens the home screen.
std::unique_ptr<ui::Screen> homeAfterSignIn(Shop& shop, const ModuleServices& services) {
    try {
        writeLastActivity(shop, clock::now());
    } catch (const std::exception& error) {
        // Unnoted, the next start asks for the password: the safe side.
        std::cerr << "The time of the sign-in could not be noted: " << error.what() << '\n';
    }
    return makeHome(shop, services);
}

}  // namespace

std::unique_ptr<ui::Screen> makeHome(Shop& shop, const ModuleServices& services) {
    return std::make_unique<PharmaHome>(shop, services);
}

std::unique_ptr<ui::Screen> makeSignIn(Shop& shop, const ModuleServices& services,
                                       const QString& username) {
    auto screen = std::make_unique<LoginScreen>(
        shop, [&shop, services] { return homeAfterSignIn(shop, services); });
    if (!username.isEmpty()) {
        screen->fillUsername(username);
    }
    return screen;
}

std::unique_ptr<ui::Screen> makeCreateAdmin(Shop& shop, const ModuleServices& services) {
    return std::make_unique<CreateAdminScreen>(
        shop, [&shop, services] { return homeAfterSignIn(shop, services); });
}

}  // namespace velastra
