/*
 * Compares the store before and after a killed run with the sales that the run reported, and
 * collects each mismatch as a text instead of stopping at the first. checkRun first makes sure
 * that old data survived, then sorts the new sales by receipt number, matches them with the
 * reports and so finds the sale in flight, if there is one. Only then can checkStock tell which
 * units must have left the stock. The order matters: the in-flight check needs the sorted sales,
 * and the stock check needs both the reported units and that sale.
 */
#include "run_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/record_access.h"
#include "crash_shop.h"

namespace velastra::crash {
namespace {

// Names a sale the same way in each message, for example "s_1 (receipt 3)".
std::string saleText(const QString& id, qint64 receiptNo) {
    return ss(id) + " (receipt " + std::to_string(receiptNo) + ")";
}

// Looks up without inserting, which operator[] would do, so the maps of the two states can stay
// const.
qint64 valueOr(const std::map<QString, qint64>& map, const QString& key, qint64 fallback) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// Nothing stored before the run may change or vanish.
void checkKept(const StoreState& before, const StoreState& after, RunFindings& findings) {
    // Goes from the old state to the new one, so additions are no problem here; new sales are
    // judged by checkReceipts. Only the receipt number of an old sale is compared, not its units.
    for (const auto& [id, sale] : before.sales) {
        const auto it = after.sales.find(id);
        if (it == after.sales.end() || it->second.receiptNo != sale.receiptNo) {
            findings.problems.push_back("sale " + saleText(id, sale.receiptNo) +
                                        " stored before the run is gone or renumbered");
        }
    }
    for (const QString& id : before.movementIds) {
        if (after.movementIds.count(id) == 0) {
            findings.problems.push_back("movement " + ss(id) + " logged before the run is gone");
        }
    }
    // A product is matched by its id alone, so a changed name passes here.
    for (const auto& [id, name] : before.productNames) {
        if (after.productNames.count(id) == 0) {
            findings.problems.push_back("product " + ss(name) + " is gone");
        }
    }
}

// The run's sales, by receipt number: they must carry on the counter one by one, and the
// counter ends on the last of them or one past it (a number used up by the kill).
std::vector<std::pair<QString, const StoredSale*>> checkReceipts(const StoreState& before,
                                                                 const StoreState& after,
                                                                 RunFindings& findings) {
    // The pointers lead into after.sales, so the result may be used only while `after` lives and
    // stays unchanged.
    std::vector<std::pair<QString, const StoredSale*>> fresh;
    for (const auto& [id, sale] : after.sales) {
        if (before.sales.count(id) == 0) {
            fresh.emplace_back(id, &sale);
        }
    }
    std::sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) {
        return a.second->receiptNo < b.second->receiptNo;
    });
    // With a counter of 7 before the run, the new sales must be numbered 8, 9 and so on.
    // `expected` goes up by one per sale whatever number was found, so a gap also flags the sales
    // behind it: 8, 10, 11 gives a problem for 10 and for 11.
    qint64 expected = before.saleSeq + 1;
    for (const auto& [id, sale] : fresh) {
        if (sale->receiptNo != expected) {
            findings.problems.push_back("new sale " + saleText(id, sale->receiptNo) +
                                        " where receipt " + std::to_string(expected) + " was due");
        }
        ++expected;
    }
    // Without new sales the counter is measured against its old value. If the last sale is 9, a
    // counter of 9 is normal, 10 sets receiptUsedUp and anything else is a problem.
    const qint64 last = fresh.empty() ? before.saleSeq : fresh.back().second->receiptNo;
    findings.receiptUsedUp = after.saleSeq == last + 1;
    if (after.saleSeq != last && !findings.receiptUsedUp) {
        findings.problems.push_back("receipt counter at " + std::to_string(after.saleSeq) +
                                    " after the last sale numbered " + std::to_string(last));
    }
    return fresh;
}

