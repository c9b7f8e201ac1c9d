#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "common/record_access.h"
#include "products/lots.h"

namespace velastra {

class Shop;

// The stock changes that a sale or a void makes, planned before it is stored and noted in
// the settings box ("stock_pending") in the same write that precedes it, so that the sale or
// void and its stock changes are one unit: whatever stops the program between them, the
// changes still missing are made exactly once at the next start (or before the next sale or
// void), and never when the sale or void itself was not stored.
//
// Each step is written in two writes, the product's new stock and then its movement under an
// id drawn in advance; the journal keeps the stock before and the change, so that which of
// them happened can be told from the boxes alone.
struct StockJournal {
    enum class Kind { Sale, Void };
    struct Step {
        QString productId;
        qint64 before = 0;  // the product's stock when planned
        qint64 change = 0;  // made as planned: never 0
        QString movementId;
        // The change lot by lot, signed as it, for a product that keeps lots of its own.
        std::vector<LotUnits> lots;
    };

    Kind kind = Kind::Sale;
    QString saleId;
    QString reason;  // of the movements: "Venda", "Devolução"
    QString userId;
    std::vector<Step> steps;

    Value toValue() const;
    // Nothing for a value that is not a journal.
    static std::optional<StockJournal> fromValue(const Value& value);
};

// Units of one product that a sale takes (negative) or a void gives back (positive), and,
// for a void, the lots they go back to (signed the same way; none: first expired first out,
// or into the unnamed lot).
struct ProductUnits {
    QString productId;
    qint64 units = 0;
    std::vector<LotUnits> lots;

    bool operator==(const ProductUnits&) const = default;
};

// The steps that take (or, for a void, give back) the units of each product, in the order
// given, from the stock as stored now. The floor at 0 may make a change smaller than the
// units; a product that is gone or whose stock would not change gets no step.
// `gone` receives the products no longer in the catalogue, when given.
StockJournal planStockChanges(Shop& shop, StockJournal::Kind kind, const QString& saleId,
                              const QString& reason, const QString& userId,
                              const std::vector<ProductUnits>& unitsByProduct,
                              QStringList* gone = nullptr);

// Makes the steps of the journal that are not made yet, in order. A store failure or a
// refusal passes to the caller; what was made stays made.
void applyStockJournal(Shop& shop, const StockJournal& journal);

// Completes the changes of the last sale or void whose journal is in the settings box, when
// that sale was stored (or voided) and some of them are missing. Returns a line for the
// console per step that could not be completed (its product gone, or changed since in a way
// that leaves it unknown whether the step was made). Throws on a store failure.
QStringList settleStockJournal(Shop& shop);
// The same, with those lines written to standard error: what start-up, a sale and a void do.
void settleStockJournalToConsole(Shop& shop);

}  // namespace velastra
