#pragma once

#include <algorithm>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record_access.h"
#include "store/entry_codec.h"
#include "store/key.h"
#include "store/record_box.h"

namespace velastra {

enum class DateOrder { OldestFirst, NewestFirst };

// Copies of every record in the box, ordered by their `date` text. Dates are written most
// significant part first at fixed widths, so text order is time order; a record without a
// date counts as the empty text (first when oldest first, last when newest first). Values that
// are not records are skipped; records with equal dates keep their key order.
std::vector<Record> recordsByDate(const store::RecordBox& box, DateOrder order);
// Positions of `dates` in the order asked for; equal dates keep their given (key) order.
std::vector<std::size_t> positionsByDate(std::span<const std::string_view> dates, DateOrder order);
// The same over any dates that `earlier` orders.
template <typename Date, typename Earlier>
std::vector<std::size_t> positionsByDate(std::span<const Date> dates, Earlier earlier,
                                         DateOrder order);
// A stored record's `date` as text, as recordsByDate compares it: a view of the stored text,
// or of the text form of another value kept in `made`.
std::string_view storedDateText(const store::StoredRecord& record, std::deque<std::string>& made);

// The application's own records come in key order already dated in order, since their ids
// begin with the time of writing, so that case is recognised without sorting.
template <typename Date, typename Earlier>
std::vector<std::size_t> positionsByDate(std::span<const Date> dates, Earlier earlier,
                                         DateOrder order) {
    std::vector<std::size_t> positions;
    positions.reserve(dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) {
        positions.push_back(i);
    }
    const bool inOrder = std::is_sorted(dates.begin(), dates.end(), earlier);
    if (order == DateOrder::OldestFirst) {
        if (!inOrder) {
            std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
                return earlier(dates[a], dates[b]);
            });
        }
        return positions;
    }
    if (inOrder) {
        // Taken from the end, each run of equal dates in its given order: one pass.
        positions.clear();
        for (std::size_t end = dates.size(); end > 0;) {
            std::size_t start = end - 1;
            while (start > 0 && !earlier(dates[start - 1], dates[end - 1])) {
                --start;
            }
            for (std::size_t i = start; i < end; ++i) {
                positions.push_back(i);
            }
            end = start;
        }
        return positions;
    }
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return earlier(dates[b], dates[a]); });
    return positions;
}

}  // namespace velastra
