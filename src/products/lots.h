#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "common/record_access.h"

namespace velastra {

// One delivery's units of a product: its lot number (empty for the unnamed lot, the units
// received without one), its expiry and what a unit cost, when known.
struct Lot {
    QString code;
    std::optional<QDate> expiry;
    qint64 units = 0;
    std::optional<double> unitCost;

    bool operator==(const Lot&) const = default;
};

// Units taken from, or given back to, one lot, with what the lot is: a void gives the units
// back even to a lot that has gone meanwhile, and the cost of the goods sold is counted from
// them.
struct LotUnits {
    QString code;
    std::optional<QDate> expiry;
    qint64 units = 0;
    std::optional<double> unitCost;

    bool operator==(const LotUnits&) const = default;
};

// The product's field that holds its lots, after its own fields.
inline constexpr const char* kLotsField = "lots";

// The lots of a product as stored; a product stored without any (every product before lots
// existed) has one unnamed lot holding its stock, with its expiry.
std::vector<Lot> lotsOf(const Record& product);
// The lots as the product's field stores them.
Value lotsValue(const std::vector<Lot>& lots);

// The earliest expiry among the lots that still hold units: what the product's `expiry` shows.
// Nothing when no lot holding units has a date.
std::optional<QDate> earliestExpiry(const std::vector<Lot>& lots);

// First expired, first out: where `units` are taken from, lots expiring first first; lots
// whose date has passed by `today` only when `takeExpired`, and after every good lot. Lots
// without a date come after the dated ones. What no lot holds (a stock gone below zero) is
// taken from the lot that expires last, or from the unnamed lot when there are none.
std::vector<LotUnits> takeFirstExpired(const std::vector<Lot>& lots, qint64 units,
                                       const QDate& today, bool takeExpired);
// The units of the lot that `takeFirstExpired` would reach first without taking expired
// units: the lot a sale sells from, for the expiry check. Nothing without any lot.
std::optional<Lot> lotSoldFirst(const std::vector<Lot>& lots, const QDate& today);

// Takes `taken` off the lots (a sale): a lot left with no units is dropped, unless it is the
// only one.
void takeLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& taken);
// Gives `given` back to their lots (a void), making again a lot that has gone.
void giveLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& given);

}  // namespace velastra
