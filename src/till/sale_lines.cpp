/*
 * Turns cart lines into the items a sale stores and into one stock movement per product, and reads
 * units and lots back from stored items. Both directions count units as qty times unitsPerItem, so
 * an item's own units agree with the movement made for it. The items must exist before
 * noteItemLots, which shares the lots of a planned journal out among them.
 */
#include "sale_lines.h"

#include <algorithm>

namespace velastra {
namespace {

const char* const kUnitsField = "units";

}  // namespace

store::ValueList saleItems(const std::vector<CartLine>& lines) {
    store::ValueList items;
    items.reserve(lines.size());
    for (const CartLine& line : lines) {
        Record item;
        item.set("productId", textValue(line.productId));
        item.set("name", textValue(line.name));
        item.set("price", line.price);
        item.set("qty", line.qty);
        item.set("lineTotal", line.price * static_cast<double>(line.qty));
        item.set(kUnitsField, line.qty * line.unitsPerItem);
        items.emplace_back(std::move(item));
    }
    return items;
}

bool isBoxItem(const Record& item, const QString& productName) {
    const QString name = fieldText(item, "name");
    return name.endsWith(QLatin1String(kBoxLineSuffix)) && name != productName;
}

qint64 itemUnits(const Record& item, const QString& productName, qint64 unitsPerBox) {
    // Units kept in the item win, so a later change of the product's box size does not alter what
    // an old sale took.
    if (const Value* units = item.get(kUnitsField); units != nullptr && units->isWhole()) {
        return units->whole();
    }
    const qint64 quantity = fieldWhole(item, "qty", 0);
    return isBoxItem(item, productName) ? quantity * unitsPerBox : quantity;
}

std::vector<ProductUnits> stockReduction(const std::vector<CartLine>& lines) {
    std::vector<ProductUnits> reduction;
    for (const CartLine& line : lines) {
        const qint64 units = line.qty * line.unitsPerItem;
        auto it = std::find_if(reduction.begin(), reduction.end(), [&](const ProductUnits& entry) {
            return entry.productId == line.productId;
        });
        if (it == reduction.end()) {
            reduction.push_back({line.productId, -units, {}});
        } else {
            // Units are negative here: 2 singles and then 1 box of 12 of the same product give -2,
            // then -14.
            it->units -= units;
        }
    }
    return reduction;
}

// Walks each step's lots and the product's items side by side, both in order. With lots of 5 and
// 10 units and items of 3 and 6, the first item notes 3 of the first lot; the second notes its
// other 2 and 4 of the next.
void noteItemLots(store::ValueList& items, const StockJournal& journal) {
    for (const StockJournal::Step& step : journal.steps) {
        std::vector<LotUnits> left;
        for (const LotUnits& part : step.lots) {
            // The journal of a sale holds units taken as negative; items keep them positive.
            left.push_back(LotUnits{part.code, part.expiry, -part.units, part.unitCost});
        }
        for (Value& element : items) {
            if (left.empty()) {
                break;
            }
            if (!element.isMap() || fieldText(element.map(), "productId") != step.productId) {
                continue;
            }
            Record& item = element.map();
            qint64 wanted = fieldWhole(item, kUnitsField, 0);
            std::vector<LotUnits> taken;
            while (wanted > 0 && !left.empty()) {
                LotUnits& first = left.front();
                const qint64 units = std::min(wanted, first.units);
                taken.push_back(LotUnits{first.code, first.expiry, units, first.unitCost});
                wanted -= units;
                first.units -= units;
                if (first.units <= 0) {
                    // A lot used only in part stays in front, so the product's next item goes on
                    // from it.
                    left.erase(left.begin());
                }
            }
            if (!taken.empty()) {
                item.set(kLotsField, lotsValue(taken));
            }
        }
    }
}

std::vector<LotUnits> itemLots(const Record& item) {
    return lotPartsOf(item.get(kLotsField));
}

}  // namespace velastra
