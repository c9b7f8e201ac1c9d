#pragma once

#include <QHash>
#include <QString>

#include "common/record_access.h"
#include "ui/row_list_model.h"

namespace velastra {

// How the stock movements screen shows one movement: a downward green arrow and "+24" for
// stock coming in, an upward red arrow and the plain number otherwise (0 included); the
// product's name or "Produto Desconhecido"; "Razão: ", the reason, " • Por: ", the user's
// name from `userNames` or "Desconhecido", " • " and the movement's date and time (nothing
// when it has no readable date).
ui::ListRow movementRow(const Record& movement, const QHash<QString, QString>& userNames);

}  // namespace velastra
