#include "expenses_repo.h"

#include <algorithm>
#include <utility>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_ids.h"
#include "common/utils.h"
#include "store/box_store.h"

namespace velastra {

std::vector<Record> ExpensesRepo::list() {
    std::vector<std::pair<QString, Record>> dated;
    store::BoxStore::find(boxes::kExpenses)->forEachValue([&dated](const store::Key&, Value value) {
        if (value.isMap()) {
            QString date = fieldText(value.map(), "date");
            dated.emplace_back(std::move(date), std::move(value.map()));
        }
        return true;
    });
    // The empty text of a missing date sorts last.
    std::sort(dated.begin(), dated.end(),
              [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<Record> expenses;
    expenses.reserve(dated.size());
    for (auto& entry : dated) {
        expenses.push_back(std::move(entry.second));
    }
    return expenses;
}

QString ExpensesRepo::create(const QString& description, const QString& userId, double amount) {
    const QString id = ids::withPlainSuffix("exp_");
    // The mirror-only `timestamp` belongs to the remote document alone; the local record
    // keeps exactly these five fields.
    Record expense{
        {"id", textValue(id)},
        {"date", textValue(Utils::timestamp(clock::now()))},
        {"description", textValue(description)},
        {"amount", Value(amount)},
        {"userId", textValue(userId)},
    };
    store::BoxStore::find(boxes::kExpenses)->write(ss(id), std::move(expense));
    mirror([] { _firestoreExpenses(); }, "Failed to sync expense to Firestore: ");
    return id;
}

CloudCollection ExpensesRepo::_firestoreExpenses() {
    return Cloud::col(boxes::kExpenses);
}

}  // namespace velastra
