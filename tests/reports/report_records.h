/*
 * Builds sale and product records in memory for the report tests; nothing here writes to a box, so
 * a test that needs a record stored does that itself. A field given as null or nullopt is left out
 * of the record altogether, which lets a test see what a report does with a sale or product that
 * lacks it.
 */
#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "common/record_access.h"
#include "common/utils.h"
#include "shop_fixture.h"

namespace velastra::test {

// Sales and products built as their repositories store them.
inline Record saleRecord(qint64 receiptNo, const char* date, std::optional<double> total = 10.0,
                         const char* payment = "dinheiro", const char* userId = "u_ana",
                         int itemCount = 1) {
    // The lines are identical, 2 × 5.0 = 10.0, so the default total of 10.0 agrees with the items
    // only when itemCount is 1.
    store::ValueList items;
    for (int i = 0; i < itemCount; ++i) {
        items.emplace_back(Record{{"productId", "p_1"},
                                  {"name", "Benuron"},
                                  {"price", 5.0},
                                  {"qty", 2},
                                  {"lineTotal", 10.0}});
    }
    Record sale{{"id", "s_" + std::to_string(receiptNo)}, {"receiptNo", receiptNo}};
    if (date != nullptr) {
        sale.set("date", date);
    }
    sale.set("items", std::move(items));
    if (total) {
        sale.set("total", *total);
    }
    if (payment != nullptr) {
        sale.set("paymentMethod", payment);
    }
    if (userId != nullptr) {
        sale.set("userId", userId);
    }
    return sale;
}

inline Record productRecord(const QString& name, std::optional<Value> stock,
                            std::optional<QDate> expiry) {
    Record product{{"id", ss(QStringLiteral("p_") + name)}, {"name", ss(name)}};
    if (stock) {
        product.set("stock", *stock);
    }
    if (expiry) {
        product.set("expiry", ss(Utils::dateYmd(*expiry)));
    }
    return product;
}

}  // namespace velastra::test
