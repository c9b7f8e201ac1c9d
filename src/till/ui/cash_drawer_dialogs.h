#pragma once

#include <optional>

#include "common/record_access.h"

class QWidget;

namespace velastra {

class Shop;

// "Abertura de caixa": the float in the drawer, confirmed by "Abrir caixa". The opening is
// stored by the dialog's check, so that a refusal (CashSessions::open) stays in the dialog to
// be corrected; nothing when cancelled.
std::optional<Record> askToOpenDrawer(Shop& shop, const QString& userId, QWidget* parent);

// "Fecho de caixa": what the cashier's sales since `opening` put in the drawer, the cash
// expected, a field for the cash counted with the difference as it is typed, confirmed by
// "Fechar caixa". The closing is stored by the dialog's check; nothing when cancelled.
std::optional<Record> askToCloseDrawer(Shop& shop, const Record& opening, QWidget* parent);

}  // namespace velastra
