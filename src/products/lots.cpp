#include "lots.h"

#include <algorithm>

#include "common/utils.h"
#include "products/products_repo.h"

namespace velastra {
namespace {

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

bool hasExpired(const Lot& lot, const QDate& today) {
    return lot.expiry && *lot.expiry < today;
}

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

}  // namespace

std::vector<Lot> lotsOf(const Record& product) {
    std::vector<Lot> lots;
    const Value* stored = product.get(kLotsField);
    if (stored == nullptr || !stored->isList()) {
        lots.push_back(Lot{QString(), storedDate(product, "expiry"), fieldWhole(product, "stock"),
                           std::nullopt});
        return lots;
    }
    for (const Value& element : stored->list()) {
        if (!element.isMap()) {
            continue;
        }
        const Record& lot = element.map();
        const Value* cost = lot.get(kUnitCost);
        lots.push_back(Lot{fieldText(lot, kCode), storedDate(lot, kExpiry), fieldWhole(lot, kUnits),
                           cost != nullptr && cost->isNumber()
                               ? std::optional<double>(cost->toDouble())
                               : std::nullopt});
    }
    return lots;
}

Value lotsValue(const std::vector<Lot>& lots) {
    store::ValueList list;
    for (const Lot& lot : lots) {
        Record stored{{kCode, textValue(lot.code)},
                      {kExpiry, textValue(lot.expiry ? Utils::dateYmd(*lot.expiry) : QString())},
                      {kUnits, lot.units}};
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
        if (lot.units > 0 && lot.expiry && (!earliest || *lot.expiry < *earliest)) {
            earliest = lot.expiry;
        }
    }
    return earliest;
}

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

void takeLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& taken) {
    for (const LotUnits& part : taken) {
        auto lot = std::find_if(lots.begin(), lots.end(), [&](const Lot& held) {
            return held.code == part.code && held.expiry == part.expiry;
        });
        if (lot == lots.end()) {
            lots.push_back(Lot{part.code, part.expiry, 0, part.unitCost});
            lot = std::prev(lots.end());
        }
        lot->units -= part.units;
    }
    // Emptied lots go; a product with none left keeps the one that expires last, the
    // latest delivery, so that its expiry still shows.
    const bool anyHeld =
        std::any_of(lots.begin(), lots.end(), [](const Lot& lot) { return lot.units != 0; });
    if (anyHeld) {
        std::erase_if(lots, [](const Lot& lot) { return lot.units == 0; });
    } else if (lots.size() > 1) {
        const Lot kept = *byExpiry(lots).back();
        lots = {kept};
    }
}

void giveLotUnits(std::vector<Lot>& lots, const std::vector<LotUnits>& given) {
    for (const LotUnits& part : given) {
        const auto lot = std::find_if(lots.begin(), lots.end(), [&](const Lot& held) {
            return held.code == part.code && held.expiry == part.expiry;
        });
        if (lot == lots.end()) {
            lots.push_back(Lot{part.code, part.expiry, part.units, part.unitCost});
        } else {
            lot->units += part.units;
        }
    }
}

}  // namespace velastra
