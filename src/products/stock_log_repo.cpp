#include "stock_log_repo.h"

#include <algorithm>
#include <utility>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/dated_records.h"
#include "common/record_ids.h"
#include "common/utils.h"
#include "store/box_store.h"

namespace velastra {

void StockLogRepo::log(const QString& productId, const QString& productName, qint64 quantityChange,
                       const QString& reason, const QString& userId) {
    const QString id = ids::withPlainSuffix("log_", boxes::kStockLog);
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
    return recordsByDate(boxes::kStockLog, DateOrder::NewestFirst);
}

store::KeyList StockLogRepo::keysNewestFirst() {
    return keysByDate(boxes::kStockLog, DateOrder::NewestFirst);
}

std::optional<Record> StockLogRepo::read(const store::Key& key) {
    return asRecord(store::BoxStore::find(boxes::kStockLog)->read(key));
}

CloudCollection StockLogRepo::_firestoreLog() {
    return Cloud::col(boxes::kStockLog);
}

}  // namespace velastra
