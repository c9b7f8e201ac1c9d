#include "auth_gate.h"

#include <QVBoxLayout>

#include "accounts/auth.h"
#include "common/record_access.h"
#include "routes.h"

namespace velastra {
namespace {

std::unique_ptr<ui::Screen> chooseRoot(const ModuleServices& services) {
    // In this order: an existing but empty users box always asks for the first
    // administrator, whatever "kv" remembers.
    if (!Auth::hasAnyUser()) {
        return makeCreateAdmin(services);
    }
    // A remembered user who has since been switched off signs in like anyone else, and is
    // refused there.
    const std::optional<Record> remembered = Auth::currentUser();
    if (!remembered || !fieldIsTrue(*remembered, userfield::kActive)) {
        return makeSignIn(services);
    }
    return makeHome(services);
}

}  // namespace

AuthGate::AuthGate(const ModuleServices& services, QWidget* parent)
    : ui::Screen(HostOnly{}, parent), _shown(chooseRoot(services).release()) {
    _shown->setParent(this);
    body()->addWidget(_shown);
}

void AuthGate::setBackAvailable(bool available) {
    _shown->setBackAvailable(available);
}

}  // namespace velastra
