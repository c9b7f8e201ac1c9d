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

// The amount field read as a decimal number after trimming and turning every "," into ".":
// digits with at most one point and at least one digit ("12.", ".5", "12,5"). Nothing for any
// other text, such as "1.2.3", or for a number too large to hold.
std::optional<double> readAmount(const QString& text);

// The fields of the dialog and the signed-in user's id (empty when nobody is signed in), or
// nothing when they must be refused with kExpenseEntryRefused: an empty trimmed description,
// no amount, an amount of 0 or less, or nobody signed in.
std::optional<ExpenseEntry> readExpenseEntry(const QString& description, const QString& amountText,
                                             const QString& userId);

}  // namespace velastra
