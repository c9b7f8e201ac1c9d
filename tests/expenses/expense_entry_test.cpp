/*
 * Runs the amount parser, and then the check of a whole expense entry, over tables of typed text
 * with one row per case. The parser yields a number or nothing. The entry check yields either an
 * entry to store or a refusal text, and that text tells a malformed amount apart from a missing or
 * zero one.
 */
#include "expenses/expense_entry.h"

#include <gtest/gtest.h>

namespace velastra {
namespace {

// A point or a comma may mark the decimals, but only one mark in all: "1250,00" gives 1250 while
// "1.250,00" gives nothing. The 400 nines exceed the range of a double and must give nothing
// rather than infinity.
TEST(ExpenseEntry, ReadsTheAmountAsADecimalNumber) {
    const struct {
        QString text;
        std::optional<double> amount;
    } cases[] = {
        {"12.5", 12.5},
        {"40", 40.0},
        {" 7 ", 7.0},
        {"12,5", 12.5},
        {"12.", 12.0},
        {".5", 0.5},
        {"0", 0.0},
        {"0.00", 0.0},
        {"1.2.3", std::nullopt},
        {"1,2.3", std::nullopt},
        {"1.250,00", std::nullopt},
        {"1250,00", 1250.0},
        {" 30,50 ", 30.5},
        {"", std::nullopt},
        {".", std::nullopt},
        {"12a", std::nullopt},
        {"-5", std::nullopt},
        {"1e3", std::nullopt},
        {QString(400, QLatin1Char('9')), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readAmount(c.text), c.amount) << c.text.toStdString();
    }
}

TEST(ExpenseEntry, RefusesWhatCannotBeStored) {
    const struct {
        QString description;
        QString amount;
        QString userId;
        double stored;    // when accepted
        // Left empty in the accepted rows; the loop takes the expected outcome from that. The
        // malformed amount is quoted without its outer blanks, so " 1.250,00 " appears as
        // "1.250,00".
        QString refusal;  // when refused
    } cases[] = {
        {"  Renda  ", "40", "u1", 40.0, {}},
        {"Renda", "12.5", "u1", 12.5, {}},
        {"Renda", "1250,00", "u1", 1250.0, {}},
        {"   ", "40", "u1", 0, kExpenseEntryRefused},
        {"", "40", "u1", 0, kExpenseEntryRefused},
        {"Renda", "0", "u1", 0, kExpenseEntryRefused},
        {"Renda", "0.00", "u1", 0, kExpenseEntryRefused},
        {"Renda", "0,004", "u1", 0, kExpenseEntryRefused},
        {"Renda", "", "u1", 0, kExpenseEntryRefused},
        {"Renda", "40", "", 0, kExpenseEntryRefused},
        {"Renda", "1.2.3", "u1", 0,
         "Valor inválido: \"1.2.3\". Use uma só vírgula (ou ponto) antes dos cêntimos."},
        {"Renda", " 1.250,00 ", "u1", 0,
         "Valor inválido: \"1.250,00\". Use uma só vírgula (ou ponto) antes dos cêntimos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description.toStdString() + "|" + c.amount.toStdString());
        const ExpenseReading reading = readExpenseEntry(c.description, c.amount, c.userId);
        ASSERT_EQ(reading.entry.has_value(), c.refusal.isEmpty());
        if (reading.entry) {
            EXPECT_EQ(reading.entry->description, c.description.trimmed());
            EXPECT_EQ(reading.entry->amount, c.stored);
            EXPECT_EQ(reading.entry->userId, c.userId);
        } else {
            EXPECT_EQ(reading.refusal, c.refusal);
        }
    }
}

}  // namespace
}  // namespace velastra
