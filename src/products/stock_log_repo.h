#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cloud/cloud.h"
#include "common/record_access.h"
#include "common/shop.h"

namespace velastra {

// The stock movement log over the box "stock_log". It only grows: movements are written by
// ProductsRepo (initial stock and every non-zero adjustment) and never edited or removed.
class StockLogRepo final {
public:
    StockLogRepo() = delete;

    // Stores one movement, dated now, with the values as given (nothing is checked) and the
    // fields of `extra` after them (lots, supplier, ...), then mirrors it; under `id` when
    // given (newId), else under a new one. A store failure passes to the caller as StoreError.
    static void log(Shop& shop, const QString& productId, const QString& productName,
                    qint64 quantityChange, const QString& reason, const QString& userId,
                    const QString& id = QString(), const Record& extra = Record());
    // An id that no movement has yet, for a movement to be logged later.
    static QString newId(Shop& shop);
    // Whether a movement is stored under the id.
    static bool contains(Shop& shop, const QString& id);

    // Copies of every movement record, newest first by their `date` text; a movement without
    // a date comes last.
    static std::vector<Record> list(Shop& shop);
    // Where the same movements lie in the box (RecordBox::readAt), in the same order: for a
    // screen that makes only the rows it shows.
    class Offsets {
    public:
        std::size_t size() const { return _size; }
        bool empty() const { return _size == 0; }
        std::uint64_t operator[](std::size_t row) const { return _offsetAt(row); }

    private:
        friend class StockLogRepo;
        std::size_t _size = 0;
        std::function<std::uint64_t(std::size_t)> _offsetAt;
    };
    // Their dates are noted once, on another thread (gatherDatesInBackground), so that years of
    // movements are not read again; what is returned holds the notes as they were.
    static Offsets offsetsNewestFirst(Shop& shop);
    // A fresh copy of the movement whose entry starts at `offset`, or nothing.
    static std::optional<Record> readAt(Shop& shop, std::uint64_t offset);
    // Starts noting every movement's date on another thread, for offsetsNewestFirst.
    static void gatherDatesInBackground(Shop& shop);

private:
    static CloudCollection _firestoreLog();
};

}  // namespace velastra
