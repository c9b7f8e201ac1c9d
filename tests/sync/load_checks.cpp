/*
 * Compares what the server, the tills and the load log hold after a load run, and returns one
 * sentence for each disagreement, so an empty list means that none was found. The server's records
 * are read once, before any till is looked at, so the exchanges must have come to rest by then or
 * a record on its way would be reported. Each till is checked against that reading and against the
 * sales it logged, and then the tills of a branch against its first. A fault doesn't end the run:
 * the sentences gather in one shared list.
 */
#include "load_checks.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "common/box_names.h"
#include "load_log.h"
#include "server_fixture.h"
#include "sync/pg_connection.h"

namespace velastra::test {

namespace {

using Keys = std::set<std::string>;

// The boxes whose records are their branch's.
const char* const kBranchBoxes[] = {boxes::kSales, boxes::kStockLog, boxes::kExpenses};

// A few of the keys, for a sentence.
std::string someOf(const Keys& keys) {
    std::string text;
    int shown = 0;
    for (const std::string& key : keys) {
        // Tests the count before raising it, so the dots appear only when a fourth key exists:
        // three keys give "a, b, c" and four give "a, b, c, ...".
        if (shown++ == 3) {
            return text + ", ...";
        }
        text += (text.empty() ? "" : ", ") + key;
    }
    return text;
}

// set_difference needs both ranges in the same order, which std::set guarantees. Taking {b, d}
// from {a, b, c} leaves {a, c}; the d is ignored, so a full comparison needs a call each way.
Keys minus(const Keys& from, const Keys& taken) {
    Keys left;
    std::set_difference(from.begin(), from.end(), taken.begin(), taken.end(),
                        std::inserter(left, left.end()));
    return left;
}

Keys keysOf(Shop& shop, const char* box) {
    Keys keys;
    for (const auto& [key, value] : boxContents(shop, box)) {
        keys.insert(key);
    }
    return keys;
}

// The live records of the branches' boxes on the server, by branch and box.
class ServerRecords {
public:
    // Erased records have a null entry and are left out. The boxes named in the query must stay in
    // step with kBranchBoxes, or a box missing here would look empty on the server.
    explicit ServerRecords(sync::PgConnection& owner) {
        const sync::PgResult rows = owner.exec(
            "SELECT box, branch, key, md5(entry) FROM velastra.records "
            "WHERE box IN ('sales', 'stock_log', 'expenses') AND entry IS NOT NULL");
        for (int row = 0; row < rows.rows(); ++row) {
            const std::string box(rows.bytes(row, 0));
            const std::string key(rows.bytes(row, 2));
            _keys[{std::string(rows.bytes(row, 1)), box}].insert(key);
            // The same record, not two tills' records that drew the same key in the same
            // millisecond (keys are unique within a branch, which the server's key includes).
            ++_copies[{box, key + " " + std::string(rows.bytes(row, 3))}];
        }
    }
    // A branch or box without records gets an empty set, made on the spot, which is why this isn't
    // const. References handed out earlier stay valid, since a std::map doesn't move its elements.
    const Keys& of(const std::string& branch, const char* box) { return _keys[{branch, box}]; }
    // Records held in more than one branch, by their bytes.
    std::vector<std::string> repeated() const {
        std::vector<std::string> found;
        for (const auto& [record, copies] : _copies) {
            if (copies > 1) {
                found.push_back(record.first + " " + record.second + " is on the server " +
                                std::to_string(copies) + " times");
            }
        }
        return found;
    }
    // Counts distinct records, so one held in two branches counts once.
    std::size_t count(const char* box) const {
        return static_cast<std::size_t>(
            std::count_if(_copies.begin(), _copies.end(),
                          [&](const auto& entry) { return entry.first.first == box; }));
    }

private:
    std::map<std::pair<std::string, std::string>, Keys> _keys;
    std::map<std::pair<std::string, std::string>, int> _copies;
};

class ChainCheck {
public:
    // Keeps only a reference to the log, which must outlive the check.
    ChainCheck(sync::PgConnection& owner, const load::LoadLog& log) : _server(owner), _log(log) {}

    std::vector<std::string> run(const std::vector<BranchTills>& branches) {
        _faults = _server.repeated();
        // Without this, a run in which nothing was sold could pass on the server's side, with
        // empty sets agreeing with empty sets.
        if (_server.count(boxes::kSales) == 0) {
            _faults.push_back("no sale reached the server");
        }
        for (const BranchTills& branch : branches) {
            for (TestTill* till : branch.tills) {
                checkTill(*till, branch.branch);
            }
            checkBranchAgrees(branch);
        }
        return _faults;
    }

private:
    void fail(const std::string& sentence) { _faults.push_back(sentence); }

