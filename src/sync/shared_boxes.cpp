/*
 * Holds the rules for sharing records: one constant table pairs each shared box with its way of
 * sharing, and the lookups by box name scan it. For the appended boxes, recordIdentity derives an
 * identity from a record's bytes, while recordStage tells a voided sale from one that is not.
 */
#include "shared_boxes.h"

#include "common/box_names.h"
#include "common/voided_sale.h"
#include "store/settings_keys.h"

namespace velastra::sync {

const std::array<SharedBox, 7>& sharedBoxes() {
    static const std::array<SharedBox, 7> boxes = {{
        {boxes::kKv, Sharing::LatestChange},
        {boxes::kUsers, Sharing::LatestChange},
        {boxes::kProducts, Sharing::LatestChange},
        {boxes::kStockLog, Sharing::Appended},
        {boxes::kSales, Sharing::Appended},
        {boxes::kExpenses, Sharing::Appended},
        {boxes::kCashSessions, Sharing::Appended},
    }};
    return boxes;
}

bool isSharedBox(std::string_view name) {
    for (const SharedBox& shared : sharedBoxes()) {
        if (name == shared.name) {
            return true;
        }
    }
    return false;
}

// An unlisted name also gets LatestChange, so only isSharedBox can tell whether a box is shared at
// all.
Sharing sharingOf(std::string_view name) {
    for (const SharedBox& shared : sharedBoxes()) {
        if (name == shared.name) {
            return shared.sharing;
        }
    }
    return Sharing::LatestChange;
}

bool isSharedSetting(std::string_view key) {
    return key == settings::kShopName || key == settings::kShopAddress ||
           key == settings::kShopPhone || key == settings::kShopNuit ||
           key == settings::kReceiptFooter || key == settings::kLowStockThreshold ||
           key == settings::kExpiryWarnDays;
}

std::optional<std::string> recordIdentity(std::string_view box, store::ByteView value) {
    const auto asText = [](store::ByteView bytes) {
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    if (box == boxes::kSales) {
        store::StoredRecord record;
        if (!record.read(value)) {
            // A sale that cannot be read is identified by its whole bytes, so only an exact copy
            // matches it.
            return asText(value);
        }
        std::string identity;
        for (const char* field : {"till", "receiptNo", "date"}) {
            if (const std::optional<store::Value> part = record.value(field)) {
                identity += asText(store::encodeValue(*part));
            }
            // Added even when the field is missing, so the parts keep their places: without
            // receiptNo the identity is till, 0x1f, 0x1f, date, 0x1f.
            identity.push_back('\x1f');
        }
        return identity;
    }
    if (box == boxes::kStockLog || box == boxes::kExpenses || box == boxes::kCashSessions) {
        return asText(value);
    }
    // Records of the LatestChange boxes, and of unlisted ones, get no identity from their content.
    return std::nullopt;
}

int recordStage(std::string_view box, store::ByteView value) {
    if (box != boxes::kSales) {
        return 0;
    }
    store::StoredRecord record;
    if (!record.read(value)) {
        return 0;
    }
    const std::optional<store::Value> voidedAt = record.value(voidfield::kVoidedAt);
    // A field stored as null counts like an absent one, giving stage 0.
    return voidedAt && !voidedAt->isNull() ? 1 : 0;
}

}  // namespace velastra::sync
