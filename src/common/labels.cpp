/*
 * Builds the texts shown for sales, tills and codes; the codes are looked up by a linear search of
 * the tables in the header.
 */
#include "labels.h"

#include "record_access.h"

namespace velastra {
namespace {

template <std::size_t N>
QString labelOf(const std::array<CodeLabel, N>& table, const QString& code) {
    for (const auto& entry : table) {
        if (code == QLatin1String(entry.code)) {
            // Labels such as "Cartão" hold UTF-8 bytes, unlike the plain ASCII codes compared
            // above.
            return QString::fromUtf8(entry.label);
        }
    }
    return code;
}

}  // namespace

QString receiptLabel(const store::Map& sale) {
    const Value* number = sale.get("receiptNo");
    // A missing or null number shows as nothing, so a sale of till A without one reads "A-".
    const QString shown = number == nullptr || number->isNull() ? QString() : qs(number->toText());
    const QString till = fieldText(sale, "till");
    return till.isEmpty() ? shown : till + QLatin1Char('-') + shown;
}

QString tillLabel(const QString& code) {
    return code.isEmpty() ? QStringLiteral("Sem código de caixa") : QStringLiteral("Caixa ") + code;
}

QString paymentLabel(const QString& code) {
    return labelOf(kPaymentMethods, code);
}
QString roleLabel(const QString& code) {
    return labelOf(kRoles, code);
}

}  // namespace velastra
