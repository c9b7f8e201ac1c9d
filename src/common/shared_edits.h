#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace velastra {

class Shop;

// Notes, before a write, the keys of the shop's shared records (products, users, shop
// settings) that this till is about to change, so that a till linked to a server sends them
// there: these boxes converge by the latest change, and a product whose stock alone changed
// must not overwrite another till's edit of its other fields. Written before the change, so
// that a crash after it never loses the edit; an unlinked till writes nothing, unless it keeps
// the link it was unlinked from, to be linked again. A till of a
// chain that may not change the chain's catalogue and users is refused (RepoError,
// kChainEditRefused) before anything is written.
void noteSharedEdit(Shop& shop, const char* box, const std::vector<std::string>& keys);

inline constexpr const char* kChainEditRefused =
    "Esta caixa não pode alterar o catálogo nem os utilizadores da cadeia: faça-o numa caixa "
    "autorizada pelo servidor.";

// Why this till may not change the chain's catalogue and users (kChainEditRefused), or
// nothing when it may: an unlinked till, or one the server let change them. The forms of
// products and users ask before they open, so that nobody fills one in vain.
std::optional<QString> chainEditRefusal(Shop& shop);

// Whether this till is linked to a shop's server.
bool isLinkedToServer(Shop& shop);
// This till's code while it is linked ("A", "CAIXA2"), else empty.
QString linkedTillCode(Shop& shop);
// The code of this till's branch while it is linked to a chain's server, else empty.
QString linkedBranchCode(Shop& shop);

// The code of the till that made a sale or recorded an expense, stored after the other fields
// and only by a linked till: receipts are numbered per till, and the reports show one till.
inline constexpr const char* kTillField = "till";
// The code of the branch whose till made a sale, after the till's, when linked to a chain.
inline constexpr const char* kBranchField = "branch";

}  // namespace velastra