    void checkTill(TestTill& till, const std::string& branch) {
        const std::string code = till.code().toStdString();
        Keys own;
        std::map<qint64, std::string> receipts;
        for (const auto& [key, value] : boxContents(till.shop(), boxes::kSales)) {
            const Record& sale = value.map();
            if (fieldText(sale, "branch").toStdString() != branch) {
                fail(code + " of branch " + branch + " holds sale " + key + " of branch " +
                     fieldText(sale, "branch").toStdString());
            }
            // Another till's sale is checked for its branch only; receipt numbers need to be
            // unique just within the till that gave them.
            if (fieldText(sale, "till") != till.code()) {
                continue;
            }
            own.insert(key);
            // A sale without a number reads as 0, so two of them are reported as number 0 given
            // twice.
            const qint64 number = fieldWhole(sale, "receiptNo", 0);
            // emplace leaves the first sale in place when the number is taken, so the sentence can
            // name both.
            if (const auto [at, fresh] = receipts.emplace(number, key); !fresh) {
                fail(code + " gave receipt number " + std::to_string(number) +
                     " twice: " + at->second + " and " + key);
            }
        }
        const std::vector<std::string> told = _log.salesOf(till.code());
        if (told.empty()) {
            fail(code + " told no sale finished");
        }
        // Checked one way only: a sale that the till holds but never logged as finished isn't a
        // fault.
        const Keys lost = minus(Keys(told.begin(), told.end()), own);
        if (!lost.empty()) {
            fail(code + " lost " + std::to_string(lost.size()) +
                 " of the sales it told finished: " + someOf(lost));
        }
        for (const char* box : kBranchBoxes) {
            const Keys held = keysOf(till.shop(), box);
            const Keys& stored = _server.of(branch, box);
            // Both directions are needed: the first finds records that never came down to the
            // till, the second those that never went up or that the server holds under another
            // branch.
            if (const Keys missing = minus(stored, held); !missing.empty()) {
                fail(code + " lacks " + std::to_string(missing.size()) + " of branch " + branch +
                     "'s " + box + " records on the server: " + someOf(missing));
            }
            if (const Keys extra = minus(held, stored); !extra.empty()) {
                fail(code + " holds " + std::to_string(extra.size()) + " " + box +
                     " records that the server does not hold for branch " + branch + ": " +
                     someOf(extra));
            }
        }
    }

    // The stock of each product at the till, checked against the sum of its movements there.
    std::map<std::string, qint64> stockOf(TestTill& till) {
        std::map<std::string, qint64> sums;
        for (const auto& [key, movement] : boxContents(till.shop(), boxes::kStockLog)) {
            sums[fieldText(movement.map(), "productId").toStdString()] +=
                fieldWhole(movement.map(), "quantityChange", 0);
        }
        std::map<std::string, qint64> stock;
        for (const auto& [key, product] : boxContents(till.shop(), boxes::kProducts)) {
            stock[key] = fieldWhole(product.map(), "stock", 0);
            // A product without movements sums to 0, so its stock must be 0 too. Movements of +30,
            // -2 and -1 call for a stock of 27.
            if (stock[key] != sums[key]) {
                fail(till.code().toStdString() + " holds a stock of " + std::to_string(stock[key]) +
                     " for " + key + " whose movements sum to " + std::to_string(sums[key]));
            }
        }
        return stock;
    }

    // Comparing each till with the first is enough, since tills equal to it are equal to each
    // other. The branch must have at least one till.
    void checkBranchAgrees(const BranchTills& branch) {
        TestTill& first = *branch.tills.front();
        // Worked out once and kept, because stockOf also reports faults and a second call would
        // repeat them.
        const auto firstStock = stockOf(first);
        for (std::size_t i = 1; i < branch.tills.size(); ++i) {
            TestTill& other = *branch.tills[i];
            const std::string pair =
                first.code().toStdString() + " and " + other.code().toStdString();
            for (const char* box : kBranchBoxes) {
                // Compares whole records, where checkTill compares only keys, so it catches two
                // tills that hold the same sale with different contents.
                if (boxContents(first.shop(), box) != boxContents(other.shop(), box)) {
                    fail(pair + " hold different " + box + " records");
                }
            }
            if (stockOf(other) != firstStock) {
                fail(pair + " hold different stock");
            }
        }
    }

    ServerRecords _server;
    const load::LoadLog& _log;
    std::vector<std::string> _faults;
};

}  // namespace

std::vector<std::string> checkChain(sync::PgConnection& owner,
                                    const std::vector<BranchTills>& branches,
                                    const load::LoadLog& log) {
    return ChainCheck(owner, log).run(branches);
}

}  // namespace velastra::test
