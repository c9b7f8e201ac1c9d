#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

#include "common/record_access.h"

namespace velastra {

class Shop;

struct ReceiptItem {
    QString name;
    qint64 qty = 0;
    double price = 0.0;
    double lineTotal = 0.0;
};

// Everything a receipt prints, read from one sale and the settings and users as they are now.
struct ReceiptContent {
    QString shopName;
    QString shopAddress;  // an empty one is left out
    QString shopPhone;    // an empty one is left out
    QString shopNuit;     // printed under the address; an empty one is left out
    QString footer;
    QString cashierName;  // empty when the sale's user is not known
    QString receiptNo;
    QDateTime date;
    QString paymentLabel;
    QString paymentRef;  // printed under the payment when not empty
    std::vector<ReceiptItem> items;
    double total = 0.0;
    double received = 0.0;
    double change = 0.0;
    bool voided = false;  // printed "ANULADA" under the receipt number

    // Five lines: the shop, its number, "Recibo: R" and the receipt number, the maker's
    // credit line and the maker's contact line.
    QString qrText() const;
};

// Reads a stored sale with the shop's settings and the cashier's name. Absent sale fields
// take defaults and a date that does not parse is now; a shop setting that is present but
// not a text throws std::runtime_error. Needs the boxes "kv" and "users" open.
ReceiptContent receiptContent(Shop& shop, const Record& sale);

// The name of the user with that id as documents print it; empty when not known.
QString cashierName(const Shop& shop, const QString& userId);

}  // namespace velastra
