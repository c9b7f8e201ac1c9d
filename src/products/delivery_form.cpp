/*
 * Reads the typed fields of a delivery into values, or gives the first reason to refuse them. The
 * lot and its expiry are checked together, then the cost; supplier and invoice number are only
 * trimmed. The current day comes in as a parameter, so the result depends on the arguments alone.
 */
#include "delivery_form.h"

#include "common/money.h"
#include "common/utils.h"

namespace velastra {

std::optional<QDate> readTypedDate(const QString& text) {
    const QString trimmed = text.trimmed();
    // The formats are tried in turn: "30/06/2027" fails the first and is read by the second. A day
    // that does not exist, such as "31/02/2027", fails both.
    for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("d/M/yyyy")}) {
        const QDate date = QDate::fromString(trimmed, format);
        if (date.isValid()) {
            return date;
        }
    }
    return std::nullopt;
}

CostReading readTypedCost(const QString& text) {
    const money::TypedAmount cost = money::readTypedAmount(text);
    switch (cost.status) {
        // A blank cost has neither a value nor a refusal, so callers must look at `refusal`, not
        // at a missing cost, to tell whether the text was bad.
        case money::TypedAmount::Status::Empty:
            return {};
        case money::TypedAmount::Status::Valid:
            return {cost.value, QString()};
        case money::TypedAmount::Status::TwoSeparators:
            return {std::nullopt, money::twoSeparatorsMessage(text)};
        case money::TypedAmount::Status::Invalid:
            break;
    }
    return {std::nullopt, QStringLiteral("Custo inválido: ") + text.trimmed()};
}

DeliveryReading readDeliveryFields(const DeliveryFields& fields, const QDate& today) {
    Delivery delivery;
    delivery.lot = fields.lot.trimmed();
    delivery.supplier = fields.supplier.trimmed();
    delivery.invoiceNo = fields.invoiceNo.trimmed();
    const QString expiryText = fields.expiry.trimmed();
    if (!expiryText.isEmpty()) {
        delivery.expiry = readTypedDate(expiryText);
        if (!delivery.expiry) {
            return {std::nullopt, QStringLiteral("Validade inválida: \"") + expiryText +
                                      QStringLiteral("\". Use aaaa-mm-dd ou dd/mm/aaaa.")};
        }
        if (delivery.lot.isEmpty()) {
            return {std::nullopt,
                    QStringLiteral("Indique o número do lote: sem lote, as unidades ficam com a "
                                   "validade do produto.")};
        }
        // The last day still counts: with today at 2027-06-30, an expiry of 2027-06-30 is accepted
        // and 2027-06-29 is refused.
        if (*delivery.expiry < today) {
            return {std::nullopt, QStringLiteral("A validade do lote já passou: ") +
                                      Utils::dateYmd(*delivery.expiry) + QLatin1Char('.')};
        }
    } else if (!delivery.lot.isEmpty()) {
        // Reached with a lot but no expiry; when both are blank the delivery goes through without
        // them.
        return {std::nullopt, QStringLiteral("Indique a validade do lote.")};
    }
    const CostReading cost = readTypedCost(fields.unitCost);
    if (!cost.refusal.isEmpty()) {
        return {std::nullopt, cost.refusal};
    }
    // Stays empty when no cost was typed, which keeps an unknown cost apart from a cost of 0.
    delivery.unitCost = cost.cost;
    return {delivery, QString()};
}

}  // namespace velastra
