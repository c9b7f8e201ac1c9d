#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "store/value.h"

namespace velastra {

class Shop;

// Proofs and verifiers of passwords (password_digest.h), noted for the chain's server.

// What a till sends beside a chain user's new password: the verifier of the new one and, from
// a till that may not change the chain's users, the proof of the one the server holds.
struct PasswordProofNote {
    QString proof;  // empty from a till that may change the chain's users
    QString verifier;
};

// Notes, for the next push, a chain user's password set at this linked till: `known`, the
// password the user had (asked of them), makes the proof. A change made while an earlier one
// waits keeps the earlier proof, of the password the server still holds. Nothing is noted for
// a branch's user (managed by the branch's tills), at an unlinked till, or at a till that may
// not change the chain's users when the old password was not asked.
void notePasswordProof(Shop& shop, const store::Record& user, const QString& password,
                       const std::optional<QString>& known);

// A chain user who signs in at a linked till that may change the chain's users, and whose
// password's verifier this till never sent (one made before the link): the verifier is noted,
// and the user's record noted as edited so that it goes with the next push. Once per user.
void notePasswordProofAtSignIn(Shop& shop, const store::Record& user, const QString& password);

std::optional<PasswordProofNote> notedPasswordProof(Shop& shop, const std::string& userId);

// Once the server has answered the push that carried them: what was noted is let go, and the
// users are remembered as sent.
void notePasswordProofsSent(Shop& shop, const std::vector<std::string>& userIds);

}  // namespace velastra
