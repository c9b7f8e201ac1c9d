#pragma once

#include <QString>

#include <optional>

namespace velastra {

inline constexpr const char* kExpenseEntryRefused = "Preencha a descrição e um valor válido.";

// An expense as typed in the "Nova Despesa" dialog, ready for ExpensesRepo::create.
struct ExpenseEntry {
    QString description;
    double amount = 0.0;
    QString userId;
};

// The dialog read: the expense to store, or the sentence that refuses it.
struct ExpenseReading {
    std::optional<ExpenseEntry> entry;
    QString refusal;  // set when there is no entry
};

// The amount field read as a decimal number whose cents a comma or a point marks ("12.",
// ".5", "12,5"). Nothing for any other text, such as "1.2.3" or "1.250,00", or for a number
// too large to hold.
std::optional<double> readAmount(const QString& text);

// The fields of the dialog and the signed-in user's id (empty when nobody is signed in).
// Refused with kExpenseEntryRefused: an empty trimmed description, no amount, an amount of
// 0.00 or less, or nobody signed in; an amount with two decimal marks is refused with
// money::twoSeparatorsMessage instead, so that "1.250,00" is never taken for 1.25.
ExpenseReading readExpenseEntry(const QString& description, const QString& amountText,
                                const QString& userId);

}  // namespace velastra
