/*
 * Splits a product's stock into lots, decides which lots a change of stock draws on, and keeps the
 * product's expiry in step with them. Lots are read with lotsOf, planned into parts by
 * takeFirstExpired or lotPartsOf, applied by moveLotUnits and stored by setProductLots; planning
 * leaves the lots untouched. Parts are signed for moveLotUnits, positive in and negative out,
 * while takeLotUnits expects the amount to subtract as a positive number. A numbered lot may go
 * below zero and is dropped only at exactly zero, so movements applied in another order still
 * reach the same units.
 */
#include "lots.h"

#include <algorithm>

#include "common/utils.h"
#include "products/products_repo.h"

namespace velastra {
namespace {

// Keys inside each stored lot, shared by storedLots and lotsValue: lots already saved under the
// old key would not be found if one changed.
constexpr const char* kCode = "lot";
constexpr const char* kExpiry = "expiry";
constexpr const char* kUnits = "units";
constexpr const char* kUnitCost = "unitCost";

std::optional<QDate> storedDate(const Record& record, const char* field) {
    return ProductsRepo::parseDate(fieldText(record, field));
}

// Dated lots first, earliest first; lots without a date last; equal dates keep their order.
bool expiresBefore(const Lot& a, const Lot& b) {
    if (a.expiry && b.expiry) {
        return *a.expiry < *b.expiry;
    }
    return a.expiry.has_value() && !b.expiry.has_value();
}

// The comparison is strict, so a lot dated today still counts as good, and a lot without a date
// never expires.
bool hasExpired(const Lot& lot, const QDate& today) {
    return lot.expiry && *lot.expiry < today;
}

// Sorts pointers into the caller's vector rather than copies, so the result is valid only while
// that vector lives and is not resized.
std::vector<const Lot*> byExpiry(const std::vector<Lot>& lots) {
    std::vector<const Lot*> order;
    for (const Lot& lot : lots) {
        order.push_back(&lot);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Lot* a, const Lot* b) { return expiresBefore(*a, *b); });
    return order;
}

LotUnits unitsOf(const Lot& lot, qint64 units) {
    return LotUnits{lot.code, lot.expiry, units, lot.unitCost};
}

// The lots of a stored list, as a product or a movement keeps them; other values are skipped.
std::vector<Lot> storedLots(const Value& stored) {
    std::vector<Lot> lots;
    if (!stored.isList()) {
        return lots;
    }
    for (const Value& element : stored.list()) {
        if (!element.isMap()) {
            continue;
        }
        const Record& lot = element.map();
        const Value* cost = lot.get(kUnitCost);
        // A cost that is missing or not a number stays unknown instead of becoming zero, because
        // costOf must tell a free unit from one whose cost nobody gave.
        lots.push_back(Lot{fieldText(lot, kCode), storedDate(lot, kExpiry), fieldWhole(lot, kUnits),
                           cost != nullptr && cost->isNumber()
                               ? std::optional<double>(cost->toDouble())
                               : std::nullopt});
    }
    return lots;
}

}  // namespace

QString lotLabel(const QString& code) {
    return code.isEmpty() ? QStringLiteral("sem número") : code;
}

QString lotUnitsText(const Lot& lot) {
    const QString units = QString::number(lot.units) + QStringLiteral(" un.");
    return lot.code.isEmpty() ? units
                              : QStringLiteral("Lote ") + lot.code + QStringLiteral(" • ") + units;
}

std::vector<Lot> lotsOf(const Record& product) {
    const Value* stored = product.get(kLotsField);
    // Only a missing or non-list field falls back to the single unnamed lot; a stored empty list
    // means the product has no lots and gives an empty result.
    if (stored == nullptr || !stored->isList()) {
        return {Lot{QString(), storedDate(product, "expiry"), fieldWhole(product, "stock"),
                    std::nullopt}};
    }
    return storedLots(*stored);
}

Value lotsValue(const std::vector<Lot>& lots) {
    store::ValueList list;
    for (const Lot& lot : lots) {
        Record stored{{kCode, textValue(lot.code)},
                      {kExpiry, textValue(lot.expiry ? Utils::dateYmd(*lot.expiry) : QString())},
                      {kUnits, lot.units}};
        // An unknown cost leaves the key out altogether, which storedLots reads back as unknown.
        if (lot.unitCost) {
            stored.set(kUnitCost, *lot.unitCost);
        }
        list.push_back(Value(std::move(stored)));
    }
    return Value(std::move(list));
}

std::optional<QDate> earliestExpiry(const std::vector<Lot>& lots) {
    std::optional<QDate> earliest;
    for (const Lot& lot : lots) {
        // Lots at zero or below are passed over, so an emptied unnamed lot or an overdrawn one
        // does not set the product's date.
        if (lot.units > 0 && lot.expiry && (!earliest || *lot.expiry < *earliest)) {
            earliest = lot.expiry;
        }
    }
    return earliest;
}

