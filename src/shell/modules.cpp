#include "modules.h"

#include "placeholder_screen.h"

namespace velastra {

std::unique_ptr<ui::Screen> createModuleScreen(Module module) {
    for (const ModuleCardInfo& card : kModuleCards) {
        if (card.module == module) {
            return std::make_unique<PlaceholderScreen>(QString::fromUtf8(card.title));
        }
    }
    return nullptr;
}

}  // namespace velastra
