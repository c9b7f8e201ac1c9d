#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "products/lots.h"

namespace velastra {

// What a stock entry's dialog asks of a delivery, as typed; all optional.
struct DeliveryFields {
    QString lot;
    QString expiry;  // the lot's: "aaaa-mm-dd" or "dd/mm/aaaa"
    QString unitCost;
    QString supplier;
    QString invoiceNo;
};

// The delivery read, or the sentence that refuses it.
struct DeliveryReading {
    std::optional<Delivery> delivery;
    QString refusal;  // set when there is no delivery
};

// Reads the fields trimmed. A lot needs its expiry, which must not have passed by `today`; an
// expiry without a lot is refused, as units without a lot take the product's; a cost is an
// amount as the till reads it (a comma or a point for the cents).
DeliveryReading readDeliveryFields(const DeliveryFields& fields, const QDate& today);

// A unit cost as typed: nothing for blanks, else the amount or the sentence that refuses the
// text (two decimal marks, or no amount at all).
struct CostReading {
    std::optional<double> cost;
    QString refusal;
};
CostReading readTypedCost(const QString& text);

// A date as a person types it: "2027-06-30" or "30/06/2027" (one-digit day and month too).
std::optional<QDate> readTypedDate(const QString& text);

}  // namespace velastra
