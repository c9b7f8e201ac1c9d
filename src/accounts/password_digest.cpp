/*
 * Makes the digests kept for passwords, checks passwords against them, and derives the proof and
 * verifier meant for a chain's server. Two forms of digest are told apart by their prefix:
 * Argon2id strings are read by libsodium, and the rest are compared as salted SHA-256 in hex.
 * Digests and proofs share the same cost constants. Every function that calls libsodium first
 * makes sure that it is initialised.
 */
#include "password_digest.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace velastra {
namespace {

// OWASP's minimum for Argon2id (19 MiB, 2 passes, one lane), which keeps a sign-in well under
// a quarter of a second on the shops' laptops (see bench/).
constexpr unsigned long long kPasses = 2;
// This comes to 19,922,944 bytes. Changing either cost makes needsNewDigest true for the digests
// already stored, and it also gives another passwordProof for the same password, which no longer
// fits a verifier made before.
constexpr std::size_t kMemoryBytes = std::size_t{19} << 20;

void ensureSodium() {
    // Safe to call again and from several threads; only a failing library makes it negative.
    if (sodium_init() < 0) {
        throw std::runtime_error("The cryptography library could not be initialised.");
    }
}

bool isArgon2id(const QByteArray& digest) {
    return digest.startsWith(crypto_pwhash_STRPREFIX);
}

}  // namespace

QString makePasswordDigest(const QString& password) {
    ensureSodium();
    const QByteArray secret = password.toUtf8();
    char digest[crypto_pwhash_STRBYTES];
    // A fresh random salt goes into each digest, so two digests of one password differ. They can
    // be checked only through passwordMatches, not by comparing texts.
    if (crypto_pwhash_str(digest, secret.constData(),
                          static_cast<unsigned long long>(secret.size()), kPasses,
                          kMemoryBytes) != 0) {
        throw std::runtime_error("Not enough memory to protect the password.");
    }
    return QString::fromLatin1(digest);
}

bool passwordMatches(const QString& password, const QString& digest, const QString& legacySalt) {
    const QByteArray stored = digest.toLatin1();
    if (isArgon2id(stored)) {
        ensureSodium();
        const QByteArray secret = password.toUtf8();
        return crypto_pwhash_str_verify(stored.constData(), secret.constData(),
                                        static_cast<unsigned long long>(secret.size())) == 0;
    }
    return !digest.isEmpty() && legacyPasswordDigest(password, legacySalt) == digest;
}

bool isPasswordDigest(const QString& digest) {
    // The constant counts the closing zero byte, so a digest as long as it, or longer, cannot be
    // one libsodium wrote.
    if (digest.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    const QByteArray stored = digest.toLatin1();
    if (QString::fromLatin1(stored) != digest) {
        return false;  // not Latin-1, so neither form
    }
    if (isArgon2id(stored)) {
        // $argon2id$v=19$m=...,t=...,p=...$salt$hash: sodium's own reading of the parameters
        // refuses any other shape.
        ensureSodium();
        // Only -1 means an unreadable string. Both 0 and 1 are well formed, 1 being one made with
        // other parameters, which is still accepted.
        return crypto_pwhash_str_needs_rehash(stored.constData(), kPasses, kMemoryBytes) != -1;
    }
    return stored.size() == 64 && std::all_of(stored.begin(), stored.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool needsNewDigest(const QString& digest) {
    const QByteArray stored = digest.toLatin1();
    if (!isArgon2id(stored)) {
        return true;
    }
    ensureSodium();
    // Unlike in isPasswordDigest, -1 counts here too: an Argon2id string that cannot be read also
    // calls for a new digest.
    return crypto_pwhash_str_needs_rehash(stored.constData(), kPasses, kMemoryBytes) != 0;
}

QString legacyPasswordDigest(const QString& password, const QString& salt) {
    // The password "abc" with the salt "x1" is hashed as the bytes of "abc:x1".
    const QByteArray input = (password + QLatin1Char(':') + salt).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QString passwordProof(const QString& userId, const QString& password) {
    ensureSodium();
    // The salt is worked out from the user's id instead of drawn at random, so that every till
    // gets the same key from the same password. The 32 bytes of the hash are cut to the length
    // Argon2id takes.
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
    // The hash is taken over the 32 raw bytes of the proof, not over its 64 hex digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromHex(proof.toLatin1()), QCryptographicHash::Sha256)
            .toHex());
}

}  // namespace velastra
