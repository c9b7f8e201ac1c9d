#include "shop_settings.h"

#include <stdexcept>

#include "common/record_access.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

// The shop the till was made for.
const ReceiptShop kReceiptDefaults{
    QStringLiteral("Farmácia Tovane, E.I"),
    QStringLiteral("Bairro de Lumbela, Marrende"),
    QStringLiteral("+258 84 612 9050"),
    QStringLiteral("Obrigado pela preferência!"),
};

// A stored value that is not a text shows the default: saving the dialog replaces it.
QString lenientSettingText(const char* key, const QString& whenNotText) {
    try {
        return settingText(key, whenNotText);
    } catch (const std::runtime_error&) {
        return whenNotText;
    }
}

}  // namespace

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

// The four texts, each read with `read` and the receipt's default.
template <typename Read>
ReceiptShop receiptShopReadWith(Read read) {
    return ReceiptShop{
        read(settings::kShopName, kReceiptDefaults.name),
        read(settings::kShopAddress, kReceiptDefaults.address),
        read(settings::kShopPhone, kReceiptDefaults.phone),
        read(settings::kReceiptFooter, kReceiptDefaults.footer),
    };
}

ReceiptShop readReceiptShop() {
    return receiptShopReadWith(settingText);
}

ReceiptShop receiptShopForEditing() {
    return receiptShopReadWith(lenientSettingText);
}

}  // namespace velastra
