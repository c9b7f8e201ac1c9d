#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "cloud/cloud.h"
#include "common/record_access.h"
#include "store/key.h"
#include "store/key_list.h"

namespace velastra {

// The stock movement log over the box "stock_log". It only grows: movements are written by
// ProductsRepo (initial stock and every non-zero adjustment) and never edited or removed.
class StockLogRepo final {
public:
    StockLogRepo() = delete;

    // Stores one movement, dated now, with the values as given (nothing is checked), then
    // mirrors it. A store failure passes to the caller as StoreError.
    static void log(const QString& productId, const QString& productName, qint64 quantityChange,
                    const QString& reason, const QString& userId);

    // Copies of every movement record, newest first by their `date` text; a movement without
    // a date comes last.
    static std::vector<Record> list();
    // The keys of the same movements in the same order, reading nothing but their dates: for
    // a screen that makes only the rows it shows.
    static store::KeyList keysNewestFirst();
    // A fresh copy of the movement under `key`, or nothing.
    static std::optional<Record> read(const store::Key& key);

private:
    static CloudCollection _firestoreLog();
};

}  // namespace velastra
