#pragma once

#include <QString>

#include <string>
#include <vector>

namespace velastra {

class Shop;

// Notes, before a write, the keys of the shop's shared records (products, users, shop
// settings) that this till is about to change, so that a till linked to a server sends them
// there: these boxes converge by the latest change, and a product whose stock alone changed
// must not overwrite another till's edit of its other fields. Written before the change, so
// that a crash after it never loses the edit; an unlinked till writes nothing.
void noteSharedEdit(Shop& shop, const char* box, const std::vector<std::string>& keys);

// Whether this till is linked to a shop's server.
bool isLinkedToServer(Shop& shop);
// This till's code while it is linked ("A", "CAIXA2"), else empty.
QString linkedTillCode(Shop& shop);

// The code of the till that made a sale or recorded an expense, stored after the other fields
// and only by a linked till: receipts are numbered per till, and the reports show one till.
inline constexpr const char* kTillField = "till";

}  // namespace velastra
