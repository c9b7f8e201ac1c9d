#pragma once

#include <QDate>

#include <optional>

#include "common/record_access.h"

namespace velastra {

// The warning window, in days, while "expiry_warn_days" has never been set.
inline constexpr qint64 kDefaultExpiryWarnDays = 30;

// How close a product is to its expiry date, counted in whole days from today.
enum class ExpiryState {
    Unknown,  // no readable expiry date
    Expired,  // the date has passed
    Soon,     // expires today or within the warning window
    Valid,
};

ExpiryState expiryState(const std::optional<QDate>& expiry, const QDate& today, qint64 warnDays);
// The product's stored expiry read with ProductsRepo::parseDate.
ExpiryState expiryState(const Record& product, const QDate& today, qint64 warnDays);

}  // namespace velastra
