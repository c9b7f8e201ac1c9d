/*
 * Stores one moment as timestamp text in the settings box and parses it back; the two Utils calls
 * must keep agreeing on the format.
 */
#include "last_contact.h"

#include "common/shop.h"
#include "common/utils.h"
#include "store/record_box.h"
#include "store/settings_keys.h"

namespace velastra::sync {

QDateTime readLastContact(Shop& shop) {
    const std::optional<store::Value> stored =
        shop.box(settings::kBox)->read(settings::kSyncLastContact);
    // A value that is not text reads as never noted.
    if (!stored || !stored->isText()) {
        return {};
    }
    return Utils::parseTimestamp(QString::fromStdString(stored->text()));
}

void noteLastContact(Shop& shop, const QDateTime& moment) {
    shop.box(settings::kBox)
        ->write(settings::kSyncLastContact, store::Value(Utils::timestamp(moment).toStdString()));
}

}  // namespace velastra::sync
