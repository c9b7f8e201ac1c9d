#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "cloud/cloud.h"
#include "common/shop.h"
#include "store/record_box.h"
#include "store/value.h"

namespace velastra {

// The fields of a user record, in the order in which they are stored.
namespace userfield {
inline constexpr const char* kId = "id";
inline constexpr const char* kName = "name";
inline constexpr const char* kUsername = "username";
inline constexpr const char* kRole = "role";
inline constexpr const char* kActive = "active";
inline constexpr const char* kSalt = "salt";
inline constexpr const char* kPasswordHash = "passwordHash";
inline constexpr const char* kCreatedAt = "createdAt";
// Then, only for a user made at a till of a branch: the branch (kBranchField, "branch").
}  // namespace userfield

// User accounts, one record per user in the box "users" under the user's id, and the
// signed-in user, remembered in the box "kv" under "currentUserId". Both boxes must be open.
// Refusals throw RepoError carrying the sentence for the user; store failures pass through
// as StoreError and leave the stored record as it was. No operation trims what it is given.
class Auth {
public:
    static std::shared_ptr<store::RecordBox> usersBox(Shop& shop);

    // Whether "users" holds any value at all, record or not.
    static bool hasAnyUser(Shop& shop);
    // A copy of the record named by "currentUserId", whatever its `active` flag; nothing
    // when no id is remembered or no record is stored under it.
    static std::optional<store::Record> currentUser(Shop& shop);
    static void setCurrentUser(Shop& shop, const QString& id);
    static void logout(Shop& shop);

    // A copy of the first record in key order whose username matches without regard to
    // letter case, provided it is active and the password matches exactly; else nothing.
    // Wrong sign-ins are counted (SignInThrottle): while one must wait, and at the wrong
    // sign-in that starts a wait, it refuses with "Demasiadas tentativas. Tente de novo dentro
    // de N s.". A user signed in with an older digest is given the new one, and the users box
    // is compacted so that the old one's bytes leave the file.
    static std::optional<store::Record> validateLogin(Shop& shop, const QString& username,
                                                      const QString& password);

    // Refused with "Já existem utilizadores." once any value is stored; returns the new id.
    static QString createFirstAdmin(Shop& shop, const QString& name, const QString& password,
                                    const QString& username);
    // Refused with "Já existe um utilizador com esse username." when the username is taken,
    // ignoring case; returns the new id.
    static QString createUser(Shop& shop, const QString& name, const QString& password,
                              const QString& role, const QString& username);
    // New passwords (these two, the first administrator, a reset) must pass passwordProblem,
    // or are refused with its sentence.
    //
    // All refused with "Utilizador não encontrado." when no record is stored under `id`, and
    // with "Tem de haver pelo menos um administrador activo." when they would leave no active
    // administrator.
    //
    // At a till linked to a chain, a user this till may not manage (userEditRefusal: a chain
    // user at a till that may not change them, another branch's user) is refused with that
    // sentence; a user's own password is never refused so.
    static void setActive(Shop& shop, const QString& id, bool active);
    static void resetPassword(Shop& shop, const QString& id, const QString& newPassword);
    // The signed-in user's own password, at any till: refused with "A senha actual está
    // errada." when `currentPassword` is not theirs.
    static void changeOwnPassword(Shop& shop, const QString& currentPassword,
                                  const QString& newPassword);
    // A new name (trimmed; refused empty with "Indique o nome.") and role.
    static void updateUser(Shop& shop, const QString& id, const QString& name, const QString& role);

    // Copies of every user record, oldest `createdAt` first; values that are not records
    // are left out.
    static std::vector<store::Record> listUsers(Shop& shop);

    // SHA-256 of the UTF-8 bytes of password + ":" + salt, as 64 lower-case hex digits: the
    // digest of older records, still accepted once at sign-in.
    static QString _hash(const QString& password, const QString& salt);
    // `n` letters and digits from the operating system's secure random source.
    static QString _randString(int n);

private:
    static CloudCollection _firestoreUsers();
    static store::Record _existingUser(Shop& shop, const QString& id);
    // The user under `id`, when this till may manage them.
    static store::Record _managedUser(Shop& shop, const QString& id);
    // `knownPassword`: the password it replaces, when the user gave it.
    static void _storePassword(Shop& shop, store::Record user, const QString& newPassword,
                               const std::optional<QString>& knownPassword);
    static void giveNewDigest(Shop& shop, store::Record& user, const QString& password);
    static void keepAnAdministrator(Shop& shop, const store::Record& user);
};

}  // namespace velastra
