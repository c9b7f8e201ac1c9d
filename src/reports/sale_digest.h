#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>

#include "common/packed_dates.h"
#include "common/record_digest.h"
#include "common/shop.h"
#include "reports/payment_codes.h"
#include "reports/sale_moment.h"
#include "store/entry_codec.h"

namespace velastra {

// What the figures read of one sale.
struct SaleFacts {
    // A receipt number that is not a whole number (written by hand or by an older program):
    // a search by number reads such a sale whole.
    static constexpr std::int64_t kOtherReceiptNo = std::numeric_limits<std::int64_t>::min();

    WallMicros wallMoment = 0;  // when hasMoment
    double total = 0.0;
    std::uint32_t payment = 0;  // in the payment codes
    // The receipt number, or kOtherReceiptNo, and the till's code among the till codes (the
    // empty text for a sale of an unlinked till): a search by number reads no sale whole.
    std::int64_t receiptNo = kOtherReceiptNo;
    std::uint32_t till = 0;
    bool hasMoment = false;
    bool voided = false;
    // A `total` that is present but not a number; the figures refuse such a sale.
    bool totalNotANumber = false;

    std::optional<WallMicros> moment() const {
        return hasMoment ? std::optional<WallMicros>(wallMoment) : std::nullopt;
    }
};

// A stored `receiptNo` as SaleFacts keeps it.
std::int64_t receiptNumber(const Value& value);

// The facts of each stored sale and its `date` text, for the digest of the sales box.
class SaleGatherer {
public:
    struct Fact {
        SaleFacts sale;
        PackedDates::Key date;
    };

    Fact gather(const store::StoredRecord& sale);

    const PaymentCodes& payments() const { return _payments; }
    const PaymentCodes& tills() const { return _tills; }
    const PackedDates& dates() const { return _dates; }

private:
    PaymentCodes _payments;
    PaymentCodes _tills;
    PackedDates _dates;
    std::deque<std::string> _made;
};

// The facts of every sale, noted once on another thread (gatherSaleFactsInBackground) and
// kept up to date with the sales written since: years of sales are not read again for the
// figures.
RecordDigest<SaleGatherer>& saleDigest(Shop& shop);
void gatherSaleFactsInBackground(Shop& shop);

}  // namespace velastra
