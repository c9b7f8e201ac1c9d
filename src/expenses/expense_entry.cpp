#include "expense_entry.h"

#include <cmath>

namespace velastra {

std::optional<double> readAmount(const QString& text) {
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    qsizetype digits = 0;
    qsizetype points = 0;
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
        } else if (c == QLatin1Char('.')) {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || points > 1) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<ExpenseEntry> readExpenseEntry(const QString& description, const QString& amountText,
                                             const QString& userId) {
    ExpenseEntry entry{description.trimmed(), 0.0, userId};
    const std::optional<double> amount = readAmount(amountText);
    if (entry.description.isEmpty() || !amount || *amount <= 0.0 || userId.isEmpty()) {
        return std::nullopt;
    }
    entry.amount = *amount;
    return entry;
}

}  // namespace velastra
