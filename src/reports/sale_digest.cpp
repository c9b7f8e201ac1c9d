/*
 * Reduces each stored sale to the few facts the reports need, so that figures over many sales need
 * not read them whole. `gather` takes one sale at a time and enters its payment method, till and
 * date in tables shared by all the sales; the fact keeps only the index or key. The digest belongs
 * to the shop, so every caller for that shop gets the same one.
 */
#include "sale_digest.h"

#include "common/box_names.h"
#include "common/dated_records.h"
#include "common/voided_sale.h"

namespace velastra {

std::int64_t receiptNumber(const Value& value) {
    if (value.isWhole()) {
        return value.toWhole();
    }
    return SaleFacts::kOtherReceiptNo;
}

SaleGatherer::Fact SaleGatherer::gather(const store::StoredRecord& sale) {
    Fact fact{};
    if (const std::optional<WallMicros> moment = saleWallMoment(sale)) {
        fact.sale.wallMoment = *moment;
        fact.sale.hasMoment = true;
    }
    if (sale.has(voidfield::kVoidedAt)) {
        const std::optional<Value> at = sale.value(voidfield::kVoidedAt);
        // The field alone does not make a sale voided: a stored null leaves it valid.
        fact.sale.voided = at && !at->isNull();
    }
    if (const std::optional<Value> total = sale.value("total"); total && !total->isNull()) {
        if (total->isNumber()) {
            fact.sale.total = total->toDouble();
        } else {
            // Marked rather than thrown, so that gathering goes on; `ReportFigures::loadSales`
            // refuses the sale later.
            fact.sale.totalNotANumber = true;
        }
    }
    std::size_t payment = 0;
    if (const auto code = sale.text("paymentMethod")) {
        payment = _payments.indexOf(*code);
    } else {
        const std::optional<Value> other = sale.value("paymentMethod");
        // A missing or null method is entered as the empty text, another type by its text form.
        payment = _payments.indexOf(!other || other->isNull() ? QString() : qs(other->toText()));
    }
    fact.sale.payment = static_cast<std::uint32_t>(payment);
    if (const std::optional<Value> number = sale.value("receiptNo")) {
        fact.sale.receiptNo = receiptNumber(*number);
    }
    fact.sale.till = static_cast<std::uint32_t>(_tills.indexOf(sale.text("till").value_or("")));
    fact.date = _dates.keyOf(storedDateText(sale, _made));
    // Emptied only after the date's key has been taken.
    _made.clear();
    return fact;
}

namespace {

// The sales' facts of one shop, kept by the shop.
struct SaleDigest {
    explicit SaleDigest(Shop& shop) : digest(shop.store(), boxes::kSales) {}
    RecordDigest<SaleGatherer> digest;
};

}  // namespace

RecordDigest<SaleGatherer>& saleDigest(Shop& shop) {
    return shop.part<SaleDigest>().digest;
}

void gatherSaleFactsInBackground(Shop& shop) {
    saleDigest(shop).gatherInBackground();
}

}  // namespace velastra
