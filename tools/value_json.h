#pragma once

#include <ostream>

#include "store/key.h"
#include "store/value.h"

namespace velastra::tools {

// Writes a box key as JSON: a number or a string.
void writeJson(std::ostream& out, const store::Key& key);

// Writes a box value as JSON, with ", " and ": " between items:
// - null, booleans, texts and lists (every list kind) in their plain JSON form;
// - whole numbers as integers, reals always with a fraction or an exponent (25.0), NaN and
//   the infinities as the strings "NaN", "Infinity" and "-Infinity";
// - maps as objects in stored order; a key that is not a text becomes its JSON text (7 -> "7");
// - date-times as {"$date": MILLISECONDS, "utc": BOOL}, a zoneless one with "utc": false;
// - big integers as {"$bigint": "DIGITS"}; references as {"$refs": "BOX", "keys": [...]}.
// Bytes that are not UTF-8 (possible only in a big integer read from a damaged file) are
// written as U+FFFD.
void writeJson(std::ostream& out, const store::Value& value);

}  // namespace velastra::tools
