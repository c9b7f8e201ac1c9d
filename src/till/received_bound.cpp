#include "received_bound.h"

#include "common/money.h"
#include "common/utils.h"

namespace velastra {

std::optional<QString> receivedTooHighQuestion(double received, double total) {
    const qint64 receivedCents = money::toCents(received);
    const qint64 totalCents = money::toCents(total);
    // Both conditions in whole cents, so that no product of reals rounds across the line.
    const bool manyTimes = receivedCents > kReceivedTimesTotal * totalCents;
    const bool farAbove = receivedCents - totalCents >= kReceivedMarginCents;
    if (!manyTimes || !farAbove) {
        return std::nullopt;
    }
    return QStringLiteral("Valor recebido muito alto: ") + Utils::money(received) +
           QStringLiteral(" Confirmar?");
}

}  // namespace velastra