// Example with today 10 June and lots A (1 June, 5 units), B (20 June, 3) and C (no date, 4):
// taking 9 with takeExpired gives B 3, C 4, A 2. Without it, B 3 and C 4 leave 2 over, which are
// added to C, making 6. For a positive request the parts always add up to the units asked for.
std::vector<LotUnits> takeFirstExpired(const std::vector<Lot>& lots, qint64 units,
                                       const QDate& today, bool takeExpired) {
    std::vector<LotUnits> taken;
    const std::vector<const Lot*> order = byExpiry(lots);
    // The good lots first, then, when allowed, the expired ones.
    for (const bool expiredPass : {false, true}) {
        if (expiredPass && !takeExpired) {
            break;
        }
        for (const Lot* lot : order) {
            if (units <= 0) {
                return taken;
            }
            // Each pass sees only its own kind of lot, so no lot is taken twice; lots at zero or
            // below have nothing to give.
            if (hasExpired(*lot, today) != expiredPass || lot->units <= 0) {
                continue;
            }
            const qint64 part = std::min(units, lot->units);
            taken.push_back(unitsOf(*lot, part));
            units -= part;
        }
    }
    if (units > 0) {
        const Lot last = order.empty() ? Lot{} : *order.back();
        // The shortfall joins the part already taken from that lot, if there is one, so that the
        // lot does not appear twice in the result.
        const auto same = std::find_if(taken.begin(), taken.end(), [&](const LotUnits& part) {
            return part.code == last.code && part.expiry == last.expiry;
        });
        if (same != taken.end()) {
            same->units += units;
        } else {
            taken.push_back(unitsOf(last, units));
        }
    }
    return taken;
}

std::optional<Lot> lotSoldFirst(const std::vector<Lot>& lots, const QDate& today) {
    // Asking for one unit yields one part even when there are no lots. That part is then an
    // unnamed one that matches nothing in the empty list, so the result is empty.
    const std::vector<LotUnits> first = takeFirstExpired(lots, 1, today, true);
    if (first.empty()) {
        return std::nullopt;
    }
    for (const Lot& lot : lots) {
        if (lot.code == first.front().code && lot.expiry == first.front().expiry) {
            return lot;
        }
    }
    return std::nullopt;
}

std::optional<LotUnits> expiredLotReached(const std::vector<Lot>& lots, qint64 units,
                                          const QDate& today) {
    // Good lots come first in the plan, so an expired part appears only once they run out: with 4
    // good units and 5 expired ones, a request for 6 returns the expired lot with 2 units.
    for (const LotUnits& part : takeFirstExpired(lots, units, today, true)) {
        if (part.expiry && *part.expiry < today) {
            return part;
        }
    }
    return std::nullopt;
}

std::optional<QDate> nextUnitExpiry(const Record& product, const QDate& today) {
    if (!keepsLots(product)) {
        return storedDate(product, "expiry");
    }
    const std::optional<Lot> next = lotSoldFirst(lotsOf(product), today);
    // The product's own expiry stands in only when there is no lot at all; if the lot sold first
    // has no date, the result has none either.
    return next ? next->expiry : storedDate(product, "expiry");
}

std::vector<Lot> expiredLots(const std::vector<Lot>& lots, const QDate& today) {
    std::vector<Lot> expired;
    for (const Lot* lot : byExpiry(lots)) {
        if (hasExpired(*lot, today) && lot->units > 0) {
            expired.push_back(*lot);
        }
    }
    return expired;
}

namespace {

// Whether `held` is the lot a part names: by its number and expiry; the unnamed lot is one
// lot whatever expiry a part gives it.
bool isLot(const Lot& held, const QString& code, const std::optional<QDate>& expiry) {
    return held.code == code && (code.isEmpty() || held.expiry == expiry);
}

// Emptied lots go, but the unnamed one, which keeps the product's first expiry: so that every
// till that applies the same movements holds the same lots, in whatever order it applied them.
void dropEmptyLots(std::vector<Lot>& lots) {
    std::erase_if(lots, [](const Lot& lot) { return lot.units == 0 && !lot.code.isEmpty(); });
}

}  // namespace

void takeLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& taken) {
    for (const LotUnits& part : taken) {
        auto lot = std::find_if(lots.begin(), lots.end(), [&](const Lot& held) {
            return isLot(held, part.code, part.expiry);
        });
        if (lot == lots.end()) {
            // A lot that is not held is created at zero and goes negative below. The debt keeps
            // its lot's number and expiry, so units that arrive for it later cancel it out.
            lots.push_back(Lot{part.code, part.expiry, 0, part.unitCost});
            // push_back may move the vector's storage, so the iterator has to be taken again.
            lot = std::prev(lots.end());
        }
        lot->units -= part.units;
    }
    dropEmptyLots(lots);
}

void giveLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& given) {
    for (const LotUnits& part : given) {
        const auto lot = std::find_if(lots.begin(), lots.end(), [&](const Lot& held) {
            return isLot(held, part.code, part.expiry);
        });
        if (lot == lots.end()) {
            lots.push_back(part);
            continue;
        }
        // A second delivery of the same lot at another cost: the lot costs what its units
        // cost on average.
        if (part.unitCost && lot->unitCost && lot->units > 0 && part.units > 0) {
            // Must run before the units are added, since the old count is the weight of the old
            // cost: 10 units at 2.00 joined by 30 at 4.00 give (20 + 120) / 40 = 3.50.
            lot->unitCost = (*lot->unitCost * static_cast<double>(lot->units) +
                             *part.unitCost * static_cast<double>(part.units)) /
                            static_cast<double>(lot->units + part.units);
        } else if (part.unitCost && (!lot->unitCost || lot->units <= 0)) {
            lot->unitCost = part.unitCost;
        }
        lot->units += part.units;
    }
}

bool keepsLots(const Record& product) {
    const Value* stored = product.get(kLotsField);
    return stored != nullptr && stored->isList();
}

// A change of zero gives no parts. A negative change is planned as a positive amount and its parts
// are negated afterwards, so the parts' units add up to the change in both directions.
std::vector<LotUnits> lotPartsOf(const std::vector<Lot>& lots, qint64 change, const QDate& today,
                                 const std::optional<QDate>& unnamedExpiry) {
    if (change > 0) {
        const auto unnamed = std::find_if(lots.begin(), lots.end(),
                                          [](const Lot& lot) { return lot.code.isEmpty(); });
        // A held unnamed lot supplies its own expiry and cost; unnamedExpiry matters only when
        // there is none.
        if (unnamed != lots.end()) {
            return {unitsOf(*unnamed, change)};
        }
        return {LotUnits{QString(), unnamedExpiry, change, std::nullopt}};
    }
    std::vector<LotUnits> parts = takeFirstExpired(lots, -change, today, true);
    for (LotUnits& part : parts) {
        part.units = -part.units;
    }
    return parts;
}

void moveLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& parts) {
    // Each part is copied because its sign is flipped before takeLotUnits, which subtracts a
    // positive amount.
    for (LotUnits part : parts) {
        if (part.units >= 0) {
            giveLotUnits(lots, {part});
        } else {
            part.units = -part.units;
            takeLotUnits(lots, {part});
        }
    }
    // giveLotUnits drops nothing itself, so a lot brought from below zero back to exactly zero is
    // removed here.
    dropEmptyLots(lots);
}

// Writes the lots and the expiry but not the stock, which the caller has to keep in step itself.
void setProductLots(Record& product, std::vector<Lot> lots) {
    dropEmptyLots(lots);
    // Stored in one order whatever order the movements came in, so that tills that apply the
    // same movements store the same product.
    std::stable_sort(lots.begin(), lots.end(), [](const Lot& a, const Lot& b) {
        // Lots with the same date, or both without one, are ordered by code, since the dates alone
        // would leave them in order of arrival.
        if (expiresBefore(a, b) || expiresBefore(b, a)) {
            return expiresBefore(a, b);
        }
        return a.code < b.code;
    });
    std::optional<QDate> expiry = earliestExpiry(lots);
    if (!expiry) {
        // Nothing held: the unnamed lot's, as every till has it.
        const auto unnamed = std::find_if(lots.begin(), lots.end(),
                                          [](const Lot& lot) { return lot.code.isEmpty(); });
        if (unnamed != lots.end()) {
            expiry = unnamed->expiry;
        }
    }
    // With no date to show, the product's earlier expiry is left in place rather than cleared.
    if (expiry) {
        product.set("expiry", textValue(Utils::dateYmd(*expiry)));
    }
    product.set(kLotsField, lotsValue(lots));
}

std::vector<LotUnits> lotPartsOf(const Value* stored) {
    return stored != nullptr ? storedLots(*stored) : std::vector<LotUnits>{};
}

// One part of unknown cost makes the whole sum unknown, rather than too low. No parts cost 0, and
// negative parts count as negative cost: 2 units at 1.50 and 1 at 2.00 give 5.00.
std::optional<double> costOf(const std::vector<LotUnits>& parts) {
    double cost = 0;
    for (const LotUnits& part : parts) {
        if (!part.unitCost) {
            return std::nullopt;
        }
        cost += static_cast<double>(part.units) * *part.unitCost;
    }
    return cost;
}

}  // namespace velastra
