#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "common/record_access.h"
#include "sale_void_flow.h"

class QWidget;

namespace velastra {

class PrintService;
class Shop;

// A sale as its details dialog words it, every text as the caller writes it.
struct SaleDetails {
    QString saleId;     // the key the sale is stored under
    QString receiptNo;  // as the question to void the sale names it
    QString title;      // the window's title and the dialog's heading
    // Per item, in order: the start of its line (the name) and the end ("price × qty = total").
    std::vector<std::pair<QString, QString>> items;
    QString payment;     // the start of the line under the items
    QString total;       // its end
    QString reference;   // the payment's reference line under it; empty for none
    QString voidedLine;  // shown in bold red under them; empty for a sale that is not voided
};

enum class SaleDetailsAnswer { Close, Print, Void };

// The details in a dialog 420 wide: the item lines (their two labels named "detailStart" and
// "detailEnd"), a divider, the payment and total line, the reference line (named
// "paymentRef") when there is one, then the voided line (named
// "voidedMark") when there is one; then "Fechar", "Imprimir" and, when `offerVoid`,
// "Anular Venda" (named "voidSale").
SaleDetailsAnswer askSaleDetails(const SaleDetails& details, bool offerVoid, QWidget* parent);

// The sale in its details dialog. "Anular Venda" is offered when the sale is not voided and
// the signed-in user may correct sales; it asks to void the sale (askToVoidSale), whose
// outcome is returned. "Imprimir" prints the sale's receipt again through `printService`,
// when there is one; a failure to print goes to the console. A refusal or store failure of
// the voiding passes to the caller.
SaleVoidOutcome showSaleDetails(Shop& shop, const Record& sale, const SaleDetails& details,
                                PrintService* printService, QWidget* parent);

}  // namespace velastra
