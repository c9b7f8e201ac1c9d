/*
 * Keeps, in one settings record keyed by user id, what the server is to receive with a chain
 * user's new password. notePasswordProof makes a note, notedPasswordProof hands it out, and
 * notePasswordProofsSent puts a sent mark in its place. What tells a waiting note from a sent mark
 * is the verifier, which only the former has. Each change rewrites the whole record.
 */
#include "password_proof.h"

#include "common/box_names.h"
#include "common/record_access.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "password_digest.h"
#include "store/settings_keys.h"

namespace velastra {

namespace {

constexpr const char* kProof = "proof";
constexpr const char* kVerifier = "verifier";
constexpr const char* kSent = "sent";

Record notes(Shop& shop) {
    return asRecord(shop.box(settings::kBox)->read(settings::kPasswordProofs)).value_or(Record{});
}

void keepNotes(Shop& shop, Record all) {
    const auto kv = shop.box(settings::kBox);
    if (all.empty()) {
        kv->remove(settings::kPasswordProofs);
    } else {
        kv->write(settings::kPasswordProofs, Value(std::move(all)));
    }
}

}  // namespace

void notePasswordProof(Shop& shop, const Record& user, const QString& password,
                       const std::optional<QString>& known) {
    if (!isLinkedToServer(shop) || !fieldText(user, kBranchField).isEmpty()) {
        return;
    }
    const QString id = fieldText(user, "id");
    const bool mayEditChain = !chainEditRefusal(shop);
    Record all = notes(shop);
    const std::optional<Record> waiting =
        all.get(ss(id)) != nullptr ? asRecord(*all.get(ss(id))) : std::nullopt;
    Record note;
    if (!mayEditChain) {
        // The entry found may be a sent mark, which holds no proof; the proof is then made anew
        // from `known`.
        QString proof = waiting ? fieldText(*waiting, kProof) : QString();
        // If A was changed to B and, before a push, B is now changed to C, the proof stays that of
        // A and only the verifier becomes that of C.
        if (proof.isEmpty()) {
            if (!known) {
                return;
            }
            proof = passwordProof(id, *known);
        }
        note.set(kProof, Value(ss(proof)));
    }
    note.set(kVerifier, Value(ss(proofVerifier(passwordProof(id, password)))));
    all.set(ss(id), Value(std::move(note)));
    keepNotes(shop, std::move(all));
}

void notePasswordProofAtSignIn(Shop& shop, const Record& user, const QString& password) {
    if (!isLinkedToServer(shop) || chainEditRefusal(shop) ||
        !fieldText(user, kBranchField).isEmpty()) {
        return;
    }
    const std::string id = ss(fieldText(user, "id"));
    // A waiting note and a sent mark both end it here, which also spares later sign-ins the slow
    // key derivation.
    if (notes(shop).get(id) != nullptr) {
        return;
    }
    // No known password is needed, since the test above lets through only tills that may change
    // the chain's users.
    notePasswordProof(shop, user, password, std::nullopt);
    noteSharedEdit(shop, boxes::kUsers, {id});
}

std::optional<PasswordProofNote> notedPasswordProof(Shop& shop, const std::string& userId) {
    const Record all = notes(shop);
    const Value* noted = all.get(userId);
    if (noted == nullptr || !noted->isMap() || fieldText(noted->map(), kVerifier).isEmpty()) {
        return std::nullopt;
    }
    return PasswordProofNote{fieldText(noted->map(), kProof), fieldText(noted->map(), kVerifier)};
}

void notePasswordProofsSent(Shop& shop, const std::vector<std::string>& userIds) {
    Record all = notes(shop);
    bool changed = false;
    for (const std::string& id : userIds) {
        const Value* noted = all.get(id);
        if (noted != nullptr && noted->isMap() && !fieldText(noted->map(), kVerifier).isEmpty()) {
            // Replaces the whole entry, so the proof and the verifier are both dropped from the
            // setting.
            all.set(id, Value(Record{{Value(kSent), Value(true)}}));
            changed = true;
        }
    }
    if (changed) {
        keepNotes(shop, std::move(all));
    }
}

}  // namespace velastra
