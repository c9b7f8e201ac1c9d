#pragma once

#include <QString>

#include <memory>

#include "modules.h"
#include "ui/screen.h"

namespace velastra {

class Shop;

// The screens the shell moves the user between; the account screens reach the home
// screen through these factories, as they cannot know it themselves. The services travel
// along to every home screen that is made.
std::unique_ptr<ui::Screen> makeHome(Shop& shop, const ModuleServices& services);
// With a username, the sign-in screen starts with it filled in.
std::unique_ptr<ui::Screen> makeSignIn(Shop& shop, const ModuleServices& services,
                                       const QString& username = QString());
std::unique_ptr<ui::Screen> makeCreateAdmin(Shop& shop, const ModuleServices& services);

}  // namespace velastra
