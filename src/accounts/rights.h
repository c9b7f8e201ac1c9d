#pragma once

#include <optional>

#include "store/value.h"

namespace velastra {

// Whether the user may correct the records: take stock out and void sales. Administrators
// and pharmacists may; cashiers, any other role and nobody signed in may not.
bool mayCorrect(const std::optional<store::Record>& user);

// Whether the user may change the shop's own settings: its details on the receipts, the alert
// thresholds and the lock time. Active administrators only.
bool mayChangeTheShop(const std::optional<store::Record>& user);

}  // namespace velastra
