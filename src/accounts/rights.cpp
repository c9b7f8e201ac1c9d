/*
 * Answers two permission questions from a user record alone by comparing its stored role text with
 * the role codes; both refuse an absent record, and only mayChangeTheShop also reads the active
 * flag.
 */
#include "rights.h"

#include "accounts/auth.h"
#include "common/labels.h"
#include "common/record_access.h"

namespace velastra {

bool mayCorrect(const std::optional<store::Record>& user) {
    if (!user) {
        return false;
    }
    const QString role = fieldText(*user, userfield::kRole);
    return role == QLatin1String(kRoleAdmin) || role == QLatin1String(kRolePharmacist);
}

bool mayChangeTheShop(const std::optional<store::Record>& user) {
    return user && fieldIsTrue(*user, userfield::kActive) &&
           fieldText(*user, userfield::kRole) == QLatin1String(kRoleAdmin);
}

}  // namespace velastra
