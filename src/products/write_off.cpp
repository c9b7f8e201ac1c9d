#include "write_off.h"

#include "common/box_names.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "products/products_repo.h"
#include "common/shop.h"

namespace velastra {

void writeOffStock(Shop& shop, const QString& productId, qint64 units, const QString& reason,
                   const QString& userId) {
    const std::optional<Record> product =
        asRecord(shop.box(boxes::kProducts)->read(ss(productId)));
    if (!product) {
        throw RepoError(QStringLiteral("Produto não encontrado."));
    }
    const qint64 stock = fieldWhole(*product, "stock", 0);
    if (units > stock) {
        throw RepoError(QStringLiteral("Quantidade superior ao stock (") + QString::number(stock) +
                        QStringLiteral(")."));
    }
    ProductsRepo::adjustStock(shop, productId, -units, reason, userId);
}

}  // namespace velastra
