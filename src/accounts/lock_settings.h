#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <optional>

namespace velastra {

class Shop;

inline constexpr qint64 kDefaultLockMinutes = 10;

// "lock_minutes" from "kv": the minutes without use after which the till locks, 0 for never.
// 10 when absent, and also when the stored value is not a whole number of zero or more, so
// that a damaged setting keeps the lock rather than failing the start.
qint64 readLockMinutes(Shop& shop);
// Stores the minutes as a whole number; a negative one is stored as 0. A store failure passes
// to the caller.
void writeLockMinutes(Shop& shop, qint64 minutes);

// "last_activity" from "kv": when the signed-in user last pressed a key or clicked at this
// till. Nothing when absent or not a readable time.
std::optional<QDateTime> readLastActivity(Shop& shop);
// Stores the moment as the records' timestamps are written. A store failure passes to the
// caller.
void writeLastActivity(Shop& shop, const QDateTime& moment);

// Whether a till last used at `lastActivity` is locked at `now`: never with 0 minutes;
// always when the moment is unknown or later than now (the clock went back, so it cannot be
// trusted); otherwise once `minutes` have passed.
bool lockIsDue(const std::optional<QDateTime>& lastActivity, const QDateTime& now, qint64 minutes);

}  // namespace velastra
