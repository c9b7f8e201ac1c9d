/*
 * Takes units out of a product's stock by hand, either from its expired lots or as a plain
 * negative adjustment. The product is read and its stock checked first, and then one of two
 * ProductsRepo calls does the storing, so a refusal thrown here comes before anything is written.
 */
#include "write_off.h"

#include <algorithm>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "common/shop.h"
#include "products/lots.h"
#include "products/products_repo.h"

namespace velastra {

void writeOffStock(Shop& shop, const QString& productId, qint64 units, const QString& reason,
                   const QString& userId) {
    const std::optional<Record> product = asRecord(shop.box(boxes::kProducts)->read(ss(productId)));
    if (!product) {
        throw RepoError(QStringLiteral("Produto não encontrado."));
    }
    const qint64 stock = fieldWhole(*product, "stock", 0);
    if (units > stock) {
        throw RepoError(QStringLiteral("Quantidade superior ao stock (") + QString::number(stock) +
                        QStringLiteral(")."));
    }
    // What has expired is taken from its own lots, earliest first, so that the good units
    // stay on the shelf.
    const std::vector<Lot> expired = expiredLots(lotsOf(*product), clock::now().date());
    if (reason == QLatin1String(kExpiredReason) && keepsLots(*product) && !expired.empty()) {
        std::vector<LotUnits> taken;
        qint64 left = units;
        for (const Lot& lot : expired) {
            // With expired lots of 3 and 4 units, a request for 5 takes 3 from the first and 2
            // from the second; once left is 0, further lots add nothing.
            const qint64 part = std::min(left, lot.units);
            if (part > 0) {
                taken.push_back(LotUnits{lot.code, lot.expiry, part, lot.unitCost});
                left -= part;
            }
        }
        if (left > 0) {
            // units - left is what the lots could give: with 9 asked for and 7 expired, left is 2
            // and the message says 7.
            throw RepoError(QStringLiteral("Quantidade superior às unidades expiradas (") +
                            QString::number(units - left) + QStringLiteral(")."));
        }
        ProductsRepo::takeFromLots(shop, productId, taken, reason, userId);
        return;
    }
    ProductsRepo::adjustStock(shop, productId, -units, reason, userId);
}

}  // namespace velastra
