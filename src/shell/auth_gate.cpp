#include "auth_gate.h"

#include <iostream>

#include <QVBoxLayout>

#include "accounts/auth.h"
#include "accounts/lock_settings.h"
#include "backup/daily_copy.h"
#include "backup_actions.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "routes.h"
#include "users_lost_screen.h"

namespace velastra {
namespace {

std::unique_ptr<ui::Screen> chooseRoot(Shop& shop, const ModuleServices& services) {
    // In this order: an existing but empty users box always asks for the first
    // administrator, whatever "kv" remembers.
    if (!Auth::hasAnyUser(shop)) {
        // Records without any user mean the users were lost, not that this is a first run:
        // the first-administrator screen would hand the shop to whoever is at the till.
        if (usersLost(shop)) {
            const QString directory = shop.directory();
            QString latest;
            try {
                latest = backup::DailyCopy::latestCopy(directory, *shop.store().fileSystem());
            } catch (const std::exception& error) {
                // Then there is no copy to offer, as when none was ever made.
                std::cerr << "The daily copies could not be read: " << error.what() << '\n';
            }
            if (!latest.isEmpty()) {
                return std::make_unique<UsersLostScreen>(shop, keptUsersFile(directory), latest,
                                                         services);
            }
        }
        return makeCreateAdmin(shop, services);
    }
    // A remembered user who has since been switched off signs in like anyone else, and is
    // refused there.
    const std::optional<Record> remembered = Auth::currentUser(shop);
    if (!remembered || !fieldIsTrue(*remembered, userfield::kActive)) {
        return makeSignIn(shop, services);
    }
    // A till left unused past the lock time, or since a time not known, is not opened for
    // whoever starts the program next: the user signs in again, named already.
    if (lockIsDue(readLastActivity(shop), clock::now(), readLockMinutes(shop))) {
        try {
            Auth::logout(shop);
        } catch (const std::exception& error) {
            std::cerr << "The signed-in user could not be forgotten: " << error.what() << '\n';
        }
        return makeSignIn(shop, services, fieldText(*remembered, userfield::kUsername));
    }
    return makeHome(shop, services);
}

}  // namespace

AuthGate::AuthGate(Shop& shop, const ModuleServices& services, QWidget* parent)
    : ui::Screen(HostOnly{}, parent), _shop(shop), _shown(chooseRoot(shop, services).release()) {
    _shown->setParent(this);
    // The stack focuses its top screen; the shown screen chooses where the focus goes.
    setFocusProxy(_shown);
    body()->addWidget(_shown);
}

void AuthGate::setBackAvailable(bool available) {
    _shown->setBackAvailable(available);
}

}  // namespace velastra
