#pragma once

#include <QString>

#include "store/record_box.h"

namespace velastra::ids {

inline constexpr const char* kLettersAndDigits =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Capital letters without I and O, then the digits 2 to 9.
inline constexpr const char* kProductAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// `count` characters drawn independently and uniformly from `alphabet` by the operating
// system's secure random source.
QString secureRandom(int count, const char* alphabet);

// prefix + milliseconds since the epoch + "_" + `suffix`.
QString make(const char* prefix, const QString& suffix);

// prefix + milliseconds since the epoch + "_" + a whole number from 0 to 99998 from an
// ordinary pseudo-random generator: the ids of stock movements, sales and expenses. Drawn
// again while `box` already holds the id: records written within one millisecond would
// otherwise, now and then, overwrite one another.
QString withPlainSuffix(const char* prefix, const store::RecordBox& box);

}  // namespace velastra::ids
