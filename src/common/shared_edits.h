#pragma once

#include <QString>

#include "store/value.h"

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
// kChainEditRefused) before anything is written; it may still change its branch's users, a
// user it makes, and the signed-in user's own record (their password: the server takes no
// other change of a chain user from it).
void noteSharedEdit(Shop& shop, const char* box, const std::vector<std::string>& keys);

inline constexpr const char* kChainEditRefused =
    "Esta caixa não pode alterar o catálogo nem os utilizadores da cadeia: faça-o numa caixa "
    "autorizada pelo servidor.";

inline constexpr const char* kOtherBranchUserRefused =
    "Este utilizador é de outra filial: só as caixas dessa filial o podem alterar.";

// The branch a user made at this till belongs to, stored in the user's record (kBranchField,
// after its other fields): this till's branch while it is linked to a chain whose users it may
// not change, else empty (a chain user, or a till of no chain).
QString newUserBranch(Shop& shop);

// Why this till may not manage `user` (switch off, set a new password, edit): a chain user at
// a till that may not change the chain's users (kChainEditRefused), another branch's user
// (kOtherBranchUserRefused); nothing when it may. A branch's administrators manage its users.
std::optional<QString> userEditRefusal(Shop& shop, const store::Record& user);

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
