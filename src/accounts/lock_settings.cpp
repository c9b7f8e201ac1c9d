/*
 * Reads and writes the settings behind the till's idle lock and judges whether it is due, with
 * damaged values read so that the lock stays on.
 */
#include "lock_settings.h"

#include <algorithm>

#include "common/record_access.h"
#include "common/settings_values.h"
#include "common/shop.h"
#include "common/utils.h"
#include "store/settings_keys.h"

namespace velastra {

qint64 readLockMinutes(Shop& shop) {
    qint64 minutes = kDefaultLockMinutes;
    try {
        minutes = settingWhole(shop, settings::kLockMinutes, kDefaultLockMinutes);
    } catch (const std::runtime_error&) {
        return kDefaultLockMinutes;
    }
    // The catch above handles a value that cannot be read as a whole number; a negative one is
    // caught here. A stored -5 thus reads as 10, while writeLockMinutes given -5 stores 0, which
    // means never.
    return minutes < 0 ? kDefaultLockMinutes : minutes;
}

void writeLockMinutes(Shop& shop, qint64 minutes) {
    shop.box(settings::kBox)
        ->write(settings::kLockMinutes, store::Value(std::max<qint64>(minutes, 0)));
}

std::optional<QDateTime> readLastActivity(Shop& shop) {
    const std::optional<store::Value> value =
        shop.box(settings::kBox)->read(settings::kLastActivity);
    if (!value || !value->isText()) {
        return std::nullopt;
    }
    const QDateTime moment = Utils::parseTimestamp(qs(value->text()));
    return moment.isValid() ? std::optional<QDateTime>(moment) : std::nullopt;
}

void writeLastActivity(Shop& shop, const QDateTime& moment) {
    shop.box(settings::kBox)->write(settings::kLastActivity, textValue(Utils::timestamp(moment)));
}

// Only whole minutes count: with 10 minutes, 599 seconds divide to 9 and the till stays open,
// while 600 divide to 10 and lock it.
bool lockIsDue(const std::optional<QDateTime>& lastActivity, const QDateTime& now, qint64 minutes) {
    // Tested first, so a till set never to lock stays open even when the last activity is unknown.
    if (minutes <= 0) {
        return false;
    }
    if (!lastActivity || *lastActivity > now) {
        return true;
    }
    // Divided rather than multiplied: a huge stored number of minutes cannot overflow.
    return lastActivity->secsTo(now) / 60 >= minutes;
}

}  // namespace velastra
