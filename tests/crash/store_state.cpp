/*
 * Reads the shop's boxes into plain maps that two moments can be compared by, and notes where the
 * stored data contradicts itself. readStore goes through sales, products and stock movements, and
 * recordUnderItsId checks each entry before its fields are used. Products and movements both feed
 * one table of lot units, which can be compared only after both boxes have been read. Faults go
 * into state.problems and reading goes on, so one bad record does not hide the others.
 */
#include "store_state.h"

#include "common/shop.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "common/box_names.h"
#include "common/record_access.h"
#include "crash_shop.h"
#include "products/lots.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

namespace velastra::crash {
namespace {

using store::BoxStore;
using store::Key;

// Every stored entity is a record under its own id.
const Record* recordUnderItsId(const Key& key, const Value& value, const char* box,
                               std::vector<std::string>& problems) {
    // A value that is no record has no fields to read and gives null, which the callers skip. A
    // record under a wrong key is reported but still returned, so its units count in the sums and
    // cause no false follow-up problems.
    if (!value.isMap()) {
        problems.push_back(std::string("a value of ") + box + " is not a record");
        return nullptr;
    }
    const Record& record = value.map();
    if (!key.isText() || key.text() != ss(fieldText(record, "id"))) {
        problems.push_back(std::string("a record of ") + box + " is not stored under its id");
    }
    return &record;
}

// Sums a sale's lines per product in single units. A sale without a list of items keeps an empty
// reduction, and lines that are not records are skipped.
StoredSale storedSale(const Record& sale) {
    StoredSale stored;
    stored.receiptNo = fieldWhole(sale, "receiptNo", -1);
    const Value* items = sale.get("items");
    if (items == nullptr || !items->isList()) {
        return stored;
    }
    for (const Value& item : items->list()) {
        if (!item.isMap()) {
            continue;
        }
        const QString productId = fieldText(item.map(), "productId");
        // A line sold by the box is known only by the ending of its name; its quantity counts
        // boxes and is turned into units.
        const bool byBox = fieldText(item.map(), "name").endsWith(QStringLiteral(" (Caixa)"));
        const qint64 units = fieldWhole(item.map(), "qty", 0) * (byBox ? kUnitsPerBox : 1);
        // A search through the vector keeps the order of the first lines, which a map sorted by id
        // would lose. Lines of 2 A, 1 B and 3 A become A 5, B 1.
        auto it = std::find_if(stored.reduction.begin(), stored.reduction.end(),
                               [&](const auto& entry) { return entry.first == productId; });
        if (it == stored.reduction.end()) {
            stored.reduction.emplace_back(productId, units);
        } else {
            it->second += units;
        }
    }
    return stored;
}

}  // namespace

StoreState readStore(const Shop& shop) {
    StoreState state;

    std::map<qint64, QString> saleByReceipt;
    shop.box(boxes::kSales)->forEachValue([&](const Key& key, const Value& value) {
        const Record* sale = recordUnderItsId(key, value, boxes::kSales, state.problems);
        if (sale == nullptr) {
            return true;
        }
        const QString id = fieldText(*sale, "id");
        StoredSale stored = storedSale(*sale);
        // emplace keeps the first holder of a number, so each later sale with the same number is
        // reported against that one. The sale is still stored below, under its own id.
        const auto [it, fresh] = saleByReceipt.emplace(stored.receiptNo, id);
        if (!fresh) {
            state.problems.push_back("receipt number " + std::to_string(stored.receiptNo) +
                                     " is held by " + ss(it->second) + " and " + ss(id));
        }
        state.sales.emplace(id, std::move(stored));
        return true;
    });

    const std::optional<Value> seq = shop.box(settings::kBox)->read(settings::kSaleSeq);
    // A shop without a stored counter counts as being at 0, so its first receipt is due as number
    // 1.
    state.saleSeq = seq ? seq->toWhole() : 0;

    // Each numbered lot's units as its product holds them and as its movements add them up.
    std::map<std::tuple<QString, QString, QDate>, std::pair<qint64, qint64>> lotUnits;
    shop.box(boxes::kProducts)->forEachValue([&](const Key& key, const Value& value) {
        if (const Record* product =
                recordUnderItsId(key, value, boxes::kProducts, state.problems)) {
            const QString id = fieldText(*product, "id");
            state.stock[id] = fieldWhole(*product, "stock", -1);
            state.productNames[id] = fieldText(*product, "name");
            // Two checks start here: the lots, with or without a code, must add up to the
            // product's stock, and each lot with a code must later match its movements.
            if (keepsLots(*product)) {
                qint64 inLots = 0;
                for (const Lot& lot : lotsOf(*product)) {
                    inLots += lot.units;
                    if (!lot.code.isEmpty()) {
                        // A lot without an expiry date is keyed by a null date, here and for the
                        // movements below, so both sides meet in the same entry.
                        lotUnits[{id, lot.code, lot.expiry.value_or(QDate())}].first = lot.units;
                    }
                }
                if (inLots != state.stock[id]) {
                    state.problems.push_back("the lots of product " + ss(id) + " hold " +
                                             std::to_string(inLots) + " units of its " +
                                             std::to_string(state.stock[id]));
                }
            }
        }
        return true;
    });

    shop.box(boxes::kStockLog)->forEachValue([&](const Key& key, const Value& value) {
        if (const Record* movement =
                recordUnderItsId(key, value, boxes::kStockLog, state.problems)) {
            state.movementIds.insert(fieldText(*movement, "id"));
            for (const LotUnits& moved : lotPartsOf(movement->get(kLotsField))) {
                if (!moved.code.isEmpty()) {
                    // A movement can name a lot that the product no longer holds. The entry made
                    // here then has 0 units on the product's side, so the lot passes only if its
                    // movements cancel out, such as +10 and -10.
                    lotUnits[{fieldText(*movement, "productId"), moved.code,
                              moved.expiry.value_or(QDate())}]
                        .second += moved.units;
                }
            }
            // Each movement counts here whatever its reason; the two reasons below are also summed
            // apart.
            state.movementSum[fieldText(*movement, "productId")] +=
                fieldWhole(*movement, "quantityChange", 0);
            if (fieldText(*movement, "reason") == QStringLiteral("Venda")) {
                // A sale is logged as a negative change, so subtracting it gives a positive count:
                // a change of -3 adds 3 units sold.
                state.unitsLoggedAsSold[fieldText(*movement, "productId")] -=
                    fieldWhole(*movement, "quantityChange", 0);
            } else if (fieldText(*movement, "reason") == QStringLiteral("Compra")) {
                state.unitsDelivered[fieldText(*movement, "productId")] +=
                    fieldWhole(*movement, "quantityChange", 0);
            }
        }
        return true;
    });
    // The comparison waits until both boxes have been read; before that, one side of a pair would
    // still be missing.
    for (const auto& [lot, units] : lotUnits) {
        if (units.first != units.second) {
            state.problems.push_back("lot " + ss(std::get<1>(lot)) + " of product " +
                                     ss(std::get<0>(lot)) + " holds " +
                                     std::to_string(units.first) +
                                     " units but its movements add "
                                     "up to " +
                                     std::to_string(units.second));
        }
    }
    return state;
}

}  // namespace velastra::crash
