/*
 * Keeps the user accounts and the id of whoever is signed in, each in its own box of the shop.
 * Sign-in goes through the throttle, finds the record by username, checks the password and may
 * then renew the digest and note a proof for the server; it does not remember who signed in, which
 * is left to setCurrentUser. The methods that create or edit a user make their checks first, then
 * note the shared edit, and write the record last, so that a refusal leaves the users box
 * untouched. They work on copies, so a change counts only once it is written back.
 */
#include "auth.h"

#include <algorithm>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/labels.h"
#include "common/record_access.h"
#include "common/record_ids.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "common/utils.h"
#include "password_digest.h"
#include "password_proof.h"
#include "password_rules.h"
#include "sign_in_throttle.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

// A field as text, where a missing field and a stored null both count as the empty text.
QString textOf(const Record& record, const char* field) {
    const Value* value = record.get(field);
    return value == nullptr || value->isNull() ? QString() : qs(value->toText());
}

// `lowered` must already be in lower case: only the record's side is lowered here, so that a walk
// over the box lowers the wanted name once.
bool sameUsername(const Record& record, const QString& lowered) {
    return textOf(record, userfield::kUsername).toLower() == lowered;
}

}  // namespace

std::shared_ptr<store::RecordBox> Auth::usersBox(Shop& shop) {
    return shop.box(boxes::kUsers);
}

CloudCollection Auth::_firestoreUsers() {
    return Cloud::col(boxes::kUsers);
}

bool Auth::hasAnyUser(Shop& shop) {
    return !usersBox(shop)->isEmpty();
}

std::optional<Record> Auth::currentUser(Shop& shop) {
    const auto id = shop.box(settings::kBox)->read(settings::kCurrentUserId);
    // An id that is not text counts as nobody signed in.
    if (!id || !id->isText()) {
        return std::nullopt;
    }
    return asRecord(usersBox(shop)->read(id->text()));
}

// The id is not checked against the users box; currentUser gives nothing for one that has no
// record.
void Auth::setCurrentUser(Shop& shop, const QString& id) {
    shop.box(settings::kBox)->write(settings::kCurrentUserId, textValue(id));
}

void Auth::logout(Shop& shop) {
    shop.box(settings::kBox)->remove(settings::kCurrentUserId);
}

std::optional<Record> Auth::validateLogin(Shop& shop, const QString& username,
                                          const QString& password) {
    // Asked before the password is looked at, so while a wait runs even the right password is
    // refused and no digest is computed.
    if (const std::optional<qint64> wait = SignInThrottle::secondsToWait(shop, username)) {
        throw RepoError(SignInThrottle::waitMessage(*wait));
    }
    const QString lowered = username.toLower();
    std::optional<Record> found;
    usersBox(shop)->forEachValue([&](const store::Key&, Value value) {
        // In this walk, returning true goes on to the next value and false ends it. A value that
        // is not a record is passed over.
        if (!value.isMap() || !sameUsername(value.map(), lowered)) {
            return true;
        }
        // The first matching username decides, even when it is switched off or the
        // password is wrong: a later namesake can never sign in.
        const Record& user = value.map();
        // The flag is tested first, so a user who is switched off costs no digest computation.
        if (fieldIsTrue(user, userfield::kActive) &&
            passwordMatches(password, textOf(user, userfield::kPasswordHash),
                            textOf(user, userfield::kSalt))) {
            found = user;
        }
        return false;
    });
    // An unknown username, a user who is switched off and a wrong password all end here alike:
    // each counts as a failure, and the caller cannot tell them apart.
    if (!found) {
        SignInThrottle::noteFailure(shop, username);
        // The failure just noted may be the one that starts a wait. Asking again lets this very
        // attempt report it, rather than the next one.
        if (const std::optional<qint64> wait = SignInThrottle::secondsToWait(shop, username)) {
            throw RepoError(SignInThrottle::waitMessage(*wait));
        }
        return std::nullopt;
    }
    SignInThrottle::noteSuccess(shop, username);
    if (needsNewDigest(textOf(*found, userfield::kPasswordHash))) {
        // Changes `found` in place, so the record used for the proof and returned to the caller
        // already carries the new digest.
        giveNewDigest(shop, *found, password);
    }
    notePasswordProofAtSignIn(shop, *found, password);
    return found;
}

// The password, known right now, is digested anew; the old digest's bytes then leave the file
// with a compaction, for a copy of the file must not keep what can be guessed quickly.
void Auth::giveNewDigest(Shop& shop, Record& user, const QString& password) {
    // Emptied because the new digest carries its own salt; passwordMatches reads this field only
    // for an older digest.
    user.set(userfield::kSalt, textValue(QString()));
    user.set(userfield::kPasswordHash, textValue(makePasswordDigest(password)));
    const auto box = usersBox(shop);
    box->write(ss(textOf(user, userfield::kId)), user);
    box->compact();
}

