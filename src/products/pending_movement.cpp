/*
 * Keeps a single note of a stock movement in the settings box, so that its log entry can still be
 * written if it is missing. Settling compares the note with the log and with the product's current
 * stock, and logs the movement only when the stock shows that it took place.
 */
#include "pending_movement.h"

#include "common/shop.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "store/settings_keys.h"

namespace velastra {

Value PendingMovement::toValue() const {
    Record noted{{"productId", textValue(productId)},  {"productName", textValue(productName)},
                 {"stockAfter", Value(stockAfter)},    {"change", Value(change)},
                 {"reason", textValue(reason)},        {"userId", textValue(userId)},
                 {"movementId", textValue(movementId)}};
    if (!extra.empty()) {
        noted.set("extra", Value(extra));
    }
    return noted;
}

std::optional<PendingMovement> PendingMovement::fromValue(const Value& value) {
    if (!value.isMap()) {
        return std::nullopt;
    }
    const Record& record = value.map();
    PendingMovement pending{fieldText(record, "productId"),   fieldText(record, "productName"),
                            fieldWhole(record, "stockAfter"), fieldWhole(record, "change"),
                            fieldText(record, "reason"),      fieldText(record, "userId"),
                            fieldText(record, "movementId"),  Record()};
    if (const Value* extra = record.get("extra"); extra != nullptr && extra->isMap()) {
        pending.extra = extra->map();
    }
    // Without both ids the movement could not be looked up, and a change of zero moves nothing, so
    // such a note counts as unreadable.
    if (pending.productId.isEmpty() || pending.movementId.isEmpty() || pending.change == 0) {
        return std::nullopt;
    }
    return pending;
}

void notePendingMovement(Shop& shop, const PendingMovement& pending) {
    // There is one slot, so the earlier note is settled before being overwritten; it need not be
    // removed, as the write replaces it.
    settlePendingMovement(shop, false);
    shop.box(settings::kBox)->write(settings::kMovementPending, pending.toValue());
}

void settlePendingMovement(Shop& shop, bool forget) {
    const auto settingsBox = shop.box(settings::kBox);
    const std::optional<Value> noted = settingsBox->read(settings::kMovementPending);
    if (!noted) {
        return;
    }
    if (const std::optional<PendingMovement> pending = PendingMovement::fromValue(*noted);
        pending && !StockLogRepo::contains(shop, pending->movementId)) {
        const std::optional<Record> product = ProductsRepo::get(shop, pending->productId);
        // With a change of -3 and stockAfter 7, a stock of 7 is logged, while a stock still at 10
        // is not.
        if (product && fieldWhole(*product, "stock", 0) == pending->stockAfter) {
            StockLogRepo::log(shop, pending->productId, pending->productName, pending->change,
                              pending->reason, pending->userId, pending->movementId,
                              pending->extra);
        }
    }
    // Comes after logging, so a log write that throws leaves the note for another try. Unreadable
    // notes are removed as well.
    if (forget) {
        settingsBox->remove(settings::kMovementPending);
    }
}

}  // namespace velastra
