/*
 * Renames users of this till that are still waiting to be sent when a pulled user holds the same
 * username, ignoring case. It first maps each key to the username it will have once the pull is
 * written, then checks every pulled user against that map and moves each clashing local user to a
 * free name, updating the box and the map together.
 */
#include "username_clash.h"

#include <iostream>

#include "accounts/auth.h"
#include "accounts/renamed_users.h"
#include "common/box_names.h"
#include "common/shop.h"

namespace velastra::sync {

std::size_t giveWayToPulledUsers(Shop& shop,
                                 const std::vector<std::pair<std::string, Record>>& pulled,
                                 const std::set<std::pair<std::string, std::string>>& pendingEdits,
                                 const std::string& tillCode) {
    const auto users = shop.box(boxes::kUsers);
    // Every username in sight once the pulled users are written, by key, lower-cased.
    std::map<std::string, QString> taken;
    users->forEachValue([&](const store::Key& key, const Value& value) {
        if (key.isText() && value.isMap()) {
            taken[key.text()] = fieldText(value.map(), userfield::kUsername).toLower();
        }
        return true;
    });
    std::set<std::string> pulledKeys;
    for (const auto& [key, user] : pulled) {
        // Replaces the stored name under the same key, so a username that the pull itself changes
        // no longer counts as taken.
        taken[key] = fieldText(user, userfield::kUsername).toLower();
        pulledKeys.insert(key);
    }
    const auto isTaken = [&](const QString& lowered, const std::string& besides) {
        for (const auto& [key, name] : taken) {
            if (key != besides && name == lowered) {
                return true;
            }
        }
        return false;
    };
    std::size_t renamed = 0;
    for (const auto& [key, user] : pulled) {
        const QString lowered = fieldText(user, userfield::kUsername).toLower();
        // Walks a copy taken afresh for each pulled user: the body can update the map, and the
        // next pulled user meets the names already changed.
        for (const auto& [ownKey, ownName] : std::map<std::string, QString>(taken)) {
            if (ownKey == key || ownName != lowered || pulledKeys.contains(ownKey) ||
                !pendingEdits.contains({boxes::kUsers, ownKey})) {
                continue;
            }
            std::optional<Record> own = asRecord(users->read(ownKey));
            if (!own) {
                continue;
            }
            const QString before = fieldText(*own, userfield::kUsername);
            const QString base = before + QLatin1Char('-') + QString::fromStdString(tillCode);
            QString after = base;
            // With code "T2", "Ana" becomes "Ana-T2", then "Ana-T22" and "Ana-T23" while those are
            // taken. The comparison is lower-cased, but the name stored keeps its capitals.
            for (int n = 2; isTaken(after.toLower(), ownKey); ++n) {
                after = base + QString::number(n);
            }
            own->set(userfield::kUsername, Value(ss(after)));
            // The key stays noted as edited: the record goes to the server with its new name.
            users->write(ownKey, Value(std::move(*own)));
            // Without this, a later rename in the same call could be given the name just handed
            // out.
            taken[ownKey] = after.toLower();
            noteRenamedUser(shop, before, after);
            std::cerr << "User " << ownKey << " of this till now signs in as " << ss(after)
                      << ": a user of the chain holds the username " << ss(before) << ".\n";
            ++renamed;
        }
    }
    return renamed;
}

}  // namespace velastra::sync
