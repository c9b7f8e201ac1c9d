#pragma once

#include "till/stock_journal.h"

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
// product as stored now) and the lots they came from, where the items say, in the order in
// which the products first appear; products no longer in the catalogue are left out.
std::vector<ProductUnits> soldUnits(Shop& shop, const Record& sale);

// Voids the sale stored under `saleId`: it keeps its record and receipt number and gains
// voidedAt (now), voidedBy (`userId`) and voidReason (`reason`, trimmed); then its units go
// back to stock through ProductsRepo::adjustStock with the reason "Devolução". Refuses, storing
// nothing, a missing sale ("Venda não encontrada."), one already voided ("Esta venda já foi
// anulada.") and an empty reason ("Indique o motivo da anulação."). Who may void is the
// screens' to check. A store failure passes to the caller.
void voidSale(Shop& shop, const QString& saleId, const QString& reason, const QString& userId);

// The reason of the movements that take back what a void gave, when another till voided the
// same sale first.
inline constexpr const char* kRepeatedVoidReason = "Anulação repetida";

// Whether `held`, voided here, lost to `other`, the same sale voided at another till first: a
// sale is voided once, so this till takes back the units its own void gave.
bool isLostVoid(const Record& held, const Record& other);

// The stock changes that take back the units the void of `sale` made here gave back, without
// a floor at 0 (the other till's void gave them back too). Movement ids are made from the
// sale, this till's code and the product, so that planning again after a crash plans the same
// movements, which are then made once.
StockJournal planLostVoidUndo(Shop& shop, const Record& sale, const QString& tillCode);

}  // namespace velastra
