#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velastra::test::load {

// Milliseconds as the tills tell them (monotonicMs).
using Ms = std::int64_t;

// Figures of a set of pull latencies, in milliseconds.
struct Latencies {
    std::size_t count = 0;
    Ms p50 = 0;
    Ms p99 = 0;
    Ms max = 0;
};
// The nearest-rank percentiles of `samples`.
Latencies latenciesOf(std::vector<Ms> samples);

// What the tills of the load test told and what the test did to them: each sale finished, the
// first moment each other till of its branch stored it, the tills' status lines, and the
// faults. From these come the pull latencies: a sale finished at one till to the same sale
// stored at another till of its branch.
class LoadLog {
public:
    void addTill(const QString& code, const std::string& branch);
    void sold(const QString& till, Ms at, const std::string& sale);
    // Only the first moment counts: a till started again tells what it holds again.
    void held(const QString& till, Ms at, const std::string& sale);
    void status(const QString& till, Ms at, const QString& text);
    // A fault at the till from `began` to `ended` (equal for one that is over at once).
    void fault(const QString& till, Ms began, Ms ended);

    // Every sale told finished at the till.
    std::vector<std::string> salesOf(const QString& till) const;
    std::size_t salesTold() const { return _sales.size(); }

    struct Deliveries {
        Latencies all;
        // Those whose two tills were untouched by any fault from the sale to its arrival.
        Latencies undisturbed;
        // Sales told finished that a till of their branch was never heard to store.
        std::size_t unheard = 0;
        // The slowest outside the faults, slowest first, to see what held them up.
        struct Slow {
            Ms latency;
            QString from;
            QString to;
            Ms soldAt;
        };
        std::vector<Slow> slowest;
    };
    Deliveries deliveries(std::size_t slowest = 5) const;

private:
    struct Sale {
        QString till;
        Ms at;
    };
    // Until when a fault disturbs its till: a while after it ended, or, when the till said it
    // lost the server meanwhile, until it says it is connected again.
    Ms disturbedUntil(const QString& till, Ms began, Ms ended) const;
    bool disturbed(const QString& till, Ms from, Ms to) const;

    std::map<QString, std::string> _branches;
    std::map<std::string, Sale> _sales;
    std::map<std::pair<std::string, QString>, Ms> _held;
    std::map<QString, std::vector<std::pair<Ms, bool>>> _connected;
    std::map<QString, std::vector<std::pair<Ms, Ms>>> _faults;
};

}  // namespace velastra::test::load
