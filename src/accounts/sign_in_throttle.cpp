/*
 * Keeps one map in the settings box, from lower-cased username to a failure count and the moment
 * until which that name must wait. noteFailure raises the count and sets the moment, secondsToWait
 * compares it with the clock, and noteSuccess drops the entry. Each change reads the whole map and
 * writes it back whole. Nothing here refuses a sign-in: the caller has to ask for the wait and
 * report the outcome.
 */
#include "sign_in_throttle.h"

#include <algorithm>

#include "common/clock.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

constexpr qint64 kFreeFailures = 4;
constexpr qint64 kFirstWaitSeconds = 30;
constexpr qint64 kLongestWaitSeconds = 15 * 60;
// Usernames remembered at most, the oldest forgotten first: a stream of invented usernames
// must not grow the settings box without end.
constexpr std::size_t kRemembered = 100;

const char* const kFailures = "failures";
const char* const kUntil = "until";  // ms since the epoch

Record allFailures(Shop& shop) {
    const std::optional<Value> stored = shop.box(settings::kBox)->read(settings::kSignInFailures);
    // Nothing stored yet, or a value that is not a map, counts as no failures at all.
    return stored && stored->isMap() ? stored->map() : Record();
}

qint64 waitSecondsAfter(qint64 failures) {
    if (failures <= kFreeFailures) {
        return 0;
    }
    qint64 wait = kFirstWaitSeconds;
    // Failure 5 runs no step and waits 30 s, failure 6 waits 60 and failure 9 waits 480; failure
    // 10 reaches 960 and is cut to 900. Stopping at the limit also keeps a large count from
    // overflowing.
    for (qint64 extra = failures - kFreeFailures - 1; extra > 0 && wait < kLongestWaitSeconds;
         --extra) {
        wait *= 2;
    }
    return std::min(wait, kLongestWaitSeconds);
}

}  // namespace

std::optional<qint64> SignInThrottle::secondsToWait(Shop& shop, const QString& username) {
    const Record failures = allFailures(shop);
    const Value* entry = failures.get(ss(username.toLower()));
    if (entry == nullptr || !entry->isMap()) {
        return std::nullopt;
    }
    const qint64 left = fieldWhole(entry->map(), kUntil, 0) - clock::now().toMSecsSinceEpoch();
    if (left <= 0) {
        return std::nullopt;
    }
    // Rounded up, so that 1 ms left is said as 1 s and never as 0.
    return (left + 999) / 1000;
}

void SignInThrottle::noteFailure(Shop& shop, const QString& username) {
    Record failures = allFailures(shop);
    const std::string key = ss(username.toLower());
    const Value* entry = failures.get(key);
    const qint64 count =
        (entry != nullptr && entry->isMap() ? fieldWhole(entry->map(), kFailures, 0) : 0) + 1;
    // Up to the fourth failure this is the present moment, which secondsToWait reads as no wait.
    const qint64 until = clock::now().toMSecsSinceEpoch() + waitSecondsAfter(count) * 1000;
    // Written last, so that the oldest come first and are the first forgotten.
    failures.remove(key);
    failures.set(key, Value(Record{{kFailures, Value(count)}, {kUntil, Value(until)}}));
    while (failures.size() > kRemembered) {
        failures.remove(failures.begin()->first.toText());
    }
    shop.box(settings::kBox)->write(settings::kSignInFailures, Value(std::move(failures)));
}

void SignInThrottle::noteSuccess(Shop& shop, const QString& username) {
    Record failures = allFailures(shop);
    const std::string key = ss(username.toLower());
    if (failures.get(key) == nullptr) {
        return;  // nothing to clear: no write
    }
    failures.remove(key);
    shop.box(settings::kBox)->write(settings::kSignInFailures, Value(std::move(failures)));
}

QString SignInThrottle::waitMessage(qint64 seconds) {
    return QStringLiteral("Demasiadas tentativas. Tente de novo dentro de %1 s.").arg(seconds);
}

}  // namespace velastra
