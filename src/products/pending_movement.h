#pragma once

#include <QString>

#include <optional>

#include "common/record_access.h"

namespace velastra {

class Shop;

// A change of a product's stock outside a sale (its initial stock, an entry, a write-off) is
// two writes: the product, then its movement. It is noted before them in the settings box
// ("movement_pending"), so that a stop between the two is completed at the next start: the
// movement is logged when the product shows the change and the movement is missing. The
// product's write is what makes the change: a change noted and never written is dropped.
struct PendingMovement {
    QString productId;
    QString productName;
    qint64 stockAfter = 0;  // the product's stock once changed
    qint64 change = 0;      // never 0
    QString reason;
    QString userId;
    QString movementId;  // drawn in advance
    Record extra;        // the movement's fields after its own (lots, supplier, ...)

    Value toValue() const;
    // Nothing for a value that is not a note of a change.
    static std::optional<PendingMovement> fromValue(const Value& value);
};

// Settles the change noted before, then notes this one. A store failure passes to the caller.
void notePendingMovement(Shop& shop, const PendingMovement& pending);

// Logs the movement of the noted change when its product was written and the movement was
// not; with `forget`, then takes the note out, so that a later stock that happens to equal the
// noted one is not mistaken for it. A store failure passes to the caller.
void settlePendingMovement(Shop& shop, bool forget);

}  // namespace velastra
