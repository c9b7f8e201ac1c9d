#pragma once

#include <memory>

#include "shell/frame/screen.h"

namespace velastra {

// The screens the shell moves the user between; the account screens reach the home
// screen through these factories, as they cannot know it themselves.
std::unique_ptr<ui::Screen> makeHome();
std::unique_ptr<ui::Screen> makeSignIn();
std::unique_ptr<ui::Screen> makeCreateAdmin();

}  // namespace velastra
