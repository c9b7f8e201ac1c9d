#include "load_log.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "load_events.h"

namespace velastra::test::load {

namespace {

// How long after a fault a till may take to say that it lost the server (at its next
// exchange, a second at most when idle), and how long one that never says so is still taken
// as disturbed.
constexpr Ms kSettleMs = 2000;

Ms nearestRank(const std::vector<Ms>& sorted, double percent) {
    const auto rank =
        static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

Latencies latenciesOf(std::vector<Ms> samples) {
    Latencies figures;
    figures.count = samples.size();
    if (samples.empty()) {
        return figures;
    }
    std::sort(samples.begin(), samples.end());
    figures.p50 = nearestRank(samples, 50);
    figures.p99 = nearestRank(samples, 99);
    figures.max = samples.back();
    return figures;
}

void LoadLog::addTill(const QString& code, const std::string& branch) {
    _branches[code] = branch;
}

void LoadLog::sold(const QString& till, Ms at, const std::string& sale) {
    _sales.emplace(sale, Sale{till, at});
}

void LoadLog::held(const QString& till, Ms at, const std::string& sale) {
    _held.emplace(std::make_pair(sale, till), at);
}

void LoadLog::status(const QString& till, Ms at, const QString& text) {
    // A killed till's last lines may be read after the test noted its kill: kept in time order.
    auto& statuses = _connected[till];
    const auto place = std::upper_bound(
        statuses.begin(), statuses.end(), at,
        [](Ms moment, const std::pair<Ms, bool>& entry) { return moment < entry.first; });
    statuses.insert(place, {at, text == QLatin1String(kConnected)});
}

void LoadLog::fault(const QString& till, Ms began, Ms ended) {
    _faults[till].emplace_back(began, ended);
}

std::vector<std::string> LoadLog::salesOf(const QString& till) const {
    std::vector<std::string> keys;
    for (const auto& [key, sale] : _sales) {
        if (sale.till == till) {
            keys.push_back(key);
        }
    }
    return keys;
}

Ms LoadLog::disturbedUntil(const QString& till, Ms began, Ms ended) const {
    const Ms settled = ended + kSettleMs;
    const auto found = _connected.find(till);
    if (found == _connected.end()) {
        return std::numeric_limits<Ms>::max();
    }
    const auto& statuses = found->second;
    const auto later = [](Ms moment, const std::pair<Ms, bool>& entry) {
        return moment < entry.first;
    };
    // The status in force when the fault began, then each one said until it settled: the
    // first that is not "connected" is the fault's doing, and it lasts until the till is
    // connected again.
    auto at = std::upper_bound(statuses.begin(), statuses.end(), began, later);
    if (at != statuses.begin()) {
        --at;
    }
    const auto settledAt = std::upper_bound(at, statuses.end(), settled, later);
    const auto lost =
        std::find_if(at, settledAt, [](const std::pair<Ms, bool>& entry) { return !entry.second; });
    if (lost == settledAt) {
        return settled;
    }
    const auto back = std::find_if(lost, statuses.end(), [&](const std::pair<Ms, bool>& entry) {
        return entry.second && entry.first >= ended;
    });
    return back == statuses.end() ? std::numeric_limits<Ms>::max() : back->first;
}

bool LoadLog::disturbed(const QString& till, Ms from, Ms to) const {
    const auto found = _faults.find(till);
    if (found == _faults.end()) {
        return false;
    }
    for (const auto& [began, ended] : found->second) {
        if (began <= to && disturbedUntil(till, began, ended) >= from) {
            return true;
        }
    }
    return false;
}

LoadLog::Deliveries LoadLog::deliveries(std::size_t slowest) const {
    std::vector<Ms> all;
    std::vector<Ms> undisturbed;
    Deliveries figures;
    for (const auto& [key, sale] : _sales) {
        const std::string& branch = _branches.at(sale.till);
        for (const auto& [till, tillBranch] : _branches) {
            if (till == sale.till || tillBranch != branch) {
                continue;
            }
            const auto arrival = _held.find({key, till});
            if (arrival == _held.end()) {
                ++figures.unheard;
                continue;
            }
            const Ms latency = arrival->second - sale.at;
            all.push_back(latency);
            if (!disturbed(sale.till, sale.at, arrival->second) &&
                !disturbed(till, sale.at, arrival->second)) {
                undisturbed.push_back(latency);
                figures.slowest.push_back({latency, sale.till, till, sale.at});
            }
        }
    }
    std::sort(figures.slowest.begin(), figures.slowest.end(),
              [](const auto& one, const auto& other) { return one.latency > other.latency; });
    figures.slowest.resize(std::min(slowest, figures.slowest.size()));
    figures.all = latenciesOf(std::move(all));
    figures.undisturbed = latenciesOf(std::move(undisturbed));
    return figures;
}

}  // namespace velastra::test::load
