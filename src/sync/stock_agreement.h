#pragma once

#include <QString>

#include <cstddef>

namespace velastra {
class Shop;
}

namespace velastra::sync {

// The reason of the movement that makes a product's movements add up to its stock.
inline constexpr const char* kLinkAdjustmentReason = "Acerto de ligação";

// Before a till's first push: every product whose stored stock is not the sum of its
// movements (shops of older versions have such products) gets one movement of the
// difference, its stock unchanged, so that the tills that take the product from the server,
// which count its stock from its movements, show the stock shown here. The stock changes of a
// sale or a pull cut short are completed first. Gives how many products were so adjusted, and
// writes a console line when there were any. Store failures propagate.
std::size_t agreeStockWithMovements(Shop& shop, const QString& userId);

}  // namespace velastra::sync
