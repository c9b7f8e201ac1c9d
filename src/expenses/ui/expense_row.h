#pragma once

#include <QHash>
#include <QString>

#include <vector>

#include "common/record_access.h"
#include "ui/row_list_model.h"

namespace velastra {

// How the expenses screen shows one expense: the struck-through banknote, the description,
// "Registado por: " with the user's name from `userNames` (or "Desconhecido"), " em " and the
// date and time (nothing when unreadable), and the amount in MZN at the end.
ui::ListRow expenseRow(const Record& expense, const QHash<QString, QString>& userNames);

// The sum of every expense's amount, a missing amount counting 0.
double expensesTotal(const std::vector<Record>& expenses);

}  // namespace velastra
