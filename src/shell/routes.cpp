#include "routes.h"

#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "pharma_home.h"

namespace velastra {

std::unique_ptr<ui::Screen> makeHome(Shop& shop, const ModuleServices& services) {
    return std::make_unique<PharmaHome>(shop, services);
}

std::unique_ptr<ui::Screen> makeSignIn(Shop& shop, const ModuleServices& services) {
    return std::make_unique<LoginScreen>(shop,
                                         [&shop, services] { return makeHome(shop, services); });
}

std::unique_ptr<ui::Screen> makeCreateAdmin(Shop& shop, const ModuleServices& services) {
    return std::make_unique<CreateAdminScreen>(
        shop, [&shop, services] { return makeHome(shop, services); });
}

}  // namespace velastra
