#include "expenses/expense_entry.h"

#include <gtest/gtest.h>

namespace velastra {
namespace {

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
        bool accepted;
    } cases[] = {
        {"  Renda  ", "40", "u1", true}, {"Renda", "12.5", "u1", true},
        {"   ", "40", "u1", false},      {"", "40", "u1", false},
        {"Renda", "0", "u1", false},     {"Renda", "0.00", "u1", false},
        {"Renda", "1.2.3", "u1", false}, {"Renda", "", "u1", false},
        {"Renda", "40", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description.toStdString() + "|" + c.amount.toStdString());
        const std::optional<ExpenseEntry> entry =
            readExpenseEntry(c.description, c.amount, c.userId);
        ASSERT_EQ(entry.has_value(), c.accepted);
        if (entry) {
            EXPECT_EQ(entry->description, c.description.trimmed());
            EXPECT_EQ(entry->amount, c.amount.toDouble());
            EXPECT_EQ(entry->userId, c.userId);
        }
    }
}

}  // namespace
}  // namespace velastra
