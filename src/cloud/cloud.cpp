/*
 * Puts remote writes behind a compile-time switch: while Cloud::enabled is false, safeSync returns
 * before the action, so mirror has nothing to catch or print.
 */
#include "cloud.h"

#include <exception>
#include <iostream>

namespace velastra {

void Cloud::init() {
    if constexpr (!enabled) {
        return;
    }
}

CloudCollection Cloud::col(const std::string& name) {
    return CloudCollection{name};
}

void safeSync(const std::function<void()>& action) {
    if constexpr (!Cloud::enabled) {
        return;
    }
    action();
}

void mirror(const std::function<void()>& action, const char* consoleText) {
    try {
        safeSync(action);
    } catch (const std::exception& error) {
        std::cerr << consoleText << error.what() << '\n';
    }
}

}  // namespace velastra
