#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace velastra {

class Shop;

// Users of this till whose username was already another user's in the chain when the till
// linked (or when the two first met), and who were given another: each (old, new), kept until
// the renamed user signs in with the new one, so that the sign-in screen can say so.
void noteRenamedUser(Shop& shop, const QString& from, const QString& to);
std::vector<std::pair<QString, QString>> renamedUsers(Shop& shop);
// The renamed user signed in: nothing more to say of them.
void forgetRenamedUser(Shop& shop, const QString& to);

// One sentence per renamed user, for the sign-in screen; empty when none.
QString renamedUsersNotice(Shop& shop);

}  // namespace velastra
