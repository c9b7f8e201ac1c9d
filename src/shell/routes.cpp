#include "routes.h"

#include <iostream>

#include "accounts/auth.h"
#include "accounts/lock_settings.h"
#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "common/clock.h"
#include "common/labels.h"
#include "common/record_access.h"
#include "documents/shop_settings.h"
#include "documents/ui/shop_setup_screen.h"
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
    // A first start left before the shop's details were given asks for them again, of an
    // administrator; the others go on to the home screen.
    bool askDetails = false;
    try {
        const std::optional<Record> user = Auth::currentUser(shop);
        askDetails = shopSetupPending(shop) && user &&
                     fieldText(*user, userfield::kRole) == QLatin1String(kRoleAdmin);
    } catch (const std::exception& error) {
        std::cerr << "The shop's first details could not be read: " << error.what() << '\n';
    }
    if (askDetails) {
        return std::make_unique<ShopSetupScreen>(
            shop, [&shop, services] { return std::make_unique<PharmaHome>(shop, services); });
    }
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
    return std::make_unique<CreateAdminScreen>(shop, [&shop, services] {
        // The new shop's details come next, and are asked again until given.
        try {
            markShopSetupPending(shop);
        } catch (const std::exception& error) {
            std::cerr << "The shop's first details could not be noted as due: " << error.what()
                      << '\n';
        }
        return homeAfterSignIn(shop, services);
    });
}

}  // namespace velastra
