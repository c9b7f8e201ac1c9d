/*
 * Turns the typed text of an expense into a value or a refusal, and stores nothing itself.
 */
#include "expense_entry.h"

#include "common/money.h"

namespace velastra {

std::optional<double> readAmount(const QString& text) {
    const money::TypedAmount amount = money::readTypedAmount(text);
    return amount.isValid() ? std::optional<double>(amount.value) : std::nullopt;
}

ExpenseReading readExpenseEntry(const QString& description, const QString& amountText,
                                const QString& userId) {
    const money::TypedAmount amount = money::readTypedAmount(amountText);
    // Tested before the other fields, so this more exact sentence wins even when the description
    // is empty too.
    if (amount.status == money::TypedAmount::Status::TwoSeparators) {
        return {std::nullopt, money::twoSeparatorsMessage(amountText)};
    }
    ExpenseEntry entry{description.trimmed(), amount.value, userId};
    // The amount is compared in cents because a positive value can still be worth nothing: 0.001
    // is above 0 but comes to 0 cents.
    if (entry.description.isEmpty() || !amount.isValid() || money::toCents(amount.value) <= 0 ||
        userId.isEmpty()) {
        return {std::nullopt, QString::fromUtf8(kExpenseEntryRefused)};
    }
    return {entry, QString()};
}

}  // namespace velastra
