#pragma once

#include <QString>

#include <vector>

#include "cloud/cloud.h"
#include "common/record_access.h"
#include "common/shop.h"

namespace velastra {

// Expenses over the box "expenses": they can be added and listed, never edited or removed.
class ExpensesRepo final {
public:
    ExpensesRepo() = delete;

    // Copies of every expense record, newest first by their `date` text; an expense without
    // a date comes last.
    static std::vector<Record> list(Shop& shop);

    // Stores a new expense dated now and gives its id. The amount is stored as a real. The
    // caller has already trimmed the description and checked that it is not empty and that
    // the amount is above 0; nothing is checked here. A store failure passes to the caller.
    static QString create(Shop& shop, const QString& description, const QString& userId, double amount);

private:
    static CloudCollection _firestoreExpenses();
};

}  // namespace velastra
