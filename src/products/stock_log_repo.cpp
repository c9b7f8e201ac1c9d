#include "stock_log_repo.h"

#include <algorithm>
#include <utility>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_ids.h"
#include "common/utils.h"
#include "store/box_store.h"

namespace velastra {

void StockLogRepo::log(const QString& productId, const QString& productName, qint64 quantityChange,
                       const QString& reason, const QString& userId) {
    const QString id = ids::withPlainSuffix("log_");
    // The mirror-only `timestamp` belongs to the remote document alone; the local record
    // keeps exactly these seven fields.
    Record movement{
        {"id", textValue(id)},
        {"date", textValue(Utils::timestamp(clock::now()))},
        {"productId", textValue(productId)},
        {"productName", textValue(productName)},
        {"quantityChange", Value(quantityChange)},
        {"reason", textValue(reason)},
        {"userId", textValue(userId)},
    };
    store::BoxStore::find(boxes::kStockLog)->write(ss(id), std::move(movement));
    mirror([] { _firestoreLog(); }, "Failed to sync stock log to Firestore: ");
}

std::vector<Record> StockLogRepo::list() {
    std::vector<std::pair<QString, Record>> dated;
    store::BoxStore::find(boxes::kStockLog)->forEachValue([&dated](const store::Key&, Value value) {
        if (value.isMap()) {
            QString date = fieldText(value.map(), "date");
            dated.emplace_back(std::move(date), std::move(value.map()));
        }
        return true;
    });
    // Dates are written most significant part first at fixed widths, so text order is time
    // order; the empty text of a missing date sorts last.
    std::sort(dated.begin(), dated.end(),
              [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<Record> movements;
    movements.reserve(dated.size());
    for (auto& entry : dated) {
        movements.push_back(std::move(entry.second));
    }
    return movements;
}

CloudCollection StockLogRepo::_firestoreLog() {
    return Cloud::col(boxes::kStockLog);
}

}  // namespace velastra
