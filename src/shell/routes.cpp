#include "routes.h"

#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "pharma_home.h"

namespace velastra {

std::unique_ptr<ui::Screen> makeHome() {
    return std::make_unique<PharmaHome>();
}

std::unique_ptr<ui::Screen> makeSignIn() {
    return std::make_unique<LoginScreen>(&makeHome);
}

std::unique_ptr<ui::Screen> makeCreateAdmin() {
    return std::make_unique<CreateAdminScreen>(&makeHome);
}

}  // namespace velastra
