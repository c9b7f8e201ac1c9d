/*
 * Joins a product's folded name and barcode into one search text; without a barcode the key is the
 * folded name alone.
 */
#include "product_search.h"

#include "common/search_text.h"
#include "products/products_repo.h"

namespace velastra {

QString productSearchKey(const Record& product) {
    QString key = searchFolded(fieldText(product, "name"));
    const QString barcode = fieldText(product, kBarcodeField);
    if (!barcode.isEmpty()) {
        key += QChar(0x1F) + searchFolded(barcode);
    }
    return key;
}

}  // namespace velastra
