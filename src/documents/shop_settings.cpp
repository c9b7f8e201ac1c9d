#include "shop_settings.h"

#include <stdexcept>

#include "common/record_access.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

namespace velastra {

QString settingText(const char* key, const QString& whenAbsent) {
    const std::optional<Value> value = store::BoxStore::find(settings::kBox)->read(key);
    if (!value) {
        return whenAbsent;
    }
    if (!value->isText()) {
        throw std::runtime_error(std::string("The setting ") + key + " holds a " +
                                 value->typeName() + ", not a text.");
    }
    return qs(value->text());
}

}  // namespace velastra
