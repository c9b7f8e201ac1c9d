#include "routes.h"

#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "pharma_home.h"

namespace velastra {

std::unique_ptr<ui::Screen> makeHome(const ModuleServices& services) {
    return std::make_unique<PharmaHome>(services);
}

std::unique_ptr<ui::Screen> makeSignIn(const ModuleServices& services) {
    return std::make_unique<LoginScreen>([services] { return makeHome(services); });
}

std::unique_ptr<ui::Screen> makeCreateAdmin(const ModuleServices& services) {
    return std::make_unique<CreateAdminScreen>([services] { return makeHome(services); });
}

}  // namespace velastra
