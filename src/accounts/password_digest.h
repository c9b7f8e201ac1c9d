#pragma once

#include <QString>

namespace velastra {

// Passwords are kept as Argon2id digests (libsodium's crypto_pwhash_str): a string that names
// its own scheme, parameters and salt. The digests of older records, one salted SHA-256 in
// hex beside a separate salt, are still recognised so that their users can sign in once more
// and be given the new digest.
QString makePasswordDigest(const QString& password);

// Whether `password` is the one `digest` was made from; `legacySalt` is only read for an
// older SHA-256 digest.
bool passwordMatches(const QString& password, const QString& digest, const QString& legacySalt);

// Whether `digest` is one passwordMatches reads: an Argon2id string of libsodium's form, or an
// older digest of 64 lower-case hex digits.
bool isPasswordDigest(const QString& digest);

// Whether the digest is of an older scheme or weaker parameters than those used now.
bool needsNewDigest(const QString& digest);

// The older scheme: SHA-256 of the UTF-8 bytes of password + ":" + salt, as 64 lower-case hex
// digits.
QString legacyPasswordDigest(const QString& password, const QString& salt);

// What proves to a chain's server that whoever sets a chain user's password at a till that may
// not change the chain's users knew the password the server holds: a key stretched from the
// password as the digests are (salted with the user's id), which the server keeps only as its
// SHA-256, the verifier, where no till reads it. Every till holds the users' digests, so a
// digest proves nothing. Both in lower-case hex.
QString passwordProof(const QString& userId, const QString& password);
QString proofVerifier(const QString& proof);

}  // namespace velastra
