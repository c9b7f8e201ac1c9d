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

// The application's own records come in key order already dated in order, since their ids
// begin with the time of writing, so that case is recognised without sorting.
std::vector<std::size_t> positionsByDate(std::span<const std::string_view> dates, DateOrder order) {
    std::vector<std::size_t> positions(dates.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    const auto earlier = [&dates](std::size_t a, std::size_t b) { return dates[a] < dates[b]; };
    const auto later = [&dates](std::size_t a, std::size_t b) { return dates[b] < dates[a]; };
    if (order == DateOrder::OldestFirst) {
        if (!std::is_sorted(dates.begin(), dates.end())) {
            std::stable_sort(positions.begin(), positions.end(), earlier);
        }
        return positions;
    }
    if (std::is_sorted(dates.begin(), dates.end())) {
        // Reversed, then each run of equal dates turned back into key order.
        std::reverse(positions.begin(), positions.end());
        for (auto run = positions.begin(); run != positions.end();) {
            const auto end = std::find_if(run, positions.end(),
                                          [&](std::size_t p) { return dates[p] != dates[*run]; });
            std::reverse(run, end);
            run = end;
        }
        return positions;
    }
    std::stable_sort(positions.begin(), positions.end(), later);
    return positions;
}

std::string_view storedDateText(const store::StoredRecord& record, std::deque<std::string>& made) {
    if (const auto text = record.text("date")) {
        return *text;
    }
    const std::optional<Value> date = record.value("date");
    return date ? std::string_view(made.emplace_back(date->toText())) : std::string_view();
}

std::vector<Record> recordsByDate(const char* box, DateOrder order) {
    const auto records = store::BoxStore::find(box);
    return sortedByDate([&records](const Visit& visit) { records->forEachValue(visit); }, order);
}

store::KeyList keysByDate(const char* box, DateOrder order) {
    std::vector<std::string_view> dates;  // into the box's bytes, or into `made`
    std::deque<std::string> made;
    store::KeyList found;
    store::BoxStore::find(box)->forEachStoredRecord(
        [&](const store::KeyView& key, const store::StoredRecord& record) {
            dates.push_back(storedDateText(record, made));
            found.push(key);
            return true;
        });
    const std::vector<std::size_t> positions = positionsByDate(dates, order);
    if (std::is_sorted(positions.begin(), positions.end())) {
        return found;
    }
    store::KeyList keys;
    keys.reserve(found.size());
    for (const std::size_t position : positions) {
        keys.push(found[position]);
    }
    return keys;
}

}  // namespace velastra
