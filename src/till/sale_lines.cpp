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
    if (const Value* units = item.get(kUnitsField); units != nullptr && units->isWhole()) {
        return units->whole();
    }
    const qint64 quantity = fieldWhole(item, "qty", 0);
    return isBoxItem(item, productName) ? quantity * unitsPerBox : quantity;
}

std::vector<std::pair<QString, qint64>> stockReduction(const std::vector<CartLine>& lines) {
    std::vector<std::pair<QString, qint64>> reduction;
    for (const CartLine& line : lines) {
        const qint64 units = line.qty * line.unitsPerItem;
        auto it = std::find_if(reduction.begin(), reduction.end(),
                               [&](const auto& entry) { return entry.first == line.productId; });
        if (it == reduction.end()) {
            reduction.emplace_back(line.productId, -units);
        } else {
            it->second -= units;
        }
    }
    return reduction;
}

}  // namespace velastra
