#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record_access.h"
#include "store/entry_codec.h"
#include "store/key.h"
#include "store/key_list.h"

namespace velastra {

enum class DateOrder { OldestFirst, NewestFirst };

// Copies of every record in the box, ordered by their `date` text. Dates are written most
// significant part first at fixed widths, so text order is time order; a record without a
// date counts as the empty text (first when oldest first, last when newest first). Values that
// are not records are skipped; records with equal dates keep their key order.
std::vector<Record> recordsByDate(const char* box, DateOrder order);
// The keys of the same records in the same order, reading nothing of them but their dates.
store::KeyList keysByDate(const char* box, DateOrder order);
// Positions of `dates` in the order asked for; equal dates keep their given (key) order.
std::vector<std::size_t> positionsByDate(std::span<const std::string_view> dates, DateOrder order);
// A stored record's `date` as text, as recordsByDate compares it: a view of the stored text,
// or of the text form of another value kept in `made`.
std::string_view storedDateText(const store::StoredRecord& record, std::deque<std::string>& made);

}  // namespace velastra
