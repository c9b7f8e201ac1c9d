#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "common/record_access.h"
#include "common/voided_sale.h"

namespace velastra {

class Shop;

// The reason of the movements that give a voided sale's units back to stock.
inline constexpr const char* kReturnReason = "Devolução";

// The units of each product that the sale's items took from stock (itemUnits, with the
// product as stored now), in the order in which the products first appear; products no longer
// in the catalogue are left out.
std::vector<std::pair<QString, qint64>> soldUnits(Shop& shop, const Record& sale);

// Voids the sale stored under `saleId`: it keeps its record and receipt number and gains
// voidedAt (now), voidedBy (`userId`) and voidReason (`reason`, trimmed); then its units go
// back to stock through ProductsRepo::adjustStock with the reason "Devolução". Refuses, storing
// nothing, a missing sale ("Venda não encontrada."), one already voided ("Esta venda já foi
// anulada.") and an empty reason ("Indique o motivo da anulação."). Who may void is the
// screens' to check. A store failure passes to the caller.
void voidSale(Shop& shop, const QString& saleId, const QString& reason, const QString& userId);

}  // namespace velastra
