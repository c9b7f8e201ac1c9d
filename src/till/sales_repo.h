#pragma once

#include <QString>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cloud/cloud.h"
#include "common/record_access.h"

namespace velastra {

// The repository of the "sales" box. Sales are written once and never changed; receipt
// numbers come from the "sale_seq" counter of the settings box.
class SalesRepo final {
public:
    SalesRepo() = delete;

    // Stores a new sale with the next receipt number and returns its id. `items` are sale
    // items (productId, name, price, qty, lineTotal). A failure of the store propagates; the
    // receipt number is then used up.
    static QString createSale(const store::ValueList& items, const QString& paymentMethod,
                              const QString& userId, double total, double received, double change);
    // Fresh copies of every sale, oldest first by their date text.
    static std::vector<Record> list();
    // The same list with only the named fields of each sale (`fields` must name "date"): for
    // figures over years of sales, which never look at most of each sale.
    static std::vector<Record> listFields(std::span<const std::string_view> fields);
    // A fresh copy of the sale stored under `id`, or nothing.
    static std::optional<Record> get(const QString& id);

private:
    static qint64 _nextReceiptNo();
    static CloudCollection _firestoreSales();
};

}  // namespace velastra
