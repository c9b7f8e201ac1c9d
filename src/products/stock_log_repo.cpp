#include "stock_log_repo.h"

#include <algorithm>
#include <deque>
#include <memory>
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

using Movement = RecordDigest<DateGatherer>::Item;
using MovementItems = RecordDigest<DateGatherer>::Items;

// Longer runs of equal dates are sorted once instead of walked for every row shown.
constexpr std::size_t kLongestWalkedRun = 64;

// Whether the movements, as written, are already oldest first, in short runs of equal dates
// that compare as numbers: so they are as the program writes them, and a list newest first
// needs no copy of a million offsets, only their reading backwards.
bool inShortRunsOfPackedDates(const MovementItems& movements) {
    std::size_t run = 1;
    for (std::size_t i = 1; i < movements.size(); ++i) {
        const PackedDates::Key before = movements[i - 1].fact;
        const PackedDates::Key date = movements[i].fact;
        if (!PackedDates::isPacked(before) || !PackedDates::isPacked(date) || date < before) {
            return false;
        }
        run = date == before ? run + 1 : 1;
        if (run > kLongestWalkedRun) {
            return false;
        }
    }
    return movements.empty() || PackedDates::isPacked(movements.front().fact);
}

// The movement shown at `row` of movements in order: read from the end, each run of equal dates
// in its written order, as positionsByDate gives them.
const Movement& newestFirstInOrder(const MovementItems& movements, std::size_t row) {
    const std::size_t fromStart = movements.size() - 1 - row;
    const PackedDates::Key date = movements[fromStart].fact;
    std::size_t runStart = fromStart;
    while (runStart > 0 && movements[runStart - 1].fact == date) {
        --runStart;
    }
    std::size_t runEnd = fromStart + 1;
    while (runEnd < movements.size() && movements[runEnd].fact == date) {
        ++runEnd;
    }
    return movements[runStart + (runEnd - 1 - fromStart)];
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
                       const QString& givenId, const Record& extra) {
    const auto movements = shop.box(boxes::kStockLog);
    const QString id = givenId.isEmpty() ? newId(shop) : givenId;
    // The mirror-only `timestamp` belongs to the remote document alone; the local record
    // keeps exactly these seven fields, and what `extra` adds after them.
    Record movement{
        {"id", textValue(id)},
        {"date", textValue(Utils::timestamp(clock::now()))},
        {"productId", textValue(productId)},
        {"productName", textValue(productName)},
        {"quantityChange", Value(quantityChange)},
        {"reason", textValue(reason)},
        {"userId", textValue(userId)},
    };
    for (const auto& [field, value] : extra) {
        movement.set(field, value);
    }
    movements->write(ss(id), std::move(movement));
    mirror([] { _firestoreLog(); }, "Failed to sync stock log to Firestore: ");
}

std::vector<Record> StockLogRepo::list(Shop& shop) {
    return recordsByDate(*shop.box(boxes::kStockLog), DateOrder::NewestFirst);
}

StockLogRepo::Offsets StockLogRepo::offsetsNewestFirst(Shop& shop) {
    auto& digest = movementDates(shop);
    std::shared_ptr<const MovementItems> snapshot = digest.items();
    Offsets offsets;
    offsets._size = snapshot->size();
    if (inShortRunsOfPackedDates(*snapshot)) {
        offsets._offsetAt = [movements = std::move(snapshot)](std::size_t row) {
            return newestFirstInOrder(*movements, row).offset;
        };
        return offsets;
    }
    const PackedDates& dates = digest.gatherer().dates;
    const auto earlier = [&dates](const Movement& a, const Movement& b) {
        return dates.less(a.fact, b.fact);
    };
    // Each position turned into the offset of its movement, in place.
    static_assert(std::is_same_v<std::size_t, std::uint64_t>);
    auto sorted = std::make_shared<std::vector<std::uint64_t>>(
        positionsByDate(std::span<const Movement>(*snapshot), earlier, DateOrder::NewestFirst));
    for (std::uint64_t& position : *sorted) {
        position = (*snapshot)[position].offset;
    }
    offsets._offsetAt = [sorted = std::move(sorted)](std::size_t row) { return (*sorted)[row]; };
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
