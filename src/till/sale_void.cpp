/*
 * Voids a stored sale by giving its units back to stock through a journal, and plans the reverse
 * movement for a void that has to be undone. Both start from soldUnits, which sums a sale's items
 * per product. voidSale stores and applies its journal itself, while planLostVoidUndo changes
 * nothing and leaves the returned journal to its caller.
 */
#include "sale_void.h"

#include <algorithm>
#include <iostream>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/repo_error.h"
#include "common/shop.h"
#include "common/utils.h"
#include "products/products_repo.h"
#include "store/settings_keys.h"
#include "till/sale_lines.h"
#include "till/sales_repo.h"
#include "till/stock_journal.h"

namespace velastra {
namespace {

qint64 namedUnits(const std::vector<LotUnits>& lots) {
    qint64 units = 0;
    for (const LotUnits& lot : lots) {
        units += lot.units;
    }
    return units;
}

}  // namespace

std::vector<ProductUnits> soldUnits(Shop& shop, const Record& sale) {
    std::vector<ProductUnits> units;
    const Value* items = sale.get("items");
    if (items == nullptr || !items->isList()) {
        return units;
    }
    const auto products = shop.box(boxes::kProducts);
    for (const Value& element : items->list()) {
        if (!element.isMap()) {
            continue;
        }
        const Record& item = element.map();
        const QString productId = fieldText(item, "productId");
        // A product no longer in the box has no stock to give back to, so its items are left out.
        const std::optional<Record> product = asRecord(products->read(ss(productId)));
        if (!product) {
            continue;
        }
        // A box item stored without units counts 0 when the product has no unitsPerBox; voidSale
        // then drops a product whose sum is 0.
        const qint64 count =
            itemUnits(item, fieldText(*product, "name"), fieldWhole(*product, "unitsPerBox", 0));
        auto known = std::find_if(units.begin(), units.end(), [&](const ProductUnits& entry) {
            return entry.productId == productId;
        });
        if (known == units.end()) {
            units.push_back({productId, 0, {}});
            // push_back may move the elements, so the iterator is taken afresh.
            known = std::prev(units.end());
        }
        known->units += count;
        const std::vector<LotUnits> lots = itemLots(item);
        known->lots.insert(known->lots.end(), lots.begin(), lots.end());
    }
    return units;
}

void voidSale(Shop& shop, const QString& saleId, const QString& reason, const QString& userId) {
    std::optional<Record> sale = SalesRepo::get(shop, saleId);
    if (!sale) {
        throw RepoError(QStringLiteral("Venda não encontrada."));
    }
    if (isVoided(*sale)) {
        throw RepoError(QStringLiteral("Esta venda já foi anulada."));
    }
    const QString why = reason.trimmed();
    if (why.isEmpty()) {
        throw RepoError(QStringLiteral("Indique o motivo da anulação."));
    }
    // The pending journal has a single settings key, which the write below replaces; an unfinished
    // one must be settled before that.
    settleStockJournalToConsole(shop);
    std::vector<ProductUnits> units = soldUnits(shop, *sale);
    std::erase_if(units, [](const ProductUnits& entry) { return entry.units <= 0; });
    // Lots named for only some of a product's units (a sale from before its lots) are not
    // enough to give all back by them.
    for (ProductUnits& entry : units) {
        // With 10 units sold and lots naming 6, the list is emptied and the 10 are planned without
        // named lots.
        if (namedUnits(entry.lots) != entry.units) {
            entry.lots.clear();
        }
    }
    // Noted before the sale is marked voided, so that the units given back and the mark are
    // one unit whatever stops the program between them.
    const StockJournal journal = planStockChanges(shop, StockJournal::Kind::Void, saleId,
                                                  QString::fromUtf8(kReturnReason), userId, units);
    shop.box(settings::kBox)->write(settings::kStockPending, journal.toValue());
    sale->set(voidfield::kVoidedAt, textValue(Utils::timestamp(clock::now())));
    sale->set(voidfield::kVoidedBy, textValue(userId));
    sale->set(voidfield::kVoidReason, textValue(why));
    // The mark is stored before the stock moves: if applying throws, the sale is already voided, a
    // second call is refused, and the stored journal still says what to give back.
    SalesRepo::replace(shop, saleId, std::move(*sale));
    applyStockJournal(shop, journal);
}

// Two voided copies that differ in time, user or reason come from separate voids; identical ones
// are the same void. The test is symmetric, so it does not say which copy gives way.
bool isLostVoid(const Record& held, const Record& other) {
    if (!isVoided(held) || !isVoided(other)) {
        return false;
    }
    for (const char* field : {voidfield::kVoidedAt, voidfield::kVoidedBy, voidfield::kVoidReason}) {
        if (fieldText(held, field) != fieldText(other, field)) {
            return true;
        }
    }
    return false;
}

// Takes back off the stock what a void of this sale returned, so units and lots are negative here:
// 12 units given back become a step of -12. Products that are gone or have no units to return get
// no step.
StockJournal planLostVoidUndo(Shop& shop, const Record& sale, const QString& tillCode) {
    const QString saleId = fieldText(sale, "id");
    StockJournal journal{StockJournal::Kind::Void,
                         saleId,
                         QString::fromUtf8(kRepeatedVoidReason),
                         fieldText(sale, voidfield::kVoidedBy),
                         {}};
    for (const auto& [productId, units, lots] : soldUnits(shop, sale)) {
        const std::optional<Record> product = ProductsRepo::get(shop, productId);
        if (!product || units <= 0) {
            continue;
        }
        // Out of the lots the void gave them back to.
        std::vector<LotUnits> taken;
        // Named lots are used only when they add up to exactly the units, the same test voidSale
        // makes before giving back by lot; otherwise the parts are worked out from the product's
        // present lots.
        if (keepsLots(*product) && !lots.empty() && namedUnits(lots) == units) {
            for (LotUnits lot : lots) {
                lot.units = -lot.units;
                taken.push_back(std::move(lot));
            }
        } else if (keepsLots(*product)) {
            taken = lotPartsOf(lotsOf(*product), -units, clock::now().date(), std::nullopt);
        }
        // The log id is built from sale, till code and product alone, so planning the same undo
        // again gives the same id, while another till's undo gets its own.
        journal.steps.push_back({productId, fieldWhole(*product, "stock", 0), -units,
                                 "log_" + saleId + "_" + tillCode + "_" + productId,
                                 std::move(taken)});
    }
    return journal;
}

}  // namespace velastra
