/*
 * Keeps the shop's details as separate texts in the settings box and supplies built-in defaults
 * for absent keys. Printing and editing read through the same template, handed a strict or a
 * lenient reader, so both use the same keys and defaults. An edit writes only the fields that
 * changed, while the first setup writes all five and then clears the pending flag.
 */
#include "shop_settings.h"

#include <array>
#include <stdexcept>
#include <tuple>

#include "common/record_access.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

// The shop the till was made for.
const ReceiptShop kReceiptDefaults{
    QStringLiteral("Farmácia Tovane, E.I"),
    QStringLiteral("Bairro de Lumbela, Marrende"),
    QStringLiteral("+258 84 612 9050"),
    QStringLiteral("Obrigado pela preferência!"),
    QString(),
};

// A stored value that is not a text shows the default: saving the dialog replaces it.
QString lenientSettingText(Shop& shop, const char* key, const QString& whenNotText) {
    try {
        return settingText(shop, key, whenNotText);
    } catch (const std::runtime_error&) {
        return whenNotText;
    }
}

}  // namespace

QString settingText(Shop& shop, const char* key, const QString& whenAbsent) {
    const std::optional<Value> value = shop.box(settings::kBox)->read(key);
    if (!value) {
        return whenAbsent;
    }
    if (!value->isText()) {
        // The message names both the key and the stored type, so the bad entry can be found from
        // the error alone.
        throw std::runtime_error(std::string("The setting ") + key + " holds a " +
                                 value->typeName() + ", not a text.");
    }
    return qs(value->text());
}

// The four texts, each read with `read` and the receipt's default.
template <typename Read>
ReceiptShop receiptShopReadWith(Shop& shop, Read read) {
    // Filled by position, so the order must follow the fields of ReceiptShop, with the footer
    // before the NUIT. All are QString, so two swapped lines would still compile. The NUIT has no
    // built-in default: until one is stored, the receipt leaves its line out.
    return ReceiptShop{
        read(shop, settings::kShopName, kReceiptDefaults.name),
        read(shop, settings::kShopAddress, kReceiptDefaults.address),
        read(shop, settings::kShopPhone, kReceiptDefaults.phone),
        read(shop, settings::kReceiptFooter, kReceiptDefaults.footer),
        read(shop, settings::kShopNuit, QString()),
    };
}

ReceiptShop readReceiptShop(Shop& shop) {
    return receiptShopReadWith(shop, settingText);
}

ReceiptShop receiptShopForEditing(Shop& shop) {
    return receiptShopReadWith(shop, lenientSettingText);
}

// For example, with no phone stored, `shown` holds the default. Left as it is, nothing is written
// and the key stays absent; cleared, the empty text is stored and the receipt drops its phone
// line.
void writeReceiptShop(Shop& shop, const ReceiptShop& shown, const ReceiptShop& edited) {
    const std::array<std::tuple<const char*, const QString*, const QString*>, 5> fields = {{
        {settings::kShopName, &shown.name, &edited.name},
        {settings::kShopAddress, &shown.address, &edited.address},
        {settings::kShopPhone, &shown.phone, &edited.phone},
        {settings::kReceiptFooter, &shown.footer, &edited.footer},
        {settings::kShopNuit, &shown.nuit, &edited.nuit},
    }};
    const auto kv = shop.box(settings::kBox);
    for (const auto& [key, before, after] : fields) {
        // Only the new text is trimmed before the comparison, so a stored text with outer spaces
        // counts as changed and is written back without them.
        const QString typed = after->trimmed();
        if (typed != *before) {
            // Noted inside the test and for this key alone, so untouched fields are not reported
            // as edits.
            noteSharedEdit(shop, settings::kBox, {key});
            kv->write(key, textValue(typed));
        }
    }
}

void writeShopSetup(Shop& shop, const ReceiptShop& given) {
    const auto kv = shop.box(settings::kBox);
    // One call notes all five keys before the first write, since every one of them is written
    // whatever it held before.
    noteSharedEdit(shop, settings::kBox,
                   {settings::kShopName, settings::kShopAddress, settings::kShopPhone,
                    settings::kShopNuit, settings::kReceiptFooter});
    kv->write(settings::kShopName, textValue(given.name.trimmed()));
    kv->write(settings::kShopAddress, textValue(given.address.trimmed()));
    kv->write(settings::kShopPhone, textValue(given.phone.trimmed()));
    kv->write(settings::kShopNuit, textValue(given.nuit.trimmed()));
    kv->write(settings::kReceiptFooter, textValue(given.footer.trimmed()));
    // Removed last, so that if a write above throws, the shop still counts as waiting and the
    // details can be given again.
    if (kv->containsKey(settings::kShopSetupPending)) {
        kv->remove(settings::kShopSetupPending);
    }
}

bool shopSetupPending(Shop& shop) {
    const std::optional<Value> value = shop.box(settings::kBox)->read(settings::kShopSetupPending);
    // An absent flag, or a value that is not a bool, reads as not pending rather than as an error.
    return value && value->isBool() && value->boolean();
}

void markShopSetupPending(Shop& shop) {
    shop.box(settings::kBox)->write(settings::kShopSetupPending, Value(true));
}

}  // namespace velastra
