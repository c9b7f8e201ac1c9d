/*
 * Remembers in one setting which usernames were replaced by which, and words a notice about them
 * for the till. The pairs are stored as a flat list of texts, the old name and the new one in
 * turn. Noting and forgetting both read all pairs, change the copy and write it back through keep.
 */
#include "renamed_users.h"

#include <QStringList>

#include "common/record_access.h"
#include "common/shop.h"
#include "store/settings_keys.h"

namespace velastra {

namespace {

void keep(Shop& shop, const std::vector<std::pair<QString, QString>>& renamed) {
    const auto kv = shop.box(settings::kBox);
    if (renamed.empty()) {
        kv->remove(settings::kRenamedUsers);
        return;
    }
    // The pairs (ana, ana2) and (rui, rui2) are stored as ana, ana2, rui, rui2.
    store::ValueList parts;
    for (const auto& [from, to] : renamed) {
        parts.emplace_back(ss(from));
        parts.emplace_back(ss(to));
    }
    kv->write(settings::kRenamedUsers, Value(std::move(parts)));
}

}  // namespace

std::vector<std::pair<QString, QString>> renamedUsers(Shop& shop) {
    std::vector<std::pair<QString, QString>> renamed;
    const std::optional<Value> noted = shop.box(settings::kBox)->read(settings::kRenamedUsers);
    if (noted && noted->isList()) {
        const store::ValueList& parts = noted->list();
        // A last entry without a partner is ignored: of five texts, only those at 0 to 3 are read.
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].isText() && parts[i + 1].isText()) {
                renamed.emplace_back(qs(parts[i].text()), qs(parts[i + 1].text()));
            }
        }
    }
    return renamed;
}

void noteRenamedUser(Shop& shop, const QString& from, const QString& to) {
    std::vector<std::pair<QString, QString>> renamed = renamedUsers(shop);
    renamed.emplace_back(from, to);
    keep(shop, renamed);
}

void forgetRenamedUser(Shop& shop, const QString& to) {
    std::vector<std::pair<QString, QString>> renamed = renamedUsers(shop);
    const std::size_t before = renamed.size();
    // Matched by the new name, ignoring case; the old name plays no part.
    std::erase_if(renamed, [&](const auto& each) { return each.second.toLower() == to.toLower(); });
    if (renamed.size() != before) {
        keep(shop, renamed);
    }
}

QString renamedUsersNotice(Shop& shop) {
    QStringList lines;
    for (const auto& [from, to] : renamedUsers(shop)) {
        // Both names are filled in by one call, so a "%2" inside the old name is not itself
        // replaced.
        lines << QStringLiteral(
                     "O username «%1» já era de outro utilizador da cadeia: o "
                     "utilizador desta caixa entra agora como «%2».")
                     .arg(from, to);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace velastra
