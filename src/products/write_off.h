#pragma once

#include <QString>

#include <array>

namespace velastra {

class Shop;

// Why stock is taken out by hand, in the order the write-off dialog offers them.
inline constexpr const char* kExpiredReason = "Expirado";
inline constexpr std::array<const char*, 3> kWriteOffReasons = {kExpiredReason, "Danificado",
                                                                "Ajuste de inventário"};

// Takes `units` (at least 1) out of the product's stock through ProductsRepo::adjustStock,
// logged with `reason` by `userId`. Refuses, storing nothing, a missing product ("Produto não
// encontrado.") and more units than the stock holds ("Quantidade superior ao stock (" + stock
// + ")."), so a write-off never meets the floor at 0. "Expirado" takes the units of a product
// with lots of its own from its expired lots, earliest first, and refuses more than they hold
// ("Quantidade superior às unidades expiradas (" + units + ")."); without expired lots it
// takes them as any other write-off.
void writeOffStock(Shop& shop, const QString& productId, qint64 units, const QString& reason,
                   const QString& userId);

}  // namespace velastra
