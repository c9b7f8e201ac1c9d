/*
 * Reads a whole-number setting, keeping a missing value apart from one of the wrong type.
 */
#include "settings_values.h"

#include <stdexcept>
#include <string>

#include "shop.h"
#include "store/settings_keys.h"

namespace velastra {

qint64 settingWhole(const Shop& shop, const char* key, qint64 whenAbsent) {
    // A settings box that is not open throws here; only an absent or null value falls back to
    // `whenAbsent`.
    const std::optional<store::Value> value = shop.box(settings::kBox)->read(key);
    if (!value || value->isNull()) {
        return whenAbsent;
    }
    if (!value->isNumber()) {
        throw std::runtime_error(std::string("The setting ") + key + " holds a " +
                                 value->typeName() + ", not a whole number.");
    }
    return value->toWhole();
}

}  // namespace velastra
