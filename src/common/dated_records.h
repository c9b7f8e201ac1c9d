#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "record_access.h"

namespace velastra {

enum class DateOrder { OldestFirst, NewestFirst };

// Copies of every record in the box, ordered by their `date` text. Dates are written most
// significant part first at fixed widths, so text order is time order; a record without a
// date counts as the empty text (first when oldest first, last when newest first). Values that
// are not records are skipped; records with equal dates keep their key order.
std::vector<Record> recordsByDate(const char* box, DateOrder order);
// The same order, with only the named fields of each record built; `fields` must name "date"
// for the order to be kept.
std::vector<Record> recordFieldsByDate(const char* box, DateOrder order,
                                       std::span<const std::string_view> fields);

}  // namespace velastra
