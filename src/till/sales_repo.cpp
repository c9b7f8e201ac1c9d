/*
 * Keeps the shop's sales in the sales box and reads them back as records. Creating a sale follows
 * a fixed order: an id is drawn, the receipt number is taken together with whatever the caller's
 * note returns for that id, and the sale is written last. Reads go to the box by key or by entry
 * offset, and replacing a sale writes over the same key. Both kinds of write reach the mirror only
 * once the box holds the record.
 */
#include "sales_repo.h"

#include "common/box_names.h"
#include "common/clock.h"
#include "common/dated_records.h"
#include "common/payment_ref.h"
#include "common/record_ids.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "common/utils.h"
#include "till/receipt_numbers.h"

namespace velastra {

QString SalesRepo::createSale(Shop& shop, const store::ValueList& items,
                              const QString& paymentMethod, const QString& userId, double total,
                              double received, double change, const NoteBeforeSale& note,
                              const QString& paymentRef) {
    const auto sales = shop.box(boxes::kSales);
    const QString id = ids::withPlainSuffix(kIdPrefix, *sales);
    // The note is called with the id before the sale exists, so what it returns can name the sale.
    // If the write further down fails, the note stays stored for a sale that is not there;
    // settleStockJournal checks for exactly that before it touches stock.
    const qint64 receiptNo = shop.part<ReceiptNumbers>().take(
        note ? note(id) : std::vector<std::pair<store::Key, Value>>{});
    const QString date = Utils::timestamp(clock::now());
    // The mirror's own copy of the creation time, read apart from `date`.
    const store::DateTime cloudTime{clock::now().toMSecsSinceEpoch(), true, false};

    Record sale;
    sale.set("id", textValue(id));
    sale.set("receiptNo", receiptNo);
    sale.set("date", textValue(date));
    sale.set("timestamp", cloudTime);
    sale.set("items", items);
    sale.set("total", total);
    sale.set("paymentMethod", textValue(paymentMethod));
    sale.set("received", received);
    sale.set("change", change);
    sale.set("userId", textValue(userId));
    // The branch is nested under the till: a shop with no till code gets neither field, and an
    // empty branch code leaves only the till's.
    if (const QString till = linkedTillCode(shop); !till.isEmpty()) {
        sale.set(kTillField, textValue(till));
        if (const QString branch = linkedBranchCode(shop); !branch.isEmpty()) {
            sale.set(kBranchField, textValue(branch));
        }
    }
    if (!paymentRef.isEmpty()) {
        sale.set(kPaymentRefField, textValue(paymentRef));
    }

    // Only the mirror sees `timestamp`; the box keeps the record without it.
    Record stored = sale;
    stored.remove("timestamp");
    sales->write(ss(id), std::move(stored));

    // The remote write would send `sale` to the collection; with the mirror off it never runs.
    mirror([] { (void)_firestoreSales(); }, "Failed to sync sale to Firestore: ");
    return id;
}

std::vector<Record> SalesRepo::list(Shop& shop) {
    return recordsByDate(*shop.box(boxes::kSales), DateOrder::OldestFirst);
}

std::optional<Record> SalesRepo::get(Shop& shop, const QString& id) {
    return read(shop, ss(id));
}

std::optional<Record> SalesRepo::read(Shop& shop, const store::Key& key) {
    return asRecord(shop.box(boxes::kSales)->read(key));
}

std::optional<Record> SalesRepo::readAt(Shop& shop, std::uint64_t offset) {
    return asRecord(shop.box(boxes::kSales)->readAt(offset));
}

void SalesRepo::replace(Shop& shop, const QString& id, Record sale) {
    // The whole record is replaced, not merged, so `sale` must carry every field that is to
    // survive, including the receipt number.
    shop.box(boxes::kSales)->write(ss(id), std::move(sale));
    mirror([] { (void)_firestoreSales(); }, "Failed to sync sale update to Firestore: ");
}

CloudCollection SalesRepo::_firestoreSales() {
    return Cloud::col(boxes::kSales);
}

}  // namespace velastra
