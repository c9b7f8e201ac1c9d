#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "cloud/cloud.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "store/entry_codec.h"
#include "store/key.h"

namespace velastra {

// The repository of the "sales" box. Sales are written once and changed only when voided
// (sale_void.h); receipt numbers come from the shop's ReceiptNumbers.
class SalesRepo final {
public:
    SalesRepo() = delete;

    // A sale's id is this, the milliseconds since the epoch when it was made, "_" and a
    // number: the box holds its sales in the order they were made.
    static constexpr const char* kIdPrefix = "s_";

    // Settings to store with the receipt counter, before the sale: made from the new sale's
    // id.
    using NoteBeforeSale =
        std::function<std::vector<std::pair<store::Key, Value>>(const QString& saleId)>;

    // Stores a new sale with the next receipt number and returns its id. `items` are sale
    // items (productId, name, price, qty, lineTotal). What `note` gives is stored in the same
    // write as the receipt counter, before the sale. A failure of the store propagates; the
    // receipt number is then used up. A non-empty `paymentRef` (payment_ref.h) is stored after
    // the sale's own fields; an empty one leaves the field out.
    static QString createSale(Shop& shop, const store::ValueList& items,
                              const QString& paymentMethod, const QString& userId, double total,
                              double received, double change, const NoteBeforeSale& note = {},
                              const QString& paymentRef = {});
    // Fresh copies of every sale, oldest first by their date text.
    static std::vector<Record> list(Shop& shop);
    // A fresh copy of the sale stored under `id` (or `key`), or nothing.
    static std::optional<Record> get(Shop& shop, const QString& id);
    static std::optional<Record> read(Shop& shop, const store::Key& key);
    // A fresh copy of the sale whose entry starts at `offset` (RecordBox::readAt), or nothing.
    static std::optional<Record> readAt(Shop& shop, std::uint64_t offset);
    // Stores `sale` over the sale of that id, then mirrors it; for voiding only. A store
    // failure propagates.
    static void replace(Shop& shop, const QString& id, Record sale);

private:
    static CloudCollection _firestoreSales();
};

}  // namespace velastra