QString Auth::createFirstAdmin(Shop& shop, const QString& name, const QString& password,
                               const QString& username) {
    // Tested before createUser is reached, so this way to the administrator role is open only
    // while the box is empty. The password rules still apply, since createUser judges them.
    if (hasAnyUser(shop)) {
        throw RepoError(QStringLiteral("Já existem utilizadores."));
    }
    return createUser(shop, name, password, QLatin1String(kRoleAdmin), username);
}

QString Auth::createUser(Shop& shop, const QString& name, const QString& password,
                         const QString& role, const QString& username) {
    const auto box = usersBox(shop);
    const QString lowered = username.toLower();
    bool taken = false;
    box->forEachValue([&](const store::Key&, const Value& value) {
        // Overwritten for each value, but the walk stops at the first match, so what remains at
        // the end is the answer for the whole box.
        taken = value.isMap() && sameUsername(value.map(), lowered);
        return !taken;
    });
    if (taken) {
        throw RepoError(QStringLiteral("Já existe um utilizador com esse username."));
    }
    if (const std::optional<QString> problem = passwordProblem(password, username)) {
        throw RepoError(*problem);
    }

    const QString id = ids::make("u_", _randString(6));
    Record user;
    user.set(userfield::kId, textValue(id));
    user.set(userfield::kName, textValue(name));
    user.set(userfield::kUsername, textValue(username));
    user.set(userfield::kRole, textValue(role));
    user.set(userfield::kActive, true);
    // The digest names its own salt.
    user.set(userfield::kSalt, textValue(QString()));
    user.set(userfield::kPasswordHash, textValue(makePasswordDigest(password)));
    user.set(userfield::kCreatedAt, textValue(Utils::timestamp(clock::now())));
    // A user of no branch gets no field at all rather than an empty one. Readers take the missing
    // field as empty text, which is how resetPassword and notePasswordProof recognise a chain
    // user.
    if (const QString branch = newUserBranch(shop); !branch.isEmpty()) {
        user.set(kBranchField, textValue(branch));
    }
    // Both notes come before the write: if either throws, no user is stored that the next push
    // would not know of.
    noteSharedEdit(shop, boxes::kUsers, {ss(id)});
    // A new user has no earlier password to prove. For a chain user at a till that may not change
    // the chain's users, this means that nothing is noted.
    notePasswordProof(shop, user, password, std::nullopt);
    box->write(ss(id), user);

    // No cloud client is built in: while the mirror is off the action never runs.
    mirror([] { _firestoreUsers(); }, "Failed to sync user to Firestore: ");
    return id;
}

Record Auth::_existingUser(Shop& shop, const QString& id) {
    auto user = asRecord(usersBox(shop)->read(ss(id)));
    if (!user) {
        throw RepoError(QStringLiteral("Utilizador não encontrado."));
    }
    // Moved out explicitly, because returning `*user` alone would copy the record.
    return std::move(*user);
}

Record Auth::_managedUser(Shop& shop, const QString& id) {
    // Looked up first, so an unknown id is reported as not found before the question of who may
    // manage it arises.
    Record user = _existingUser(shop, id);
    if (const std::optional<QString> refusal = userEditRefusal(shop, user)) {
        throw RepoError(*refusal);
    }
    return user;
}

void Auth::setActive(Shop& shop, const QString& id, bool active) {
    Record user = _managedUser(shop, id);
    // Only switching off can cost an administrator, so switching on needs no check.
    if (!active) {
        keepAnAdministrator(shop, user);
    }
    user.set(userfield::kActive, active);
    noteSharedEdit(shop, boxes::kUsers, {ss(id)});
    usersBox(shop)->write(ss(id), std::move(user));
    mirror([] { _firestoreUsers(); }, "Failed to sync user status to Firestore: ");
}

void Auth::resetPassword(Shop& shop, const QString& id, const QString& newPassword) {
    const std::optional<Record> current = currentUser(shop);
    // Anyone sets their own password; a branch's administrators set its users'. A chain user
    // at a till that may not change the chain's users gives the password it replaces
    // (changeOwnPassword): it is what proves the change to the server.
    const bool own = current && textOf(*current, userfield::kId) == id &&
                     !(chainEditRefusal(shop) && textOf(*current, kBranchField).isEmpty());
    // For a chain user at a till that may not change the chain's users, `own` is false even for
    // their own id. The request then goes through _managedUser, whose refusal they meet here;
    // changeOwnPassword remains open to them.
    Record user = own ? _existingUser(shop, id) : _managedUser(shop, id);
    _storePassword(shop, std::move(user), newPassword, std::nullopt);
}

