/*
 * Classifies an expiry date by whole days from today: with warnDays at 30, yesterday is Expired,
 * today and day 30 are Soon, day 31 is Valid, and no date is Unknown.
 */
#include "expiry.h"

#include "products/products_repo.h"

namespace velastra {

ExpiryState expiryState(const std::optional<QDate>& expiry, const QDate& today, qint64 warnDays) {
    if (!expiry) {
        return ExpiryState::Unknown;
    }
    const qint64 days = today.daysTo(*expiry);
    if (days < 0) {
        return ExpiryState::Expired;
    }
    return days <= warnDays ? ExpiryState::Soon : ExpiryState::Valid;
}

ExpiryState expiryState(const Record& product, const QDate& today, qint64 warnDays) {
    return expiryState(ProductsRepo::parseDate(fieldText(product, "expiry")), today, warnDays);
}

}  // namespace velastra
