#pragma once

#include <QString>

#include "common/labels.h"
#include "common/record_access.h"

namespace velastra {

// The reference of a card, M-Pesa or E-Mola payment (the transaction code the customer's
// message or the card terminal's slip shows), so that a disputed payment can be matched. A
// sale given one carries it after its own fields; a sale without one has no such field.
inline constexpr const char* kPaymentRefField = "paymentRef";
// The caption of the till's field, of the receipt's line and of the CSV's column.
inline constexpr const char* kPaymentRefCaption = "Referência";

// Whether the method takes a reference: every method but cash.
inline bool paymentTakesRef(const QString& code) {
    return code != QLatin1String(kPaymentCash);
}

// The sale's reference; empty when it has none.
inline QString paymentRefOf(const Record& sale) {
    return fieldText(sale, kPaymentRefField);
}

}  // namespace velastra
