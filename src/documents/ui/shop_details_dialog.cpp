#include "shop_details_dialog.h"

#include <QLineEdit>

#include <array>
#include <utility>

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
    const std::array<std::pair<const char*, QString*>, 4> fields = {{
        {"Nome da farmácia", &edited.name},
        {"Endereço (opcional)", &edited.address},
        {"Telefone (opcional)", &edited.phone},
        {"Mensagem do recibo (opcional)", &edited.footer},
    }};
    const std::array<const QString*, 4> initial = {&shown.name, &shown.address, &shown.phone,
                                                   &shown.footer};
    std::array<ui::TextField*, 4> edits{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        edits[i] = dialog.addTextField(QString::fromUtf8(fields[i].first));
        edits[i]->edit()->setText(*initial[i]);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        *fields[i].second = edits[i]->text();
    }
    writeReceiptShop(shop, shown, edited);
    return true;
}

}  // namespace velastra
