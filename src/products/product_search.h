#pragma once

#include <QString>

#include "common/record_access.h"

namespace velastra {

// What a product is found by in every product search: its name and its barcode, folded as
// searchFolded() folds them. A folded query found anywhere in it finds the product; the
// separator between the two cannot be typed, so no match runs across them.
QString productSearchKey(const Record& product);

}  // namespace velastra
