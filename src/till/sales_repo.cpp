#include "sales_repo.h"

#include <algorithm>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/dated_records.h"
#include "common/record_ids.h"
#include "common/utils.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

namespace velastra {

using store::BoxStore;

QString SalesRepo::createSale(const store::ValueList& items, const QString& paymentMethod,
                              const QString& userId, double total, double received, double change) {
    const QString id = ids::withPlainSuffix("s_", boxes::kSales);
    const qint64 receiptNo = _nextReceiptNo();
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

    // Only the mirror sees `timestamp`; the box keeps the record without it.
    Record stored = sale;
    stored.remove("timestamp");
    BoxStore::find(boxes::kSales)->write(ss(id), std::move(stored));

    // The remote write would send `sale` to the collection; with the mirror off it never runs.
    mirror([] { (void)_firestoreSales(); }, "Failed to sync sale to Firestore: ");
    return id;
}

std::vector<Record> SalesRepo::list() {
    return recordsByDate(boxes::kSales, DateOrder::OldestFirst);
}

void SalesRepo::forEachStored(
    const std::function<void(const store::Key&, const store::StoredRecord&)>& visit) {
    BoxStore::find(boxes::kSales)
        ->forEachStoredRecord([&visit](const store::Key& key, const store::StoredRecord& sale) {
            visit(key, sale);
            return true;
        });
}

std::optional<Record> SalesRepo::get(const QString& id) {
    return read(ss(id));
}

std::optional<Record> SalesRepo::read(const store::Key& key) {
    return asRecord(BoxStore::find(boxes::kSales)->read(key));
}

qint64 SalesRepo::_nextReceiptNo() {
    const auto kv = BoxStore::find(settings::kBox);
    const std::optional<Value> last = kv->read(settings::kSaleSeq);
    const qint64 next = (last ? last->toWhole() : 0) + 1;
    kv->write(settings::kSaleSeq, next);
    return next;
}

CloudCollection SalesRepo::_firestoreSales() {
    return Cloud::col(boxes::kSales);
}

}  // namespace velastra
