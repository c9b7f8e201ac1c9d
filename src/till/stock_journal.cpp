/*
 * Plans the stock changes of a sale or a void, turns the plan into a value that can be stored, and
 * carries it out so that an interrupted run can be completed later. Planning reads the stock as it
 * is and changes nothing; applying writes each step's stock and movement. Settling reads the noted
 * plan back, checks that its sale or void was really stored, drops the steps that are made or can
 * no longer be judged, and applies the rest. The movement ids drawn while planning tie these
 * stages together, since a stored movement is the proof that its step is complete.
 */
#include "stock_journal.h"

#include <QSet>

#include <iostream>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/shop.h"
#include "common/voided_sale.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "store/settings_keys.h"
#include "till/sales_repo.h"

namespace velastra {
namespace {

// These words are part of the stored form, written by toValue and matched by fromValue: after
// changing one, a journal already noted would no longer be read. They also appear in the console
// lines.
const char* kindText(StockJournal::Kind kind) {
    return kind == StockJournal::Kind::Sale ? "sale" : "void";
}

// Whether the sale or void that the journal was noted for was stored.
bool journalledChangeStored(Shop& shop, const StockJournal& journal) {
    const std::optional<Record> sale = SalesRepo::get(shop, journal.saleId);
    if (!sale) {
        return false;
    }
    // A sale counts as stored once its record exists. A void finds that record whether or not it
    // went through, so only the voided mark tells.
    return journal.kind == StockJournal::Kind::Sale || isVoided(*sale);
}

}  // namespace

Value StockJournal::toValue() const {
    store::ValueList list;
    list.reserve(steps.size());
    for (const Step& step : steps) {
        Record stored{{"productId", textValue(step.productId)},
                      {"before", Value(step.before)},
                      {"change", Value(step.change)},
                      {"movementId", textValue(step.movementId)}};
        if (!step.lots.empty()) {
            stored.set(kLotsField, lotsValue(step.lots));
        }
        list.emplace_back(std::move(stored));
    }
    return Record{{"kind", Value(std::string(kindText(kind)))},
                  {"saleId", textValue(saleId)},
                  {"reason", textValue(reason)},
                  {"userId", textValue(userId)},
                  {"steps", Value(std::move(list))}};
}

std::optional<StockJournal> StockJournal::fromValue(const Value& value) {
    if (!value.isMap()) {
        return std::nullopt;
    }
    const Record& record = value.map();
    StockJournal journal;
    const QString kind = fieldText(record, "kind");
    if (kind == QLatin1String(kindText(Kind::Sale))) {
        journal.kind = Kind::Sale;
    } else if (kind == QLatin1String(kindText(Kind::Void))) {
        journal.kind = Kind::Void;
    } else {
        // An unknown kind makes the whole value no journal; falling back to the default, Sale,
        // would let a void be settled without checking its mark.
        return std::nullopt;
    }
    journal.saleId = fieldText(record, "saleId");
    journal.reason = fieldText(record, "reason");
    journal.userId = fieldText(record, "userId");
    const Value* steps = record.get("steps");
    if (steps == nullptr || !steps->isList()) {
        return std::nullopt;
    }
    for (const Value& element : steps->list()) {
        if (!element.isMap()) {
            // One step that is not a map rejects the whole journal, so settling never carries out
            // only the readable part of it.
            return std::nullopt;
        }
        const Record& step = element.map();
        // The values are matched to Step's members by position. The stock before and the change
        // have the same type, so swapping them would still compile.
        journal.steps.push_back({fieldText(step, "productId"), fieldWhole(step, "before"),
                                 fieldWhole(step, "change"), fieldText(step, "movementId"),
                                 lotPartsOf(step.get(kLotsField))});
    }
    return journal;
}

StockJournal planStockChanges(Shop& shop, StockJournal::Kind kind, const QString& saleId,
                              const QString& reason, const QString& userId,
                              const std::vector<ProductUnits>& unitsByProduct, QStringList* gone) {
    StockJournal journal{kind, saleId, reason, userId, {}};
    QSet<QString> drawn;
    const QDate today = clock::now().date();
    // Each entry is planned from the stored stock, not from the result of an earlier entry, so a
    // product should appear once. Two entries of -2 and -3 on a stock of 10 would plan 8 and 7,
    // never 5.
    for (const auto& [productId, units, lots] : unitsByProduct) {
        const std::optional<Record> product = ProductsRepo::get(shop, productId);
        if (!product) {
            if (gone != nullptr) {
                gone->append(productId);
            }
            continue;
        }
        const qint64 before = fieldWhole(*product, "stock", 0);
        // The change is measured after the floor at 0: with 3 in stock and -5 units, the stock
        // ends at 0 and the change is -3.
        const qint64 change = ProductsRepo::stockAfter(before, units) - before;
        // A step of 0 would also be impossible to settle, because the stock before and after it
        // are the same number.
        if (change == 0) {
            continue;
        }
        // Drawn apart from the ones already drawn, which are not stored yet.
        QString movementId = StockLogRepo::newId(shop);
        while (drawn.contains(movementId)) {
            movementId = StockLogRepo::newId(shop);
        }
        drawn.insert(movementId);
        std::vector<LotUnits> parts;
        if (keepsLots(*product)) {
            // Lots named (a void's) only when the floor left the whole change.
            parts = !lots.empty() && change == units
                        ? lots
                        : lotPartsOf(lotsOf(*product), change, today,
                                     ProductsRepo::parseDate(fieldText(*product, "expiry")));
        }
        journal.steps.push_back({productId, before, change, movementId, std::move(parts)});
    }
    return journal;
}

void applyStockJournal(Shop& shop, const StockJournal& journal) {
    for (const StockJournal::Step& step : journal.steps) {
        if (StockLogRepo::contains(shop, step.movementId)) {
            continue;  // made: the movement is written after the stock
        }
        const std::optional<Record> product = ProductsRepo::get(shop, step.productId);
        const qint64 stock = product ? fieldWhole(*product, "stock", 0) : step.before;
        // Tells which of the step's two writes is missing. With 10 before and a change of -3, a
        // stock of 7 without the movement means the stock was written and only the movement
        // remains; a stock of 10 means neither was.
        const bool stockWritten = product && stock == step.before + step.change;
        // The new stock is passed as the planned total, not worked out from the current stock. A
        // fresh journal must therefore be applied before anything else changes these products; for
        // an older one, settleStockJournal first removes the steps whose stock has moved on.
        ProductsRepo::applyStockStep(shop, step.productId, step.before + step.change, step.change,
                                     journal.reason, journal.userId, step.movementId, stockWritten,
                                     step.lots);
    }
}

QStringList settleStockJournal(Shop& shop) {
    QStringList unsettled;
    const std::optional<Value> noted = shop.box(settings::kBox)->read(settings::kStockPending);
    if (!noted) {
        return unsettled;
    }
    const std::optional<StockJournal> journal = StockJournal::fromValue(*noted);
    // A value that cannot be read, or a sale or void that was never stored, ends here without a
    // console line and without any stock change. The noted entry is left in the box; settling it
    // again does no harm, as made steps are recognised by their movements.
    if (!journal || !journalledChangeStored(shop, *journal)) {
        return unsettled;
    }
    // The copy keeps the kind, sale, reason and user for the movements; only the steps are chosen
    // again.
    StockJournal missing = *journal;
    missing.steps.clear();
    for (const StockJournal::Step& step : journal->steps) {
        if (StockLogRepo::contains(shop, step.movementId)) {
            continue;
        }
        const std::optional<Record> product = ProductsRepo::get(shop, step.productId);
        const qint64 stock = product ? fieldWhole(*product, "stock", 0) : 0;
        // With 10 before and a change of -3, a stock of 10 or 7 fits the plan and can be
        // completed. A stock of 8 fits neither, so writing the planned 7 would wipe out some other
        // change.
        if (!product || (stock != step.before && stock != step.before + step.change)) {
            unsettled << QStringLiteral(
                             "The stock change of %1 %2 for product %3 could not be "
                             "completed: the product is gone or changed since.")
                             .arg(QLatin1String(kindText(journal->kind)), journal->saleId,
                                  step.productId);
            // Only this step is given up; the steps of the other products are still completed.
            continue;
        }
        missing.steps.push_back(step);
    }
    applyStockJournal(shop, missing);
    return unsettled;
}

void settleStockJournalToConsole(Shop& shop) {
    // Only steps that could not be completed become lines; a store failure is thrown on to the
    // caller.
    for (const QString& line : settleStockJournal(shop)) {
        std::cerr << ss(line) << '\n';
    }
}

}  // namespace velastra
