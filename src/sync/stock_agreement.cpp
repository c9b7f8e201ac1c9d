/*
 * Makes the logged movements of the products add up to their stored stock, by logging one movement
 * for the quantity that is missing or in excess. Stock changes left unfinished are completed
 * first, then the whole stock log is summed by product, and last each product is compared with its
 * sum. The stock field itself is not written here.
 */
#include "stock_agreement.h"

#include <iostream>
#include <map>
#include <string>

#include "common/box_names.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "inbox.h"
#include "products/stock_log_repo.h"
#include "till/stock_journal.h"

namespace velastra::sync {

std::size_t agreeStockWithMovements(Shop& shop, const QString& userId) {
    // A sale, a void or a pull whose movements are not all written yet is no disagreement.
    settleStockJournalToConsole(shop);
    settlePullPending(shop);
    std::map<std::string, qint64> sums;
    shop.box(boxes::kStockLog)->forEachValue([&](const store::Key&, const Value& movement) {
        if (movement.isMap()) {
            sums[ss(fieldText(movement.map(), "productId"))] +=
                fieldWhole(movement.map(), "quantityChange", 0);
        }
        return true;
    });
    std::size_t adjusted = 0;
    shop.box(boxes::kProducts)->forEachValue([&](const store::Key& key, const Value& product) {
        if (!key.isText() || !product.isMap()) {
            return true;
        }
        const auto sum = sums.find(key.text());
        // Stored stock less the summed movements: with stock 12 and movements +10 and -3 the
        // difference is 5, and a movement of +5 brings the sum to 12. A product without movements
        // has sum 0, so its whole stock is logged.
        const qint64 difference =
            fieldWhole(product.map(), "stock", 0) - (sum == sums.end() ? 0 : sum->second);
        if (difference != 0) {
            StockLogRepo::log(shop, qs(key.text()), fieldText(product.map(), "name"), difference,
                              QString::fromUtf8(kLinkAdjustmentReason), userId);
            ++adjusted;
        }
        return true;
    });
    if (adjusted > 0) {
        std::cerr << "Linking: " << adjusted << " product(s) whose stock was not the sum of its "
                  << "movements got one movement \"" << kLinkAdjustmentReason
                  << "\" each, so that every till shows the same stock.\n";
    }
    return adjusted;
}

}  // namespace velastra::sync
