#pragma once

#include <ostream>

#include "store/entry_codec.h"

namespace velastra::tools {

// Exit statuses of velastra-box.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUnreadableEntry = 1;
inline constexpr int kExitUsage = 2;

// Prints each live entry of the box file in key order, one JSON object per line:
// {"key": K, "value": V}. A damaged tail is named on `err` after the entries before it.
// Returns kExitUnreadableEntry, printing nothing on `out`, when an entry whose checksum
// matches cannot be read.
int dumpBox(store::ByteView file, std::ostream& out, std::ostream& err);

// Prints the counts of the box file, one "name: value" per line.
int statBox(store::ByteView file, std::ostream& out, std::ostream& err);

}  // namespace velastra::tools
