#include "auth_gate.h"

#include <QVBoxLayout>

#include "accounts/auth.h"
#include "routes.h"

namespace velastra {
namespace {

std::unique_ptr<ui::Screen> chooseRoot() {
    // In this order: an existing but empty users box always asks for the first
    // administrator, whatever "kv" remembers.
    if (!Auth::hasAnyUser()) {
        return makeCreateAdmin();
    }
    if (!Auth::currentUser()) {
        return makeSignIn();
    }
    return makeHome();
}

}  // namespace

AuthGate::AuthGate(QWidget* parent)
    : ui::Screen(HostOnly{}, parent), _shown(chooseRoot().release()) {
    _shown->setParent(this);
    body()->addWidget(_shown);
}

void AuthGate::setBackAvailable(bool available) {
    _shown->setBackAvailable(available);
}

}  // namespace velastra
