/*
 * Asks for confirmation and a reason, then voids the sale in the name of the user signed in at
 * that moment. The right to do so is checked after the dialog closes, because it can stay open for
 * a long time.
 */
#include "sale_void_flow.h"

#include <optional>

#include "accounts/auth.h"
#include "accounts/rights.h"
#include "common/record_access.h"
#include "till/sale_void.h"
#include "ui/form_dialog.h"
#include "ui/text_field.h"

namespace velastra {

SaleVoidOutcome askToVoidSale(Shop& shop, const QString& saleId, const QString& receiptNo,
                              QWidget* parent) {
    ui::FormDialog dialog(QStringLiteral("Anular Venda"), QStringLiteral("Anular"), parent);
    dialog.addText("Anular a venda Nº " + receiptNo + "?");
    ui::TextField* reason = dialog.addTextField(QStringLiteral("Motivo"));
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const std::optional<Record> user = Auth::currentUser(shop);
    // The button was shown to this user; another may have signed in since.
    if (!mayCorrect(user)) {
        return {false, QStringLiteral("Sem permissão para anular vendas.")};
    }
    voidSale(shop, saleId, reason->text(), fieldText(*user, "id"));
    // Reached only when voidSale returned without throwing, so success is never reported for a
    // refused sale.
    return {true, "Venda Nº " + receiptNo + " anulada."};
}

}  // namespace velastra
