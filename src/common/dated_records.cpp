#include "dated_records.h"

#include <algorithm>
#include <utility>

#include "store/box_store.h"

namespace velastra {

std::vector<Record> recordsByDate(const char* box, DateOrder order) {
    // Each date is turned to text once, not at every comparison.
    std::vector<std::pair<QString, Record>> dated;
    store::BoxStore::find(box)->forEachValue([&dated](const store::Key&, Value value) {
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

}  // namespace velastra
