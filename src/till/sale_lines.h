#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "till/cart.h"

namespace velastra {

// The stored items of a sale: one record per cart line (productId, name, price, qty,
// lineTotal).
store::ValueList saleItems(const std::vector<CartLine>& lines);

// Units to take off each product (negative), in the order in which the products first
// appear, so that a product's unit line and box line make one movement.
std::vector<std::pair<QString, qint64>> stockReduction(const std::vector<CartLine>& lines);

}  // namespace velastra
