#include "suppliers.h"

#include <set>
#include <string>

#include "common/box_names.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "products/lots.h"

namespace velastra {

QStringList suppliersUsed(Shop& shop) {
    // Only the supplier of each movement is read, in place: years of sales' movements are
    // walked without being built.
    std::set<std::string> names;
    shop.box(boxes::kStockLog)
        ->forEachStoredRecord([&names](const store::KeyView&, const store::StoredRecord& movement) {
            if (const std::optional<std::string_view> name = movement.text(kSupplierField)) {
                if (!name->empty()) {
                    names.emplace(*name);
                }
            }
            return true;
        });
    QStringList suppliers;
    for (const std::string& name : names) {
        suppliers << qs(name);
    }
    suppliers.sort(Qt::CaseInsensitive);
    return suppliers;
}

}  // namespace velastra
