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

// Units taken from, or given back to, one lot, with what the lot is (a void gives the units
// back even to a lot that has gone meanwhile, and the cost of the goods sold is counted from
// them): a lot of its own shape.
using LotUnits = Lot;

// A lot as the screens name it: its number, or "sem número" for the unnamed lot.
QString lotLabel(const QString& code);

// A lot and its units as the lists show them: "Lote L-0425 • 40 un.", only the units for the
// unnamed lot.
QString lotUnitsText(const Lot& lot);

// The product's field that holds its lots, after its own fields; a movement's or a sale
// item's that says which lots its units came from or went to.
inline constexpr const char* kLotsField = "lots";
// What a stock entry's movement adds after its own fields, each only when given.
inline constexpr const char* kUnitCostField = "unitCost";
inline constexpr const char* kSupplierField = "supplier";
inline constexpr const char* kInvoiceField = "invoiceNo";

// What a stock entry says of the units it brings, each part optional. Units without a lot
// number go to the product's unnamed lot, with the product's expiry.
struct Delivery {
    QString lot;
    std::optional<QDate> expiry;  // the lot's
    std::optional<double> unitCost;
    QString supplier;
    QString invoiceNo;
};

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

// The first expired lot that a sale of `units` would reach, after every good unit, with the
// expired units it would take from it; nothing when the good lots hold them all.
std::optional<LotUnits> expiredLotReached(const std::vector<Lot>& lots, qint64 units,
                                          const QDate& today);
// The expiry of the unit a sale of the product would take next: of the lot sold first for a
// product with lots of its own, else the product's `expiry`. Nothing without a date.
std::optional<QDate> nextUnitExpiry(const Record& product, const QDate& today);

// The lots whose date has passed by `today` and that still hold units, earliest first.
std::vector<Lot> expiredLots(const std::vector<Lot>& lots, const QDate& today);

// Takes `taken` off the lots (a sale): a numbered lot left with no units is dropped; the
// unnamed lot stays, with the expiry it was first given, and is the one unnamed lot whatever
// expiry a part names.
void takeLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& taken);
// Gives `given` back to their lots (a void), making again a lot that has gone.
void giveLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& given);

// Whether the product keeps its lots in its own field: it has received a named lot, a lot
// with another expiry or a cost. Until then its stock and expiry are its one lot.
bool keepsLots(const Record& product);

// The units a stock change moves, lot by lot, signed as the change: `change` units into the
// unnamed lot (the one without a lot number, with `unnamedExpiry` when it has gone), or out
// of the lots first expired first, the expired ones after every good one.
std::vector<LotUnits> lotPartsOf(const std::vector<Lot>& lots, qint64 change, const QDate& today,
                                 const std::optional<QDate>& unnamedExpiry);
// Moves signed parts: positive ones into their lots, negative ones out of them.
void moveLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& parts);
// Stores the lots in the product, without the emptied numbered ones, in order of expiry, and
// its `expiry` as the earliest among those holding units (the unnamed lot's when none does;
// kept when that has no date either).
void setProductLots(Record& product, std::vector<Lot> lots);

// Signed lot parts as a movement, a sale item or a stock journal keeps them (lotsValue writes
// them), read back; none for a missing value.
std::vector<LotUnits> lotPartsOf(const Value* stored);
// The cost of the parts' units, when every part has one.
std::optional<double> costOf(const std::vector<LotUnits>& parts);

}  // namespace velastra
