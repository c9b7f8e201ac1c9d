/*
 * Reads expenses from the shop's local box and adds new ones to it. A new record is built whole,
 * with its id and date, before the single write that stores it. The mirror step comes last, so a
 * write that throws ends the call before it.
 */
#include "expenses_repo.h"

#include <algorithm>
#include <utility>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/dated_records.h"
#include "common/record_ids.h"
#include "common/shared_edits.h"
#include "common/utils.h"

namespace velastra {

std::vector<Record> ExpensesRepo::list(Shop& shop) {
    return recordsByDate(*shop.box(boxes::kExpenses), DateOrder::NewestFirst);
}

QString ExpensesRepo::create(Shop& shop, const QString& description, const QString& userId,
                             double amount) {
    const auto expenses = shop.box(boxes::kExpenses);
    const QString id = ids::withPlainSuffix("exp_", *expenses);
    // The mirror-only `timestamp` belongs to the remote document alone; the local record
    // keeps these five fields, and the till's code when linked.
    Record expense{
        {"id", textValue(id)},
        {"date", textValue(Utils::timestamp(clock::now()))},
        {"description", textValue(description)},
        {"amount", Value(amount)},
        {"userId", textValue(userId)},
    };
    // A till that is not linked has an empty code; its records then lack the field altogether
    // instead of holding an empty text.
    if (const QString till = linkedTillCode(shop); !till.isEmpty()) {
        expense.set(kTillField, textValue(till));
    }
    // The record is moved away here, so nothing after this line may read `expense`; the caller
    // gets `id`, which was kept apart.
    expenses->write(ss(id), std::move(expense));
    mirror([] { _firestoreExpenses(); }, "Failed to sync expense to Firestore: ");
    return id;
}

CloudCollection ExpensesRepo::_firestoreExpenses() {
    return Cloud::col(boxes::kExpenses);
}

}  // namespace velastra
