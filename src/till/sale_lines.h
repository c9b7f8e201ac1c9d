#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "till/cart.h"
#include "till/stock_journal.h"

namespace velastra {

// The stored items of a sale: one record per cart line (productId, name, price, qty,
// lineTotal, and the units it takes from stock).
store::ValueList saleItems(const std::vector<CartLine>& lines);

// Whether a stored sale item is a box line: its name is the product's with " (Caixa)" added.
// `productName` is the product's name as stored now (empty when it is gone), so that a
// product whose own name ends so is not taken for its own box.
bool isBoxItem(const Record& item, const QString& productName);
// The units that a stored sale item took from stock: the units it keeps; for an item of a
// sale stored without them, its quantity, times `unitsPerBox` for a box line.
qint64 itemUnits(const Record& item, const QString& productName, qint64 unitsPerBox);

// Units to take off each product (negative), in the order in which the products first
// appear, so that a product's unit line and box line make one movement.
std::vector<ProductUnits> stockReduction(const std::vector<CartLine>& lines);

// Notes in each item the lots its units come from (`lots`, positive units), as the sale's
// journal takes them, the product's lines in their order; items of products without lots of
// their own are left as they are.
void noteItemLots(store::ValueList& items, const StockJournal& journal);
// The lots a stored sale item took its units from (positive units); none when it does not
// say.
std::vector<LotUnits> itemLots(const Record& item);

}  // namespace velastra
