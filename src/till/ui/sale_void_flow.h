#pragma once

#include <QString>

class QWidget;

namespace velastra {

class Shop;

// What came of asking to void a sale.
struct SaleVoidOutcome {
    bool voided = false;
    // What to tell the user: empty when the question was cancelled.
    QString message;
};

// Asks "Anular a venda Nº <receiptNo>?" with its "Motivo", confirmed by "Anular". When
// confirmed by a user who may correct sales (the one signed in by then), the sale stored
// under `saleId` is voided with that reason (voidSale) and the message is "Venda Nº
// <receiptNo> anulada."; another user gets "Sem permissão para anular vendas." and nothing
// is stored. A refusal of voidSale or a store failure passes to the caller.
SaleVoidOutcome askToVoidSale(Shop& shop, const QString& saleId, const QString& receiptNo,
                              QWidget* parent);

}  // namespace velastra
