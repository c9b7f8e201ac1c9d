/*
 * Turns expense records into what the screen shows: one list row for each, and their sum.
 */
#include "expense_row.h"

#include "common/utils.h"
#include "ui/theme.h"

namespace velastra {

ui::ListRow expenseRow(const Record& expense, const QHash<QString, QString>& userNames) {
    // A missing or unreadable date gives an invalid moment, and the subtitle then ends after " em
    // ".
    const QDateTime moment = Utils::parseTimestamp(fieldText(expense, "date"));
    ui::ListRow row;
    row.icon = ui::Icon::MoneyOff;
    row.iconColor = ui::colors().onSurfaceVariant;
    row.title = fieldText(expense, "description");
    row.subtitle =
        QStringLiteral("Registado por: ") +
        userNames.value(fieldText(expense, "userId"), QStringLiteral("Desconhecido")) +
        QStringLiteral(" em ") +
        (moment.isValid() ? Utils::dateYmd(moment) + QLatin1Char(' ') + Utils::timeHm(moment)
                          : QString());
    row.trailing = Utils::money(fieldReal(expense, "amount", 0.0));
    return row;
}

// The sum is made in doubles and may carry a tiny remainder, as 0.1 + 0.2 gives
// 0.30000000000000004, so compare it in cents, as ExpensesScreen does.
double expensesTotal(const std::vector<Record>& expenses) {
    double total = 0.0;
    for (const Record& expense : expenses) {
        total += fieldReal(expense, "amount", 0.0);
    }
    return total;
}

}  // namespace velastra
