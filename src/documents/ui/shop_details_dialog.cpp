/*
 * Opens a form filled with the shop's current details and writes back what the user confirms. The
 * values shown and the values read from the form are kept in two separate ReceiptShop objects, and
 * both go to writeReceiptShop. Nothing is written when the dialog is cancelled.
 */
#include "shop_details_dialog.h"

#include <QLineEdit>

#include <array>
#include <utility>

#include "documents/nuit.h"
#include "documents/shop_settings.h"
#include "ui/form_dialog.h"
#include "ui/text_field.h"

namespace velastra {

bool editShopDetails(Shop& shop, QWidget* parent) {
    ui::FormDialog dialog(QStringLiteral("Definições da Farmácia"), QStringLiteral("Guardar"),
                          parent);
    dialog.setMaximumWidth(420);
    dialog.setFieldSpacing(8);
    // The fields start with what the receipt prints, so that saving keeps what was not
    // touched.
    const ReceiptShop shown = receiptShopForEditing(shop);
    ReceiptShop edited;
    // This array, `initial` and `edits` are matched by index alone, so a field added or moved here
    // must be added or moved in `initial` too.
    const std::array<std::pair<const char*, QString*>, 5> fields = {{
        {"Nome da farmácia", &edited.name},
        {"Endereço (opcional)", &edited.address},
        {"Telefone (opcional)", &edited.phone},
        {"NUIT (opcional)", &edited.nuit},
        {"Mensagem do recibo (opcional)", &edited.footer},
    }};
    const std::array<const QString*, 5> initial = {&shown.name, &shown.address, &shown.phone,
                                                   &shown.nuit, &shown.footer};
    std::array<ui::TextField*, 5> edits{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        edits[i] = dialog.addTextField(QString::fromUtf8(fields[i].first));
        edits[i]->edit()->setText(*initial[i]);
    }
    // Index 3 is the NUIT's place in `fields`; reordering that array would put the check on
    // another field.
    ui::TextField* nuit = edits[3];
    // A NUIT that is not nine digits stays in the dialog to be corrected.
    dialog.setCheck([nuit] { return nuitRefusal(nuit->text()).value_or(QString()); });
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        *fields[i].second = edits[i]->text();
    }
    // The dialog's check has already accepted this text, so only the form that nuitDigits gives is
    // passed on, not the text as typed.
    edited.nuit = nuitDigits(edited.nuit);
    writeReceiptShop(shop, shown, edited);
    return true;
}

}  // namespace velastra
