#pragma once

#include <QtGlobal>

namespace velastra {

class Shop;

// A whole-number setting of the "kv" box: `whenAbsent` when the key is absent or null, a real
// by its whole part. Throws std::runtime_error when the stored value is not a number.
qint64 settingWhole(const Shop& shop, const char* key, qint64 whenAbsent);

}  // namespace velastra
