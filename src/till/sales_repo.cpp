#include "sales_repo.h"

#include <algorithm>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/dated_records.h"
#include "common/record_ids.h"
#include "common/repo_error.h"
#include "common/utils.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

namespace velastra {

using store::BoxStore;

namespace {

// Whole numbers are stored as doubles, which hold every whole number up to 2^53 exactly: a
// receipt number past it could not be told from its neighbour once stored.
constexpr qint64 kLastReceiptNo = qint64(1) << 53;

// The highest receiptNo among the stored sales, found once per opened sales box and then
// kept up to date by the sales this program stores. A change in the number of sales that
// did not come from here (another writer of the box) makes it look again.
struct HighestStoredReceipt {
    std::weak_ptr<store::RecordBox> box;
    std::size_t count = 0;
    qint64 receiptNo = 0;
};

HighestStoredReceipt& highestStoredReceipt() {
    static HighestStoredReceipt highest;
    return highest;
}

bool sameBox(const std::weak_ptr<store::RecordBox>& a, const std::shared_ptr<store::RecordBox>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// The highest receiptNo met while the sales box was read at its last opening, and where
// its file then ended: the search over every sale done while its bytes passed by anyway.
// Removed sales count too, so a number is never given twice.
struct ReceiptsAtOpening {
    qint64 highest = 0;
    std::uint64_t end = 0;
};

ReceiptsAtOpening& receiptsAtOpening() {
    static ReceiptsAtOpening seen;
    return seen;
}

qint64 highestStoredReceiptNo() {
    const auto sales = BoxStore::find(boxes::kSales);
    HighestStoredReceipt& highest = highestStoredReceipt();
    if (sameBox(highest.box, sales) && highest.count == sales->count()) {
        return highest.receiptNo;
    }
    // Nothing written to the box since it opened: what its opening met still holds.
    if (!sameBox(highest.box, sales) && receiptsAtOpening().end == sales->fileSize()) {
        highest = {sales, sales->count(), receiptsAtOpening().highest};
        return highest.receiptNo;
    }
    qint64 found = 0;
    sales->forEachStoredRecord([&found](const store::KeyView&, const store::StoredRecord& sale) {
        if (const std::optional<Value> number = sale.value("receiptNo")) {
            if (number->isNumber()) {
                found = std::max<qint64>(found, number->toWhole());
            }
        }
        return true;
    });
    highest = {sales, sales->count(), found};
    return found;
}

// A sale stored by this program: the highest number follows it without a new search.
void noteStoredReceipt(qint64 receiptNo) {
    const auto sales = BoxStore::find(boxes::kSales);
    HighestStoredReceipt& highest = highestStoredReceipt();
    if (sameBox(highest.box, sales) && highest.count + 1 == sales->count()) {
        highest.count = sales->count();
        highest.receiptNo = std::max(highest.receiptNo, receiptNo);
    }
}

}  // namespace

void SalesRepo::followReceiptsAtOpening() {
    const auto started = [] { receiptsAtOpening() = {}; };
    const auto entry = [](store::ByteView value, std::uint64_t, std::uint64_t entryEnd) {
        ReceiptsAtOpening& seen = receiptsAtOpening();
        seen.end = entryEnd;
        // Only the fields up to receiptNo are walked: this runs while start-up waits.
        if (const std::optional<Value> number = store::storedField(value, "receiptNo");
            number && number->isNumber()) {
            seen.highest = std::max<qint64>(seen.highest, number->toWhole());
        }
    };
    BoxStore::observeOpening(boxes::kSales, "receipts", {started, entry});
}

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
    noteStoredReceipt(receiptNo);

    // The remote write would send `sale` to the collection; with the mirror off it never runs.
    mirror([] { (void)_firestoreSales(); }, "Failed to sync sale to Firestore: ");
    return id;
}

std::vector<Record> SalesRepo::list() {
    return recordsByDate(boxes::kSales, DateOrder::OldestFirst);
}

std::optional<Record> SalesRepo::get(const QString& id) {
    return read(ss(id));
}

std::optional<Record> SalesRepo::read(const store::Key& key) {
    return asRecord(BoxStore::find(boxes::kSales)->read(key));
}

std::optional<Record> SalesRepo::readAt(std::uint64_t offset) {
    return asRecord(BoxStore::find(boxes::kSales)->readAt(offset));
}

void SalesRepo::replace(const QString& id, Record sale) {
    BoxStore::find(boxes::kSales)->write(ss(id), std::move(sale));
    mirror([] { (void)_firestoreSales(); }, "Failed to sync sale update to Firestore: ");
}

qint64 SalesRepo::_nextReceiptNo() {
    const auto kv = BoxStore::find(settings::kBox);
    // The counter alone is not trusted: a settings box set aside after damage, or a counter
    // that is not a whole number, would start the numbers again and repeat receipts.
    const std::optional<Value> counter = kv->read(settings::kSaleSeq);
    qint64 last = counter && counter->isWhole() ? std::max<qint64>(counter->whole(), 0) : 0;
    last = std::max(last, highestStoredReceiptNo());
    if (last >= kLastReceiptNo) {
        throw RepoError(QStringLiteral(
            "Não há mais números de recibo disponíveis. A venda não foi registada."));
    }
    const qint64 next = last + 1;
    kv->write(settings::kSaleSeq, next);
    return next;
}

CloudCollection SalesRepo::_firestoreSales() {
    return Cloud::col(boxes::kSales);
}

}  // namespace velastra
