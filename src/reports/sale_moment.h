#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

#include "common/record_access.h"
#include "store/entry_codec.h"

namespace velastra {

// The moment of a sale kept as local wall-clock time: microseconds since 1970-01-01 00:00 on
// the local calendar. Its day (wallDay) is the sale's local date, and sorting by it sorts by
// the instant, since local wall-clock time never runs backwards except inside a
// daylight-saving overlap.
using WallMicros = qint64;

inline constexpr qint64 kMicrosPerDay = 86'400'000'000;

// The sale's moment:
// - from `timestamp` when it holds a cloud timestamp value, which is either a record with the
//   whole numbers "seconds" and "nanoseconds" (seconds × 1,000,000 + nanoseconds / 1,000
//   microseconds since the epoch) or a date-time value (its milliseconds since the epoch);
//   the instant is then read as local time;
// - otherwise from the `date` text read as ISO-8601, local time when it carries no zone.
// Nothing when `date` is missing, not a text or not a date and time. Locally stored sales
// never carry `timestamp`.
std::optional<WallMicros> saleWallMoment(const Record& sale);
// The same, read from a sale in its stored bytes.
std::optional<WallMicros> saleWallMoment(const store::StoredRecord& sale);

// The same moment as a local date and time (microseconds dropped).
std::optional<QDateTime> saleMoment(const Record& sale);

// Days since 1970-01-01 on the local calendar.
qint64 wallDay(WallMicros moment);
qint64 dayNumber(const QDate& date);
QDate dateOfDay(qint64 day);
QDateTime wallToDateTime(WallMicros moment);

}  // namespace velastra
