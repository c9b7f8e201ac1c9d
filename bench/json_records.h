#pragma once

#include <string>
#include <string_view>

#include "store/value.h"

namespace velastra::bench {

// The SQLite reference keeps each record as JSON text. Only the kinds that records hold are
// handled: null, whole, real, boolean, text, lists and maps with text keys.
std::string toJsonText(const store::Value& value);

// Parses JSON text straight into the value that a box gives for the same record: fields keep
// their order, integers become whole numbers and numbers with a point or exponent reals.
// Throws std::runtime_error for text that is not JSON.
store::Value fromJsonText(std::string_view text);

}  // namespace velastra::bench
