#include "dated_records.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "store/box_store.h"

namespace velastra {

namespace {

using Visit = std::function<bool(const store::Key&, Value)>;

std::vector<Record> sortedByDate(const std::function<void(const Visit&)>& walk, DateOrder order) {
    // Each date is turned to text once, not at every comparison.
    std::vector<std::pair<QString, Record>> dated;
    walk([&dated](const store::Key&, Value value) {
        if (value.isMap()) {
            QString date = fieldText(value.map(), "date");
            dated.emplace_back(std::move(date), std::move(value.map()));
        }
        return true;
    });
    if (order == DateOrder::OldestFirst) {
        std::stable_sort(dated.begin(), dated.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    } else {
        std::stable_sort(dated.begin(), dated.end(),
                         [](const auto& a, const auto& b) { return b.first < a.first; });
    }
    std::vector<Record> records;
    records.reserve(dated.size());
    for (auto& entry : dated) {
        records.push_back(std::move(entry.second));
    }
    return records;
}

}  // namespace

std::vector<Record> recordsByDate(const char* box, DateOrder order) {
    const auto records = store::BoxStore::find(box);
    return sortedByDate([&records](const Visit& visit) { records->forEachValue(visit); }, order);
}

std::vector<Record> recordFieldsByDate(const char* box, DateOrder order,
                                       std::span<const std::string_view> fields) {
    const auto records = store::BoxStore::find(box);
    return sortedByDate(
        [&records, fields](const Visit& visit) { records->forEachValueFields(fields, visit); },
        order);
}

}  // namespace velastra