void Auth::changeOwnPassword(Shop& shop, const QString& currentPassword,
                             const QString& newPassword) {
    const std::optional<Record> current = currentUser(shop);
    if (!current) {
        throw RepoError(QStringLiteral("Utilizador não encontrado."));
    }
    // The current password is verified before the new one is judged, so a wrong one is reported
    // first and nothing is changed.
    if (!passwordMatches(currentPassword, textOf(*current, userfield::kPasswordHash),
                         textOf(*current, userfield::kSalt))) {
        throw RepoError(QStringLiteral("A senha actual está errada."));
    }
    // The password just verified goes along, because notePasswordProof can make the proof for the
    // server only from its plain text.
    _storePassword(shop, *current, newPassword, currentPassword);
}

// The common end of resetPassword and changeOwnPassword. It does not ask who may make the change;
// the callers must have settled that.
void Auth::_storePassword(Shop& shop, Record user, const QString& newPassword,
                          const std::optional<QString>& knownPassword) {
    const QString id = textOf(user, userfield::kId);
    if (const std::optional<QString> problem =
            passwordProblem(newPassword, textOf(user, userfield::kUsername))) {
        throw RepoError(*problem);
    }
    // Must be read before the digest is overwritten below, since it decides whether the box is
    // compacted at the end.
    const bool hadOldDigest = needsNewDigest(textOf(user, userfield::kPasswordHash));
    user.set(userfield::kSalt, textValue(QString()));
    user.set(userfield::kPasswordHash, textValue(makePasswordDigest(newPassword)));
    const auto box = usersBox(shop);
    noteSharedEdit(shop, boxes::kUsers, {ss(id)});
    notePasswordProof(shop, user, newPassword, knownPassword);
    box->write(ss(id), std::move(user));
    // Compacted only after the write, when the old digest has been replaced and its bytes can
    // leave the file.
    if (hadOldDigest) {
        box->compact();
    }
}

void Auth::updateUser(Shop& shop, const QString& id, const QString& name, const QString& role) {
    Record user = _managedUser(shop, id);
    if (name.trimmed().isEmpty()) {
        throw RepoError(QStringLiteral("Indique o nome."));
    }
    // Any change of role is put to the check, even one towards administrator. That does no harm:
    // for a user who is not an active administrator the check returns at once, and for one who is,
    // a different role means giving that up.
    if (role != textOf(user, userfield::kRole)) {
        keepAnAdministrator(shop, user);
    }
    user.set(userfield::kName, textValue(name.trimmed()));
    user.set(userfield::kRole, textValue(role));
    noteSharedEdit(shop, boxes::kUsers, {ss(id)});
    usersBox(shop)->write(ss(id), std::move(user));
    mirror([] { _firestoreUsers(); }, "Failed to sync user to Firestore: ");
}

// Refuses to take the last active administrator away, by switching off or by another role.
void Auth::keepAnAdministrator(Shop& shop, const Record& user) {
    const auto isActiveAdmin = [](const Record& someone) {
        return fieldIsTrue(someone, userfield::kActive) &&
               textOf(someone, userfield::kRole) == QLatin1String(kRoleAdmin);
    };
    // `user` is the record before the change. Someone who is not an active administrator now can
    // be changed without lowering their number.
    if (!isActiveAdmin(user)) {
        return;
    }
    const QString id = textOf(user, userfield::kId);
    // With one active administrator and a second who is switched off, the second does not count,
    // so switching off the first is refused.
    for (const Record& other : listUsers(shop)) {
        if (textOf(other, userfield::kId) != id && isActiveAdmin(other)) {
            return;
        }
    }
    throw RepoError(QStringLiteral("Tem de haver pelo menos um administrador activo."));
}

std::vector<Record> Auth::listUsers(Shop& shop) {
    std::vector<std::pair<QString, Record>> keyed;
    usersBox(shop)->forEachValue([&](const store::Key&, Value value) {
        if (value.isMap()) {
            // The creation time is read while the arguments are evaluated; the record leaves
            // `value` only inside emplace_back, so the text is taken before the move.
            keyed.emplace_back(textOf(value.map(), userfield::kCreatedAt), std::move(value.map()));
        }
        return true;
    });
    // The times are compared as text. A user without one has the empty text and comes first, and
    // the stable sort keeps users with equal times in the order of the box.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Record> users;
    users.reserve(keyed.size());
    for (auto& entry : keyed) {
        users.push_back(std::move(entry.second));
    }
    return users;
}

QString Auth::_hash(const QString& password, const QString& salt) {
    return legacyPasswordDigest(password, salt);
}

QString Auth::_randString(int n) {
    return ids::secureRandom(n, ids::kLettersAndDigits);
}

}  // namespace velastra
