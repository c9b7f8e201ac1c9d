/*
 * Turns a sale's `timestamp` or `date` into local wall-clock microseconds, and such values into
 * day numbers and Qt dates. A readable `timestamp` is an instant, which is shifted by the local
 * offset from UTC. Otherwise the `date` text goes to a quick parser that takes its digits as local
 * time, and to the general one when that gives up. The two saleWallMoment overloads share these
 * helpers and differ in how they fetch the fields. No state is kept between calls.
 */
#include "sale_moment.h"

#include <string_view>

#include "common/utils.h"

namespace velastra {
namespace {

// The Julian day of 1970-01-01, the day that dayNumber counts as 0; 1970-01-02 becomes 1.
constexpr qint64 kJulianDayOfEpoch = 2'440'588;
constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kNanosPerSecond = 1'000'000'000;
// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the years a calendar date can show.
constexpr qint64 kFirstSecond = -62'135'596'800;
constexpr qint64 kLastSecond = 253'402'300'799;

// Rounds down, where C++ division rounds towards zero. One microsecond before the epoch, -1 over a
// day, has quotient 0 and remainder -1, so the result is -1, the last day of 1969; plain division
// would put it on 1970-01-01.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// `count` ASCII digits at `pos` as a number, or -1.
int digitsAt(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

WallMicros wallOf(const QDate& date, qint64 microsOfDay) {
    return dayNumber(date) * kMicrosPerDay + microsOfDay;
}

// The form every sale is stored in, read without building a QDateTime: "yyyy-MM-dd", then
// optionally "T" (or a space) "HH:mm", ":ss" and a fraction of any length. Anything else
// (a zone, a week date, a value out of range) is left to the general reader.
std::optional<WallMicros> readPlainLocal(std::string_view text) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    // A failed month or day arrives as -1 and makes the date invalid, but QDate accepts -1 as a
    // year, so the year is tested as well.
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    if (!date.isValid() || date.year() < 1) {
        return std::nullopt;
    }
    std::size_t pos = 10;
    qint64 micros = 0;
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != ' ') {
            return std::nullopt;
        }
        const int hour = digitsAt(text, pos + 1, 2);
        const int minute = digitsAt(text, pos + 4, 2);
        // The size test stands before text[pos + 3] because that access has no check of its own,
        // unlike digitsAt.
        if (pos + 3 >= text.size() || text[pos + 3] != ':' || hour < 0 || hour > 23 || minute < 0 ||
            minute > 59) {
            return std::nullopt;
        }
        // "14:05" gives (50,400 + 300) × 1,000,000 = 50,700,000,000, which needs 64 bits.
        micros = (hour * 3600LL + minute * 60LL) * kMicrosPerSecond;
        pos += 6;
        if (pos < text.size() && text[pos] == ':') {
            const int second = digitsAt(text, pos + 1, 2);
            if (second < 0 || second > 59) {
                return std::nullopt;
            }
            micros += second * kMicrosPerSecond;
            pos += 3;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                const std::size_t start = pos;
                // The weight of the first digit after the point: ".25" adds 2 × 100,000 + 5 ×
                // 10,000 = 250,000. From the seventh digit on the scale is 0, so finer digits are
                // accepted and dropped.
                qint64 scale = 100'000;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    micros += (text[pos] - '0') * scale;
                    scale /= 10;
                    ++pos;
                }
                if (pos == start) {
                    return std::nullopt;
                }
            }
        }
        // Text left over, such as a "Z", means the digits may not be local time, so nothing read
        // so far is used.
        if (pos != text.size()) {
            return std::nullopt;
        }
    }
    return wallOf(date, micros);
}

