#pragma once

#include <QString>

#include <string>
#include <vector>

#include "store_state.h"

namespace velastra::crash {

// A sale that the loop reported complete before it was killed.
struct ReportedSale {
    qint64 receiptNo = 0;
    QString saleId;
};

// What one killed run left in the store, judged against the state before it and the sales
// that it reported.
struct RunFindings {
    std::vector<std::string> problems;
    // One more sale stored whose completion had not returned: the one in flight at the kill.
    bool unreportedSale = false;
    std::size_t unreportedProducts = 0;  // products in that sale
    std::size_t unreportedReduced = 0;   // of those, how many had their stock reduced
    std::size_t unreportedLogged = 0;    // and how many had that reduction logged
    // The receipt counter moved on without a sale stored under the new number.
    bool receiptUsedUp = false;
};

// Checks what a kill at any point must leave once start-up has completed: every reported
// sale stored once with its own receipt number, fully taken off the stock and logged; new
// receipt numbers following the counter without gaps; the one sale in flight, if stored,
// also fully taken off the stock and logged (start-up completes it from its journal); and
// every product's stock equal to the sum of its movements.
RunFindings checkRun(const StoreState& before, const StoreState& after,
                     const std::vector<ReportedSale>& reported);

}  // namespace velastra::crash
