#include "password_proof.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sodium.h>

#include <stdexcept>

#include "common/box_names.h"
#include "common/record_access.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "store/settings_keys.h"

namespace velastra {

namespace {

// As the digests' (password_digest.cpp): OWASP's minimum for Argon2id.
constexpr unsigned long long kPasses = 2;
constexpr std::size_t kMemoryBytes = std::size_t{19} << 20;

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

QString passwordProof(const QString& userId, const QString& password) {
    if (sodium_init() < 0) {
        throw std::runtime_error("The cryptography library could not be initialised.");
    }
    const QByteArray salt = QCryptographicHash::hash(("velastra password proof " + userId).toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .left(crypto_pwhash_SALTBYTES);
    const QByteArray secret = password.toUtf8();
    QByteArray key(32, '\0');
    if (crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()),
                      static_cast<unsigned long long>(key.size()), secret.constData(),
                      static_cast<unsigned long long>(secret.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), kPasses,
                      kMemoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("Not enough memory to protect the password.");
    }
    return QString::fromLatin1(key.toHex());
}

QString proofVerifier(const QString& proof) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromHex(proof.toLatin1()), QCryptographicHash::Sha256)
            .toHex());
}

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
        QString proof = waiting ? fieldText(*waiting, kProof) : QString();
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
    if (notes(shop).get(id) != nullptr) {
        return;
    }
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
            all.set(id, Value(Record{{Value(kSent), Value(true)}}));
            changed = true;
        }
    }
    if (changed) {
        keepNotes(shop, std::move(all));
    }
}

}  // namespace velastra
