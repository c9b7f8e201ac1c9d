#include "receipt_numbers.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/box_names.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "store/settings_keys.h"
#include "till/sales_repo.h"

namespace velastra {
namespace {

constexpr const char* kWatcher = "receipt-numbers";

constexpr qint64 kLastReceiptNo = ReceiptNumbers::kLast;

bool sameBox(const std::weak_ptr<store::RecordBox>& a, const std::shared_ptr<store::RecordBox>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// The highest receiptNo of a sales box and where its file ended when it was last looked at:
// met at its opening by the watcher, on the thread that reads the file, then brought up to
// date from the records written since (by anyone). `box` says which opened box the figure
// belongs to; a box opened without the watcher is walked once.
struct ReceiptNumbers::Seen {
    std::mutex lock;
    bool opening = false;  // an opening was watched; `atOpening` and `openingEnd` are its own
    // Written by the thread that reads the file, entry after entry, without the lock, which
    // would cost as much as the reading itself; read once the opening has ended.
    std::atomic<qint64> atOpening = 0;
    std::atomic<std::uint64_t> openingEnd = 0;
    std::weak_ptr<store::RecordBox> box;
    qint64 highest = 0;
    std::uint64_t end = 0;
};

namespace {

void noteNumber(const std::optional<Value>& number, qint64& highest) {
    if (number && number->isNumber()) {
        highest = std::max<qint64>(highest, number->toWhole());
    }
}

}  // namespace

ReceiptNumbers::ReceiptNumbers(Shop& shop) : _shop(shop), _seen(std::make_shared<Seen>()) {
    const auto started = [seen = _seen] {
        const std::lock_guard guard(seen->lock);
        seen->opening = true;
        seen->atOpening = 0;
        seen->openingEnd = 0;
    };
    const auto entry = [seen = _seen](store::ByteView value, std::uint64_t, std::uint64_t end) {
        // Only the fields up to receiptNo are walked: this runs while start-up waits.
        qint64 highest = seen->atOpening.load(std::memory_order_relaxed);
        noteNumber(store::storedField(value, "receiptNo"), highest);
        seen->atOpening.store(highest, std::memory_order_relaxed);
        seen->openingEnd.store(end, std::memory_order_relaxed);
    };
    _shop.store().observeOpening(boxes::kSales, kWatcher, {started, entry});
}

ReceiptNumbers::~ReceiptNumbers() {
    _shop.store().observeOpening(boxes::kSales, kWatcher, {});
}

qint64 ReceiptNumbers::highestInSalesBox() {
    const auto sales = _shop.box(boxes::kSales);
    const std::lock_guard guard(_seen->lock);
    const auto walkAll = [&] {
        sales->forEachStoredRecord([this](const store::KeyView&, const store::StoredRecord& sale) {
            noteNumber(sale.value("receiptNo"), _seen->highest);
            return true;
        });
    };
    if (!sameBox(_seen->box, sales)) {
        // A box opened again (a new start, a restore) or for the first time: what its opening
        // met, or a walk. A restore keeps the numbers it replaces through keepAbove.
        _seen->box = sales;
        _seen->highest = 0;
        if (_seen->opening) {
            _seen->highest = _seen->atOpening.load();
            _seen->end = _seen->openingEnd.load();
        } else {
            walkAll();
            _seen->end = sales->fileSize();
        }
        _seen->opening = false;
    }
    if (sales->fileSize() != _seen->end) {
        const bool known = sales->forEachStoredRecordSince(
            _seen->end, [this](std::uint64_t, const store::StoredRecord& sale) {
                noteNumber(sale.value("receiptNo"), _seen->highest);
            });
        if (!known) {
            walkAll();  // the file was rewritten by a compaction
        }
        _seen->end = sales->fileSize();
    }
    return _seen->highest;
}

qint64 ReceiptNumbers::highestOfTill(const std::string& till) {
    const auto sales = _shop.box(boxes::kSales);
    const auto note = [&](const store::StoredRecord& sale) {
        if (sale.text(kTillField) == std::optional<std::string_view>(till)) {
            noteNumber(sale.value("receiptNo"), _own.highest);
        }
    };
    const auto walkAll = [&] {
        _own.highest = 0;
        sales->forEachStoredRecord([&](const store::KeyView&, const store::StoredRecord& sale) {
            note(sale);
            return true;
        });
    };
    if (_own.till != till || !sameBox(_own.box, sales)) {
        _own.till = till;
        _own.box = sales;
        walkAll();
        _own.end = sales->fileSize();
    }
    if (sales->fileSize() != _own.end) {
        if (!sales->forEachStoredRecordSince(
                _own.end, [&](std::uint64_t, const store::StoredRecord& sale) { note(sale); })) {
            walkAll();
        }
        _own.end = sales->fileSize();
    }
    return _own.highest;
}

qint64 ReceiptNumbers::highest() {
    const std::optional<Value> counter = _shop.box(settings::kBox)->read(settings::kSaleSeq);
    const qint64 counted =
        counter && counter->isWhole() ? std::max<qint64>(counter->whole(), 0) : 0;
    // A linked till numbers its own receipts: the sales of other tills, which carry their
    // codes, do not move its numbers.
    const QString till = linkedTillCode(_shop);
    if (!till.isEmpty()) {
        return std::max(counted, highestOfTill(till.toStdString()));
    }
    return std::max(counted, highestInSalesBox());
}

qint64 ReceiptNumbers::take(std::vector<std::pair<store::Key, Value>> alongside) {
    const qint64 last = highest();
    if (last >= kLastReceiptNo) {
        throw RepoError(QStringLiteral(
            "Não há mais números de recibo disponíveis. A venda não foi registada."));
    }
    const qint64 next = last + 1;
    alongside.insert(alongside.begin(), {store::Key(settings::kSaleSeq), Value(next)});
    _shop.box(settings::kBox)->writeAll(std::move(alongside));
    return next;
}

void ReceiptNumbers::keepAbove(qint64 floor) {
    if (floor > highest()) {
        _shop.box(settings::kBox)->write(settings::kSaleSeq, floor);
    }
}

}  // namespace velastra
