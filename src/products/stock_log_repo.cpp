#include "stock_log_repo.h"

#include <algorithm>
#include <deque>
#include <span>
#include <string>
#include <utility>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/dated_records.h"
#include "common/packed_dates.h"
#include "common/record_digest.h"
#include "common/record_ids.h"
#include "common/utils.h"
#include "store/box_store.h"

namespace velastra {
namespace {

// Each movement's `date`, as the list orders it.
struct DateGatherer {
    PackedDates dates;
    std::deque<std::string> made;

    PackedDates::Key gather(const store::StoredRecord& movement) {
        const PackedDates::Key key = dates.keyOf(storedDateText(movement, made));
        made.clear();
        return key;
    }
};

RecordDigest<DateGatherer>& movementDates() {
    static RecordDigest<DateGatherer> digest(boxes::kStockLog);
    return digest;
}

}  // namespace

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

std::vector<std::uint64_t> StockLogRepo::offsetsNewestFirst() {
    auto& digest = movementDates();
    const auto snapshot = digest.items();
    const auto& movements = *snapshot;
    using Movement = RecordDigest<DateGatherer>::Item;
    const PackedDates& dates = digest.gatherer().dates;
    const auto earlier = [&dates](const Movement& a, const Movement& b) {
        return dates.less(a.fact, b.fact);
    };
    std::vector<std::uint64_t> offsets;
    offsets.reserve(movements.size());
    if (std::is_sorted(movements.begin(), movements.end(), earlier)) {
        // Written in date order, as this program writes them: taken from the end, each run of
        // equal dates in written order. A million movements take one pass.
        for (std::size_t end = movements.size(); end > 0;) {
            std::size_t start = end - 1;
            while (start > 0 && !earlier(movements[start - 1], movements[end - 1])) {
                --start;
            }
            for (std::size_t i = start; i < end; ++i) {
                offsets.push_back(movements[i].offset);
            }
            end = start;
        }
        return offsets;
    }
    for (const std::size_t position :
         positionsByDate(std::span<const Movement>(movements), earlier, DateOrder::NewestFirst)) {
        offsets.push_back(movements[position].offset);
    }
    return offsets;
}

std::optional<Record> StockLogRepo::readAt(std::uint64_t offset) {
    return asRecord(store::BoxStore::find(boxes::kStockLog)->readAt(offset));
}

void StockLogRepo::gatherDatesInBackground() {
    movementDates().gatherInBackground();
}

CloudCollection StockLogRepo::_firestoreLog() {
    return Cloud::col(boxes::kStockLog);
}

}  // namespace velastra
