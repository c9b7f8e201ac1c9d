#pragma once

#include <QDateTime>

namespace velastra {
class Shop;
}

namespace velastra::sync {

// When this till last finished an exchange with its server, kept in the settings box
// ("sync_last_contact") so that a till started out of reach still knows it. Invalid when it
// was never noted (a till linked before it was kept) or is unreadable.
QDateTime readLastContact(Shop& shop);
// Notes `moment`; throws as the settings box's write does.
void noteLastContact(Shop& shop, const QDateTime& moment);

}  // namespace velastra::sync
