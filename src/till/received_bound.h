#pragma once

#include <QString>

#include <optional>

namespace velastra {

// A cash amount received far beyond the total is most often a barcode or a slip of the
// finger, not money: above kReceivedTimesTotal times the total and at least
// kReceivedMarginCents above it, the sale is finished only once the cashier confirms it.
inline constexpr qint64 kReceivedTimesTotal = 100;
inline constexpr qint64 kReceivedMarginCents = 10000 * 100;

// The question to ask before finishing a cash sale with that amount received
// ("Valor recebido muito alto: MZN 6001234.00 Confirmar?"), or nothing when the amount is
// within the bound. Compared at the cents shown.
std::optional<QString> receivedTooHighQuestion(double received, double total);

}  // namespace velastra