std::optional<WallMicros> readDateText(std::string_view text) {
    if (const auto plain = readPlainLocal(text)) {
        return plain;
    }
    const QDateTime moment =
        Utils::parseTimestamp(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (!moment.isValid() || moment.date().year() < 1) {
        return std::nullopt;
    }
    // The time of day comes in milliseconds here, so a finer fraction survives only through the
    // plain reader.
    return wallOf(moment.date(), moment.time().msecsSinceStartOfDay() * 1000LL);
}

std::optional<WallMicros> wallOfInstant(qint64 epochMicros) {
    // Rounded down so that an instant before the epoch falls in its own second: -1 microsecond
    // belongs to second -1.
    const qint64 seconds = floorDiv(epochMicros, kMicrosPerSecond);
    if (seconds < kFirstSecond || seconds > kLastSecond) {
        return std::nullopt;
    }
    // The offset is the one in force at that instant, so summer and winter sales may get different
    // ones. An offset of 3,600 adds 3,600,000,000 microseconds.
    const qint64 offset = QDateTime::fromSecsSinceEpoch(seconds).offsetFromUtc();
    return epochMicros + offset * kMicrosPerSecond;
}

// The instant held by a cloud timestamp value, in microseconds since the epoch.
std::optional<qint64> cloudInstant(const Value& value) {
    if (const auto* time = value.getIf<store::DateTime>()) {
        // What the sales repository hands to the mirror: milliseconds since the epoch.
        if (time->millis / 1000 < kFirstSecond || time->millis / 1000 > kLastSecond) {
            return std::nullopt;
        }
        return time->millis * 1000;
    }
    if (!value.isMap()) {
        return std::nullopt;
    }
    const Value* seconds = value.map().get("seconds");
    const Value* nanos = value.map().get("nanoseconds");
    // The order matters: both pointers are tested before use, and isWhole() before whole(). The
    // bound on the seconds also keeps the multiplication below within 64 bits.
    if (seconds == nullptr || nanos == nullptr || !seconds->isWhole() || !nanos->isWhole() ||
        seconds->whole() < kFirstSecond || seconds->whole() > kLastSecond || nanos->whole() < 0 ||
        nanos->whole() >= kNanosPerSecond) {
        return std::nullopt;
    }
    // 10 seconds and 1,500 nanoseconds give 10,000,001; the rest below a microsecond is dropped.
    return seconds->whole() * kMicrosPerSecond + nanos->whole() / 1000;
}

}  // namespace

std::optional<WallMicros> saleWallMoment(const Record& sale) {
    if (const Value* stamp = sale.get("timestamp")) {
        // A `timestamp` that cannot be read falls through to `date`. One that can be read settles
        // the answer, even if wallOfInstant then returns nothing.
        if (const auto instant = cloudInstant(*stamp)) {
            return wallOfInstant(*instant);
        }
    }
    const Value* date = sale.get("date");
    if (date == nullptr || !date->isText()) {
        return std::nullopt;
    }
    return readDateText(date->text());
}

std::optional<WallMicros> saleWallMoment(const store::StoredRecord& sale) {
    if (sale.has("timestamp")) {
        // The result of value() is dereferenced at once, hence the has() test before it.
        if (const auto instant = cloudInstant(*sale.value("timestamp"))) {
            return wallOfInstant(*instant);
        }
    }
    const auto date = sale.text("date");
    return date ? readDateText(*date) : std::nullopt;
}

std::optional<QDateTime> saleMoment(const Record& sale) {
    const auto wall = saleWallMoment(sale);
    if (!wall) {
        return std::nullopt;
    }
    return wallToDateTime(*wall);
}

qint64 wallDay(WallMicros moment) {
    return floorDiv(moment, kMicrosPerDay);
}

qint64 dayNumber(const QDate& date) {
    return date.toJulianDay() - kJulianDayOfEpoch;
}

QDate dateOfDay(qint64 day) {
    return QDate::fromJulianDay(day + kJulianDayOfEpoch);
}

QDateTime wallToDateTime(WallMicros moment) {
    const qint64 day = wallDay(moment);
    // wallDay rounds down, so the remainder is never negative: -1 is day -1 with 86,399,999,999
    // microseconds left, shown as 1969-12-31 23:59:59.999.
    const auto millisOfDay = static_cast<int>((moment - day * kMicrosPerDay) / 1000);
    return QDateTime(dateOfDay(day), QTime::fromMSecsSinceStartOfDay(millisOfDay));
}

}  // namespace velastra
