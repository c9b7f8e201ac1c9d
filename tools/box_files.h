#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "store/entry_codec.h"

namespace velastra::tools {

// The whole file, or nothing after naming the failure with the system's text on `err`.
std::optional<store::Bytes> readWholeFile(const std::string& path, std::ostream& err);

// Creates `path`, which must not exist yet, with `bytes` and flushes it to the device. On
// failure nothing is left at `path` and the failure is named on `err`.
bool writeNewFile(const std::string& path, store::ByteView bytes, std::ostream& err);

}  // namespace velastra::tools
