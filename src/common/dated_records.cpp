/*
 * Orders records by date without moving them about during the sort. sortedByDate copies the date
 * texts out while walking the box, positionsByDate sorts indexes over those texts, and the records
 * are then moved out once in that order.
 */
#include "dated_records.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <numeric>
#include <string>
#include <utility>

#include "store/box_store.h"

namespace velastra {
namespace {

using Visit = std::function<bool(const store::Key&, Value)>;

std::string dateText(const Record& record) {
    const Value* date = record.get("date");
    return date == nullptr ? std::string() : date->toText();
}

std::vector<Record> sortedByDate(const std::function<void(const Visit&)>& walk, DateOrder order) {
    std::vector<std::string> dates;
    std::vector<Record> found;
    walk([&](const store::Key&, Value value) {
        if (value.isMap()) {
            // Both lists grow together and only for maps, so dates[i] belongs to found[i]; the
            // date is copied before the record is moved away.
            dates.push_back(dateText(value.map()));
            found.push_back(std::move(value.map()));
        }
        return true;
    });
    std::vector<Record> records;
    records.reserve(found.size());
    const std::vector<std::string_view> views(dates.begin(), dates.end());
    for (const std::size_t position : positionsByDate(views, order)) {
        records.push_back(std::move(found[position]));
    }
    return records;
}

}  // namespace

std::vector<std::size_t> positionsByDate(std::span<const std::string_view> dates, DateOrder order) {
    return positionsByDate(dates, std::less<std::string_view>(), order);
}

std::string_view storedDateText(const store::StoredRecord& record, std::deque<std::string>& made) {
    if (const auto text = record.text("date")) {
        return *text;
    }
    const std::optional<Value> date = record.value("date");
    // A deque does not move its elements when it grows at the end, so views returned earlier stay
    // valid while made lives.
    return date ? std::string_view(made.emplace_back(date->toText())) : std::string_view();
}

std::vector<Record> recordsByDate(const store::RecordBox& box, DateOrder order) {
    return sortedByDate([&box](const Visit& visit) { box.forEachValue(visit); }, order);
}

}  // namespace velastra