// Units that the product must have lost beyond its reported sales and deliveries, given how far the
// completion of the sale in flight got.
void checkStock(const StoreState& before, const StoreState& after,
                const std::map<QString, qint64>& reportedUnits, const StoredSale* inFlight,
                RunFindings& findings) {
    // Both maps hold what remains per product once the reported sales are subtracted: units gone
    // from the stock, and units logged as sold. Zero in both means that the reports explain
    // everything.
    std::map<QString, qint64> extraReduced;
    std::map<QString, qint64> extraLogged;
    for (const auto& [id, name] : after.productNames) {
        const bool sellable =
            std::find_if(kProductNames.begin(), kProductNames.end(), [&name = name](auto n) {
                return name == QString::fromUtf8(n);
            }) != kProductNames.end();
        // An unknown product gets no entry in the two maps, but its stock is still compared with
        // its movements further down.
        if (!sellable && name != QString::fromUtf8(kBallastName)) {
            findings.problems.push_back("unknown product " + ss(name));
            continue;
        }
        // The starting stock matters only for a product that the state before the run does not
        // hold yet; otherwise its stored stock is used.
        const qint64 initial = sellable ? kInitialStock : 0;
        // Deliveries are told by their movements; one whose movement is missing shows as
        // stock that is not the sum of its movements.
        const qint64 delivered =
            valueOr(after.unitsDelivered, id, 0) - valueOr(before.unitsDelivered, id, 0);
        // Deliveries raise the stock and would hide sales, so they are added back: 100 before, 97
        // after and 5 delivered means 8 units taken. With 6 of them reported, 2 are left over.
        // at() relies on readStore filling stock and productNames together.
        const qint64 reduced = valueOr(before.stock, id, initial) - after.stock.at(id) + delivered;
        const qint64 logged =
            valueOr(after.unitsLoggedAsSold, id, 0) - valueOr(before.unitsLoggedAsSold, id, 0);
        const qint64 sold = valueOr(reportedUnits, id, 0);
        extraReduced[id] = reduced - sold;
        extraLogged[id] = logged - sold;
    }

    std::set<QString> inSale;
    if (inFlight != nullptr) {
        // Stored, so start-up has completed its stock changes: every product of it reduced
        // and logged exactly once.
        for (const auto& [id, units] : inFlight->reduction) {
            // Products of this sale are judged here against its units, so the last loop leaves
            // them out; there the leftover has to be zero.
            inSale.insert(id);
            const qint64 reduced = valueOr(extraReduced, id, 0);
            const qint64 logged = valueOr(extraLogged, id, 0);
            // Stock and log are counted apart, so the findings show which of the two fell short. A
            // leftover of 2 reduced and 0 logged for a sale of 2 raises only unreportedReduced,
            // and also adds a problem.
            findings.unreportedReduced += reduced == units ? 1 : 0;
            findings.unreportedLogged += logged == units ? 1 : 0;
            if (reduced != units || logged != units) {
                findings.problems.push_back(
                    "product " + ss(id) + " of the sale in flight lost " + std::to_string(reduced) +
                    " units and logged " + std::to_string(logged) + " of " + std::to_string(units));
            }
        }
        findings.unreportedProducts = inFlight->reduction.size();
    }
    // This covers a product's whole history, not just the run, so it needs no state from before.
    // It also catches a stock change and its movement drifting apart when the sales themselves add
    // up.
    for (const auto& [id, stock] : after.stock) {
        if (stock != valueOr(after.movementSum, id, 0)) {
            findings.problems.push_back("product " + ss(id) + " holds " + std::to_string(stock) +
                                        " units but its movements add up to " +
                                        std::to_string(valueOr(after.movementSum, id, 0)));
        }
    }
    // Both maps were filled with the same ids, so reading extraLogged with operator[] adds nothing
    // to it.
    for (const auto& [id, extra] : extraReduced) {
        if (inSale.count(id) == 0 && (extra != 0 || extraLogged[id] != 0)) {
            findings.problems.push_back("product " + ss(id) + " lost " + std::to_string(extra) +
                                        " units and logged " + std::to_string(extraLogged[id]) +
                                        " beyond the reported sales");
        }
    }
}

}  // namespace

RunFindings checkRun(const StoreState& before, const StoreState& after,
                     const std::vector<ReportedSale>& reported) {
    RunFindings findings;
    // The faults that readStore found in the data come first; faults already in `before` are not
    // copied.
    findings.problems = after.problems;
    checkKept(before, after, findings);
    const auto fresh = checkReceipts(before, after, findings);

    std::set<QString> reportedIds;
    std::map<QString, qint64> reportedUnits;
    qint64 lastReported = before.saleSeq;
    for (const ReportedSale& sale : reported) {
        const auto it = after.sales.find(sale.saleId);
        // A sale that was stored before the run cannot have been made by it. The sale is skipped,
        // so its units are not expected to be missing from the stock.
        if (it == after.sales.end() || before.sales.count(sale.saleId) > 0) {
            findings.problems.push_back("reported sale " + saleText(sale.saleId, sale.receiptNo) +
                                        " is not among the run's stored sales");
            continue;
        }
        // Reports have to arrive with rising receipt numbers, starting above the old counter. A
        // sale reported twice fails here too, as its number is not greater than the last.
        if (it->second.receiptNo != sale.receiptNo || sale.receiptNo <= lastReported) {
            findings.problems.push_back("reported sale " + saleText(sale.saleId, sale.receiptNo) +
                                        " is stored with receipt " +
                                        std::to_string(it->second.receiptNo) + " or out of order");
        }
        lastReported = sale.receiptNo;
        reportedIds.insert(sale.saleId);
        // A report carries only a number and an id, so the units come from the stored sale.
        for (const auto& [productId, units] : it->second.reduction) {
            reportedUnits[productId] += units;
        }
    }

    const StoredSale* inFlight = nullptr;
    for (const auto& [id, sale] : fresh) {
        if (reportedIds.count(id) > 0) {
            continue;
        }
        // Only the newest sale may lack a report. If 8, 9 and 10 are stored but only 8 and 10 were
        // reported, 9 is a problem because the loop had gone on past it. With several such sales,
        // the last one is handed to checkStock.
        if (inFlight != nullptr || sale != fresh.back().second) {
            findings.problems.push_back("sale " + saleText(id, sale->receiptNo) +
                                        " is stored but was not the last one in flight");
        }
        inFlight = sale;
    }
    findings.unreportedSale = inFlight != nullptr;
    checkStock(before, after, reportedUnits, inFlight, findings);
    return findings;
}

}  // namespace velastra::crash
