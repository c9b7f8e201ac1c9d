#include "auth.h"

#include <QCryptographicHash>

#include <algorithm>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/labels.h"
#include "common/record_access.h"
#include "common/record_ids.h"
#include "common/repo_error.h"
#include "common/utils.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {


// A field as text, where a missing field and a stored null both count as the empty text.
QString textOf(const Record& record, const char* field) {
    const Value* value = record.get(field);
    return value == nullptr || value->isNull() ? QString() : qs(value->toText());
}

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
    if (!id || !id->isText()) {
        return std::nullopt;
    }
    return asRecord(usersBox(shop)->read(id->text()));
}

void Auth::setCurrentUser(Shop& shop, const QString& id) {
    shop.box(settings::kBox)->write(settings::kCurrentUserId, textValue(id));
}

void Auth::logout(Shop& shop) {
    shop.box(settings::kBox)->remove(settings::kCurrentUserId);
}

std::optional<Record> Auth::validateLogin(Shop& shop, const QString& username, const QString& password) {
    const QString lowered = username.toLower();
    std::optional<Record> found;
    usersBox(shop)->forEachValue([&](const store::Key&, Value value) {
        if (!value.isMap() || !sameUsername(value.map(), lowered)) {
            return true;
        }
        // The first matching username decides, even when it is switched off or the
        // password is wrong: a later namesake can never sign in.
        const Record& user = value.map();
        if (fieldIsTrue(user, userfield::kActive) &&
            _hash(password, textOf(user, userfield::kSalt)) ==
                textOf(user, userfield::kPasswordHash)) {
            found = user;
        }
        return false;
    });
    return found;
}

QString Auth::createFirstAdmin(Shop& shop, const QString& name, const QString& password,
                               const QString& username) {
    if (hasAnyUser(shop)) {
        throw RepoError(QStringLiteral("Já existem utilizadores."));
    }
    return createUser(shop, name, password, QLatin1String(kRoleAdmin), username);
}

QString Auth::createUser(Shop& shop, const QString& name, const QString& password, const QString& role,
                         const QString& username) {
    const auto box = usersBox(shop);
    const QString lowered = username.toLower();
    bool taken = false;
    box->forEachValue([&](const store::Key&, const Value& value) {
        taken = value.isMap() && sameUsername(value.map(), lowered);
        return !taken;
    });
    if (taken) {
        throw RepoError(QStringLiteral("Já existe um utilizador com esse username."));
    }

    const QString id = ids::make("u_", _randString(6));
    const QString salt = _randString(16);
    Record user;
    user.set(userfield::kId, textValue(id));
    user.set(userfield::kName, textValue(name));
    user.set(userfield::kUsername, textValue(username));
    user.set(userfield::kRole, textValue(role));
    user.set(userfield::kActive, true);
    user.set(userfield::kSalt, textValue(salt));
    user.set(userfield::kPasswordHash, textValue(_hash(password, salt)));
    user.set(userfield::kCreatedAt, textValue(Utils::timestamp(clock::now())));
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
    return std::move(*user);
}

void Auth::setActive(Shop& shop, const QString& id, bool active) {
    Record user = _existingUser(shop, id);
    user.set(userfield::kActive, active);
    usersBox(shop)->write(ss(id), std::move(user));
    mirror([] { _firestoreUsers(); }, "Failed to sync user status to Firestore: ");
}

void Auth::resetPassword(Shop& shop, const QString& id, const QString& newPassword) {
    Record user = _existingUser(shop, id);
    const QString salt = _randString(16);
    user.set(userfield::kSalt, textValue(salt));
    user.set(userfield::kPasswordHash, textValue(_hash(newPassword, salt)));
    usersBox(shop)->write(ss(id), std::move(user));
}

std::vector<Record> Auth::listUsers(Shop& shop) {
    std::vector<std::pair<QString, Record>> keyed;
    usersBox(shop)->forEachValue([&](const store::Key&, Value value) {
        if (value.isMap()) {
            keyed.emplace_back(textOf(value.map(), userfield::kCreatedAt), std::move(value.map()));
        }
        return true;
    });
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
    const QByteArray input = (password + QLatin1Char(':') + salt).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QString Auth::_randString(int n) {
    return ids::secureRandom(n, ids::kLettersAndDigits);
}

}  // namespace velastra
