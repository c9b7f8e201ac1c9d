#pragma once

#include <QString>

namespace velastra {

// A text setting of the "kv" box as the documents read it: `whenAbsent` only when the key is
// absent (a stored empty text stays empty). Throws std::runtime_error when the stored value
// is not a text.
QString settingText(const char* key, const QString& whenAbsent);

}  // namespace velastra
