#pragma once

#include <QHash>
#include <QString>

#include "products/expiry.h"

namespace velastra {

class Shop;

inline constexpr qint64 kDefaultLowStockThreshold = 5;

struct ReportThresholds {
    qint64 lowStock = kDefaultLowStockThreshold;  // units: a stock at or below it is low
    qint64 expiryWarnDays = kDefaultExpiryWarnDays;
};

// "low_stock_threshold" and "expiry_warn_days" from the "kv" box, 5 and 30 when absent.
// Throws std::runtime_error when a stored value is not a number.
ReportThresholds readReportThresholds(Shop& shop);
// Stores both thresholds in "kv" as whole numbers, the low-stock one first; nothing else is
// written. A store failure passes to the caller.
void writeReportThresholds(Shop& shop, const ReportThresholds& thresholds);

// The shop as the daily report's title shows it.
struct ReportShop {
    QString name;
    QString address;  // empty when none
    QString phone;    // empty when none
    QString nuit;     // empty when none
};

// "shop_name", "shop_address", "shop_phone" and "shop_nuit" from "kv". Only an absent key takes the
// report's default ("Farmácia Tovane,E.I", no address, no phone); a stored empty text stays
// empty. Throws std::runtime_error when a stored value is not a text.
ReportShop readReportShop(Shop& shop);

// User id to name, for every user record as it is now.
using UserNames = QHash<QString, QString>;
UserNames readUserNames(Shop& shop);

// The name of the sale's user, or "N/A" when the id is missing or names no known user.
QString saleUserName(const UserNames& names, const QString& userId);

}  // namespace velastra
