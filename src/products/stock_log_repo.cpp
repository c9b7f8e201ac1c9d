#include "stock_log_repo.h"

#include <algorithm>
#include <deque>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/dated_records.h"
#include "common/packed_dates.h"
#include "common/record_digest.h"
#include "common/record_ids.h"
#include "common/utils.h"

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

// The movements' dates of one shop, kept by the shop.
struct MovementDates {
    explicit MovementDates(Shop& shop) : digest(shop.store(), boxes::kStockLog) {}
    RecordDigest<DateGatherer> digest;
};

RecordDigest<DateGatherer>& movementDates(Shop& shop) {
    return shop.part<MovementDates>().digest;
}

}  // namespace

QString StockLogRepo::newId(Shop& shop) {
    return ids::withPlainSuffix("log_", *shop.box(boxes::kStockLog));
}

bool StockLogRepo::contains(Shop& shop, const QString& id) {
    return shop.box(boxes::kStockLog)->containsKey(ss(id));
}

void StockLogRepo::log(Shop& shop, const QString& productId, const QString& productName,
                       qint64 quantityChange, const QString& reason, const QString& userId,
                       const QString& givenId) {
    const auto movements = shop.box(boxes::kStockLog);
    const QString id = givenId.isEmpty() ? newId(shop) : givenId;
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
    movements->write(ss(id), std::move(movement));
    mirror([] { _firestoreLog(); }, "Failed to sync stock log to Firestore: ");
}

std::vector<Record> StockLogRepo::list(Shop& shop) {
    return recordsByDate(*shop.box(boxes::kStockLog), DateOrder::NewestFirst);
}

std::vector<std::uint64_t> StockLogRepo::offsetsNewestFirst(Shop& shop) {
    auto& digest = movementDates(shop);
    const auto snapshot = digest.items();
    const auto& movements = *snapshot;
    using Movement = RecordDigest<DateGatherer>::Item;
    const PackedDates& dates = digest.gatherer().dates;
    const auto earlier = [&dates](const Movement& a, const Movement& b) {
        return dates.less(a.fact, b.fact);
    };
    // Each position turned into the offset of its movement, in place.
    static_assert(std::is_same_v<std::size_t, std::uint64_t>);
    std::vector<std::uint64_t> offsets =
        positionsByDate(std::span<const Movement>(movements), earlier, DateOrder::NewestFirst);
    for (std::uint64_t& position : offsets) {
        position = movements[position].offset;
    }
    return offsets;
}

std::optional<Record> StockLogRepo::readAt(Shop& shop, std::uint64_t offset) {
    return asRecord(shop.box(boxes::kStockLog)->readAt(offset));
}

void StockLogRepo::gatherDatesInBackground(Shop& shop) {
    movementDates(shop).gatherInBackground();
}

CloudCollection StockLogRepo::_firestoreLog() {
    return Cloud::col(boxes::kStockLog);
}

}  // namespace velastra
