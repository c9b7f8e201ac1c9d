#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cloud/cloud.h"
#include "common/record_access.h"
#include "store/entry_codec.h"
#include "store/key.h"

namespace velastra {

// The repository of the "sales" box. Sales are written once and changed only when voided
// (sale_void.h); receipt numbers come from the "sale_seq" counter of the settings box.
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
    // A fresh copy of the sale stored under `id` (or `key`), or nothing.
    static std::optional<Record> get(const QString& id);
    static std::optional<Record> read(const store::Key& key);
    // A fresh copy of the sale whose entry starts at `offset` (RecordBox::readAt), or nothing.
    static std::optional<Record> readAt(std::uint64_t offset);
    // Stores `sale` over the sale of that id, then mirrors it; for voiding only. A store
    // failure propagates.
    static void replace(const QString& id, Record sale);

    // Has every later opening of the sales box note the highest receipt number while it reads
    // the file, so that the first sale after start-up need not read every sale again.
    static void followReceiptsAtOpening();

private:
    static qint64 _nextReceiptNo();
    static CloudCollection _firestoreSales();
};

}  // namespace velastra
