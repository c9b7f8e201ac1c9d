/*
 * Starts one program per till against a PostgreSQL database made for the run, lets them sell
 * through relays that can be cut, and disturbs them with faults before comparing what the tills
 * and the server hold. run() drives the phases in a fixed order: set-up, start, selling, the end
 * of the faults, catching up, quitting, checks and removal. Meanwhile the lines the programs write
 * reach onLine(), which feeds the log and the latest state of each till; caughtUp() compares those
 * states with the server's counts. Faults run on Qt timers, so they begin and end only while
 * events are processed, and a till carries an in-fault mark until its timed fault is over.
 */
#include "chain_load.h"

#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include <sys/resource.h>

#include "common/box_names.h"
#include "load_checks.h"
#include "load_events.h"
#include "products/products_repo.h"
#include "relay_pool.h"
#include "server_cpu.h"
#include "server_fixture.h"
#include "sync/pg_connection.h"
#include "sync/server_schema.h"
#include "till_process.h"

namespace velastra::test {

using load::monotonicMs;
using load::Ms;

namespace {

// Every product's stock at each branch before the selling: more than a run can sell.
constexpr qint64 kOpeningStock = 1000;
// How long a relay stays cut, and a killed till stays down.
constexpr int kShortestCutMs = 500;
constexpr int kLongestCutMs = 6000;
constexpr int kShortestDownMs = 500;
// Both ends of each range can be drawn: a till stays down for 500 + below(2501) ms, that is 500 to
// 3000.
constexpr int kLongestDownMs = 3000;
// How long a till stays frozen (SIGSTOP, as a computer that hangs in the middle of a push).
constexpr int kShortestFrozenMs = 10'000;
// stopSelling() derives its waiting limit from this, as the longest of the faults: 30000 / 1000 +
// 10 = 40 s. A fault made to last longer than this one must raise that limit too.
constexpr int kLongestFrozenMs = 30'000;
// How often the catching up is looked at: each look asks the server.
constexpr Ms kLookEveryMs = 500;
constexpr Ms kProgressEveryMs = 30000;
// Fewer pull latencies measured outside the faults than this say nothing of their p99.
constexpr std::size_t kFewestDeliveries = 10;
// The boxes of a till's state report, in its order.
const char* const kCountedBoxes[] = {boxes::kSales, boxes::kStockLog, boxes::kExpenses};

// User and system time together: 2 s and 500000 µs count as 2.5. With RUSAGE_CHILDREN the kernel
// counts only children that have ended and been waited for, so that figure means nothing while the
// tills still run.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Two digits at least, counted from one: branch 0 is "F01" and branch 11 is "F12".
std::string branchCode(int branch) {
    return QStringLiteral("F%1").arg(branch + 1, 2, 10, QLatin1Char('0')).toStdString();
}

// The transactions the server committed or rolled back in the database so far, and the
// sessions it started there (each start is a transaction of its own too).
std::pair<std::int64_t, std::int64_t> serverTransactions(sync::PgConnection& owner) {
    // Both are running totals, so a caller takes the difference of two readings. The test's own
    // queries on this database, such as the looks of caughtUp(), are counted with the tills'.
    const sync::PgResult row = owner.exec(
        "SELECT xact_commit + xact_rollback, sessions FROM pg_stat_database "
        "WHERE datname = current_database()");
    return {row.number(0, 0), row.number(0, 1)};
}

// How many times the tills' calls ran so far, by name: what the transactions are made of.
std::map<std::string, std::int64_t> serverCalls(sync::PgConnection& owner) {
    // A function that has not been called yet has no row in the view, so its name can be missing
    // from the map; callers must take that as zero.
    std::map<std::string, std::int64_t> calls;
    const sync::PgResult rows = owner.exec(
        "SELECT funcname::text, calls FROM pg_stat_user_functions "
        "WHERE schemaname = 'velastra' AND funcname IN ('push', 'fetch', 'till_state', "
        "'claim_till')");
    for (int row = 0; row < rows.rows(); ++row) {
        calls[std::string(rows.bytes(row, 0))] = rows.number(row, 1);
    }
    return calls;
}

double secondsBetween(Ms from, Ms to) {
    return static_cast<double>(to - from) / 1000.0;
}

}  // namespace

// The seed is read from _options, so _options must be declared before _random. One seed repeats
// the same draws, though not the same run: which tills are free for a fault also depends on
// timing.
ChainLoad::ChainLoad(LoadOptions options) : _options(std::move(options)), _random(_options.seed) {}

// After run() this finds nothing left to do, because tearDown() leaves the tills and the database
// name empty.
ChainLoad::~ChainLoad() {
    tearDown();
}

// Returns what went wrong, empty when the run passed. An exception in any phase becomes one more
// fault and skips the phases after it, but the removal still takes place.
std::vector<std::string> ChainLoad::run() {
    std::vector<std::string> faults;
    std::cout << "chain load: " << _options.branches << " branches x " << _options.tillsPerBranch
              << " tills, " << _options.seconds << " s of selling, seed " << _options.seed
              << std::endl;
    try {
        setUp();
        std::cout << "set up in " << std::fixed << std::setprecision(1) << _setUpSeconds << " s"
                  << std::endl;
        // The first readings are taken after the set-up and before any till starts, so that making
        // the schema, the catalogue and the opening stock does not weigh on the figures per sale.
        const pid_t postmaster = postmasterOf(*_owner);
        const double serverCpuBefore = clusterCpuSeconds(postmaster);
        const double ownCpuBefore = cpuSeconds(RUSAGE_SELF);
        const auto [transactionsBefore, sessionsBefore] = serverTransactions(*_owner);
        const std::map<std::string, std::int64_t> callsBefore = serverCalls(*_owner);
        startTills();
        sell();
        stopSelling();
        // A till whose program died can never catch up, so its death ends the wait at once instead
        // of using up the whole limit. The end of this wait alone therefore does not prove that
        // the tills agree; check() names the dead till.
        _caughtUp = waitFor(
            [this] {
                return caughtUp() || std::any_of(_tills.begin(), _tills.end(), [](Till& till) {
                           return !till.process->unexpectedEnd().isEmpty();
                       });
            },
            _options.catchUpSeconds);
        // Taken before the queries below, so that their time does not lengthen the period the
        // rates are divided by.
        _caughtUpAt = monotonicMs();
        _serverCpu = clusterCpuSeconds(postmaster) - serverCpuBefore;
        _ownCpu = cpuSeconds(RUSAGE_SELF) - ownCpuBefore;
        const auto [transactionsAfter, sessionsAfter] = serverTransactions(*_owner);
        _serverTransactions = transactionsAfter - transactionsBefore;
        _serverSessions = sessionsAfter - sessionsBefore;
        // Only the calls of this run remain: 40 before and 100 after give 60, and a name absent
        // before counts from zero.
        for (const auto& [name, calls] : serverCalls(*_owner)) {
            const auto before = callsBefore.find(name);
            _serverCalls[name] = calls - (before == callsBefore.end() ? 0 : before->second);
        }
        const RelayPool::Bytes bytes = _relays->bytes();
        _bytesToServer = bytes.toServer;
        _bytesFromServer = bytes.fromServer;
        _serverSales =
            static_cast<std::size_t>(_owner
                                         ->exec("SELECT count(*) FROM velastra.records "
                                                "WHERE box = 'sales' AND entry IS NOT NULL")
                                         .number(0, 0));
        _databaseBytes = _owner->exec("SELECT pg_database_size(current_database())").number(0, 0);
        // The programs must have ended before check(), which opens the same boxes in this process.
        quitTills();
        faults = check();
    } catch (const std::exception& error) {
        faults.push_back(std::string("the run stopped: ") + error.what());
    }
    tearDown();
    return faults;
}

// Builds the database, the relays and the tills, then fills the tills one after another in this
// process. The programs start only later, on folders that are already linked and stocked.
void ChainLoad::setUp() {
    const Ms began = monotonicMs();
    // Drawn from the system's generator and not from the seed, so that two runs with the same seed
    // do not ask for the same database.
    _database = "velastra_load_" + std::to_string(QRandomGenerator::system()->generate());
    sync::PgConnection(serverOptions("postgres")).run("CREATE DATABASE " + _database);
    // The calls of the tills' functions are counted (serverCalls).
    sync::PgConnection(serverOptions("postgres"))
        .run("ALTER DATABASE " + _database + " SET track_functions = 'all'");
    // Connected only now because a database's settings apply to sessions that begin after they
    // were changed.
    _owner = std::make_unique<sync::PgConnection>(serverOptions(_database));
    sync::createOrUpgradeSchema(*_owner);
    const char* port = std::getenv("PGPORT");
    _relays = std::make_unique<RelayPool>(QStringLiteral("127.0.0.1"),
                                          static_cast<quint16>(port ? std::atoi(port) : 5432));
    const int perBranch = _options.tillsPerBranch;
    _tills.reserve(static_cast<std::size_t>(_options.branches * perBranch));
    for (int branch = 0; branch < _options.branches; ++branch) {
        sync::addBranch(*_owner, branchCode(branch), "Filial " + std::to_string(branch + 1));
        for (int number = 0; number < perBranch; ++number) {
            Till till;
            till.branch = branchCode(branch);
            // Branch "F01" and number 0 give the code "F01C1".
            const QString code =
                QString::fromStdString(till.branch) + 'C' + QString::number(number + 1);
            // The first till of each branch may change the chain's catalogue.
            till.till = std::make_unique<TestTill>(_database, code, till.branch, number == 0);
            till.relay = _relays->add();
            _log.addTill(code, till.branch);
            // The index is the size before the push, so this line has to stay ahead of it;
            // afterwards it would point one place too far.
            _tillIndex[code] = _tills.size();
            _tills.push_back(std::move(till));
        }
    }
    // The head office's first till makes the catalogue; the first till of every other branch
    // then enters that branch's opening stock; every till takes both from the server.
    for (std::size_t i = 0; i < _tills.size(); ++i) {
        // The order matters: till 0 sends the catalogue before any other till pulls, and the first
        // till of a branch sends its stock before the others of that branch pull.
        TestTill& till = *_tills[i].till;
        till.link(_relays->port(_tills[i].relay));
        if (i == 0) {
            makeCatalogue(till);
        }
        till.sync();
        // Tills lie branch by branch, so with 3 to a branch the indexes 3, 6, 9 are first tills.
        // Index 0 is left out because its products were already made with their opening stock.
        if (i > 0 && i % static_cast<std::size_t>(perBranch) == 0) {
            for (const Record& product : ProductsRepo::list(till.shop())) {
                ProductsRepo::adjustStock(till.shop(), fieldText(product, "id"), kOpeningStock,
                                          "Entrada", "u_admin");
            }
            till.sync();
        }
        till.close();  // the till's program opens the boxes
    }
    _setUpSeconds = secondsBetween(began, monotonicMs());
}

// Names are numbered from 001 with three digits, and the last argument grows by one each time:
// product 0 gives "Medicamento 001" and 10.0, product 1 gives "Medicamento 002" and 11.0.
void ChainLoad::makeCatalogue(TestTill& head) {
    for (int product = 0; product < _options.products; ++product) {
        head.addProduct(QStringLiteral("Medicamento %1").arg(product + 1, 3, 10, QLatin1Char('0')),
                        kOpeningStock, 10.0 + product);
    }
}

ChainLoad::Till& ChainLoad::tillOf(const QString& code) {
    return _tills[_tillIndex.at(code)];
}

// Every program gets its own folder, code and seed; what it writes comes back through onLine()
// under its code.
void ChainLoad::startTills() {
    _startedAt = monotonicMs();
    for (std::size_t i = 0; i < _tills.size(); ++i) {
        Till& till = _tills[i];
        TillProcess::Settings settings;
        settings.program = _options.tillProgram;
        settings.folder = till.till->folder();
        settings.code = till.till->code();
        // Each till draws its own sequence, yet the same one for the same run seed: with seed 7,
        // till 2 gets 7 + 2 * 101 = 209.
        settings.seed = _options.seed + static_cast<quint32>(i) * 101U;
        settings.minGapMs = _options.minGapMs;
        settings.maxGapMs = _options.maxGapMs;
        till.process = std::make_unique<TillProcess>(
            settings, [this](const QString& code, const std::string& line) { onLine(code, line); });
        // Until its first exchange a till starting is as one cut off: what is sold meanwhile
        // waits for it, and no goal is missed by that.
        const Ms now = monotonicMs();
        // Logged before the program starts, so that whatever the till itself reports comes after
        // it.
        _log.status(settings.code, now, QStringLiteral("starting"));
        _log.fault(settings.code, now, now);
        till.process->start();
    }
}

// Keeps the run going until the selling time is over, measured from the start of the tills. The
// limit given to the wait is 60 s longer, so normally the clock in the condition ends it.
void ChainLoad::sell() {
    _injecting = _options.faults;
    if (_injecting) {
        scheduleFault();
    }
    const Ms end = _startedAt + static_cast<Ms>(_options.seconds) * 1000;
    Ms nextProgress = _startedAt + kProgressEveryMs;
    waitFor(
        [&] {
            const Ms now = monotonicMs();
            if (now >= nextProgress && now < end) {
                // Stepped from the last mark and not from now, so that a late look does not shift
                // the later ones: they stay due at 30, 60 and 90 s.
                nextProgress += kProgressEveryMs;
                int faults = 0;
                for (const auto& [kind, count] : _faultCounts) {
                    faults += count;
                }
                std::cout << "  " << (now - _startedAt) / 1000 << " s: " << _log.salesTold()
                          << " sales, " << faults << " faults" << std::endl;
            }
            return now >= end;
        },
        _options.seconds + 60);
    // The timer already set still fires, but finds this false, injects nothing and sets no other.
    // From here on the number of tills in a fault can only fall.
    _injecting = false;
}

// Each timer sets the next one, after a gap drawn with both ends included: limits of 1000 and 3000
// give 1000 + below(2001) ms.
void ChainLoad::scheduleFault() {
    const int gap =
        _options.minFaultGapMs + below(_options.maxFaultGapMs - _options.minFaultGapMs + 1);
    QTimer::singleShot(gap, this, [this] {
        if (_injecting) {
            injectFault();
            scheduleFault();
        }
    });
}

// Only a running till with no timed fault is chosen. With two at once on one till, the end of the
// first would clear the mark while the second still lasted.
void ChainLoad::injectFault() {
    std::vector<Till*> calm;
    for (Till& till : _tills) {
        if (!till.inFault && till.process->running()) {
            calm.push_back(&till);
        }
    }
    // Nothing is counted here, so the kind whose turn it is waits for the next fault.
    if (calm.empty()) {
        return;
    }
    Till& till = *calm[static_cast<std::size_t>(below(static_cast<int>(calm.size())))];
    // The sum is taken before this fault is added, and so gives its kind: after 6 faults, 6 % 4 =
    // 2 picks the kind with value 2. A new kind needs the divisor changed along with the switch.
    int injected = 0;
    for (const auto& [kind, count] : _faultCounts) {
        injected += count;
    }
    // Each kind in turn, so that a short run meets every one.
    const auto kind = static_cast<Fault>(injected % 4);
    ++_faultCounts[kind];
    switch (kind) {
        case Fault::RelayCut:
            cutRelay(till);
            break;
        case Fault::SessionEnded:
            endSession(till);
            break;
        case Fault::Killed:
            killTill(till);
            break;
        case Fault::Frozen:
            freezeTill(till);
            break;
    }
}

// A stopped process can report nothing, so its status is logged here on its behalf. The timer
// keeps a reference into _tills, which holds because the vector does not grow after setUp().
void ChainLoad::freezeTill(Till& till) {
    till.inFault = true;
    const Ms began = monotonicMs();
    _log.status(till.till->code(), began, QStringLiteral("frozen"));
    till.process->freeze();
    QTimer::singleShot(kShortestFrozenMs + below(kLongestFrozenMs - kShortestFrozenMs + 1), this,
                       [this, &till, began] {
                           till.process->thaw();
                           // Logged only now, when the length is known; it runs from before the
                           // freeze until after the thaw, so the whole disturbance lies inside.
                           _log.fault(till.till->code(), began, monotonicMs());
                           till.inFault = false;
                       });
}

// The till's program runs on without its server, so no status is logged for it here, unlike for a
// frozen or killed one.
void ChainLoad::cutRelay(Till& till) {
    till.inFault = true;
    const Ms began = monotonicMs();
    _relays->down(till.relay);
    QTimer::singleShot(kShortestCutMs + below(kLongestCutMs - kShortestCutMs + 1), this,
                       [this, &till, began] {
                           _relays->up(till.relay);
                           _log.fault(till.till->code(), began, monotonicMs());
                           till.inFault = false;
                       });
}

// Over as soon as the query returns, so the till is never marked as in a fault and no timer is
// needed. The filter itself ends the sessions and counts those signalled; a till with no session
// at that moment adds 0 sessions, though the fault is still counted.
void ChainLoad::endSession(Till& till) {
    const Ms began = monotonicMs();
    _sessionsEnded +=
        static_cast<int>(_owner
                             ->exec("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) "
                                    "FROM pg_stat_activity WHERE usename = $1",
                                    {sync::PgParam::text(till.till->account())})
                             .number(0, 0));
    _log.fault(till.till->code(), began, monotonicMs());
}

// The same program is started again on the same folder, so it must go on from whatever its boxes
// held when it was killed.
void ChainLoad::killTill(Till& till) {
    till.inFault = true;
    const Ms began = monotonicMs();
    _log.status(till.till->code(), began, QStringLiteral("killed"));
    till.process->kill();
    QTimer::singleShot(kShortestDownMs + below(kLongestDownMs - kShortestDownMs + 1), this,
                       [this, &till, began] {
                           till.process->start();
                           _log.fault(till.till->code(), began, monotonicMs());
                           till.inFault = false;
                       });
}

void ChainLoad::stopSelling() {
    // The relays cut and the tills killed come back first: each fault ends as it began.
    waitFor(
        [this] {
            return std::none_of(_tills.begin(), _tills.end(),
                                [](const Till& till) { return till.inFault; });
        },
        kLongestFrozenMs / 1000 + 10);
    // Taken before the tills are told to stop: caughtUp() accepts only state reports made from
    // this moment on, so one written while still selling cannot pass for the final state.
    _stoppedAt = monotonicMs();
    for (Till& till : _tills) {
        till.process->stopSelling();
    }
}

// Cheap checks come first: the server is asked only once every till is running, has reported since
// the selling stopped and has nothing unsent. A look within 500 ms of the last answers false
// without looking. The times compared come from the tills' programs and from this one, so both
// must read the same clock.
bool ChainLoad::caughtUp() {
    const Ms now = monotonicMs();
    if (now - _lastLook < kLookEveryMs) {
        return false;
    }
    _lastLook = now;
    for (Till& till : _tills) {
        const auto state = _states.find(till.till->code());
        if (!till.process->running() || state == _states.end() || state->second.at < _stoppedAt ||
            state->second.unsent != 0) {
            return false;
        }
    }
    // Nothing is left to send anywhere: the server holds all there is. Each till holds its
    // branch's all when it holds as many.
    std::map<std::pair<std::string, std::string>, std::size_t> stored;
    // The box names in this query must match kCountedBoxes, whose names are the keys looked up
    // below.
    const sync::PgResult rows = _owner->exec(
        "SELECT branch, box, count(*) FROM velastra.records "
        "WHERE box IN ('sales', 'stock_log', 'expenses') AND entry IS NOT NULL GROUP BY 1, 2");
    for (int row = 0; row < rows.rows(); ++row) {
        stored[{std::string(rows.bytes(row, 0)), std::string(rows.bytes(row, 1))}] =
            static_cast<std::size_t>(rows.number(row, 2));
    }
    for (Till& till : _tills) {
        const State& state = _states[till.till->code()];
        for (std::size_t box = 0; box < std::size(kCountedBoxes); ++box) {
            // A branch with no rows in a box reads as 0 here, which agrees with a till that holds
            // none. A till holding 120 sales where the server has 121 for its branch has not
            // caught up.
            if (state.counts[box] != stored[{till.branch, kCountedBoxes[box]}]) {
                return false;
            }
        }
    }
    return true;
}

// All are told first and then waited for together, so that 30 s is the limit for the whole chain
// and not for each till.
void ChainLoad::quitTills() {
    for (Till& till : _tills) {
        till.process->quit();
    }
    waitFor(
        [this] {
            return std::none_of(_tills.begin(), _tills.end(),
                                [](const Till& till) { return till.process->running(); });
        },
        30);
    for (Till& till : _tills) {
        if (till.process->running()) {
            till.process->kill();  // found at the checks: it did not quit cleanly
        }
    }
    // Every till's program, each start of it, has ended and been waited for.
    _tillsCpu = cpuSeconds(RUSAGE_CHILDREN);
}

// A line is an event, a time and the rest, which stays whole because statuses and failures may
// contain spaces. A sale line without its key matches no branch and ends up in the last one, so it
// fails the run and does not vanish.
void ChainLoad::onLine(const QString& code, const std::string& line) {
    std::istringstream in(line);
    std::string event;
    Ms at = 0;
    in >> event >> at;
    std::string rest;
    std::getline(in >> std::ws, rest);
    std::istringstream fields(rest);
    std::string key;
    if (event == load::kStatus) {
        _log.status(code, at, QString::fromStdString(rest));
    } else if (event == load::kSold && fields >> key) {
        _log.sold(code, at, key);
    } else if (event == load::kHeld && fields >> key) {
        _log.held(code, at, key);
    } else if (event == load::kExpense) {
        ++_expenses;
    } else if (event == load::kEntry) {
        ++_entries;
    } else if (event == load::kFailed) {
        _tillFaults.push_back(code.toStdString() + ": " + rest);
    } else if (event == load::kState) {
        State state;
        state.at = at;
        // The three counts come in the order of kCountedBoxes, then the unsent changes: "120 130 4
        // 0" is 120 sales, 130 stock entries, 4 expenses and nothing to send.
        fields >> state.counts[0] >> state.counts[1] >> state.counts[2] >> state.unsent;
        _states[code] = state;
    } else {
        _tillFaults.push_back(code.toStdString() + " said what the test cannot read: " + line);
    }
}

// Starts from the failures the tills reported themselves and adds each further one, without
// stopping at the first, so that one run shows them all.
std::vector<std::string> ChainLoad::check() {
    std::vector<std::string> faults = _tillFaults;
    if (!_caughtUp) {
        faults.push_back("the tills did not catch up within " +
                         std::to_string(_options.catchUpSeconds) + " s of the selling's end");
    }
    std::vector<BranchTills> branches;
    for (Till& till : _tills) {
        const std::string code = till.till->code().toStdString();
        if (!till.process->unexpectedEnd().isEmpty()) {
            faults.push_back(code + " " + till.process->unexpectedEnd().toStdString() +
                             " during the run");
        } else if (!till.process->quitCleanly()) {
            faults.push_back(code + " did not quit cleanly when told");
        }
        till.till->restart();  // opens the boxes its program left
        // A new group starts whenever the branch changes, which works because setUp() adds the
        // tills of a branch one after another.
        if (branches.empty() || branches.back().branch != till.branch) {
            branches.push_back({till.branch, {}});
        }
        branches.back().tills.push_back(till.till.get());
    }
    for (std::string& fault : checkChain(*_owner, branches, _log)) {
        faults.push_back(std::move(fault));
    }
    const load::LoadLog::Deliveries latencies = _log.deliveries();
    if (latencies.undisturbed.count < kFewestDeliveries) {
        // With too few samples the goal is not judged at all. Otherwise the p99 must lie strictly
        // under it: 2000 ms against a goal of 2000 fails.
        faults.push_back("only " + std::to_string(latencies.undisturbed.count) +
                         " sales reached the other tills of their branch outside the faults: too "
                         "few to judge the pull latency");
    } else if (latencies.undisturbed.p99 >= _options.goalP99Ms) {
        faults.push_back("the pull latency's p99 is " + std::to_string(latencies.undisturbed.p99) +
                         " ms, not under the goal of " + std::to_string(_options.goalP99Ms) +
                         " ms");
    }
    // Printed whether or not faults were found.
    report(latencies);
    return faults;
}

void ChainLoad::report(const load::LoadLog::Deliveries& latencies) {
    const double seconds = secondsBetween(_startedAt, _caughtUpAt);
    const double selling = secondsBetween(_startedAt, _stoppedAt);
    // Gathered in a stream of its own, so that the number format set here does not stay on
    // std::cout and the figures come out in one piece.
    std::ostringstream out;
    out << std::fixed << std::setprecision(1);
    // Returns the stream so that a row's figures can follow its name; the name fills 34 places on
    // the left and the figures align right.
    const auto row = [&out](const std::string& name) -> std::ostringstream& {
        out << "  " << std::left << std::setw(34) << name << std::right;
        return out;
    };
    const auto latencyRow = [&](const std::string& name, const load::Latencies& figures) {
        row(name) << std::setw(7) << figures.p50 << std::setw(8) << figures.p99 << std::setw(8)
                  << figures.max << std::setw(10) << figures.count << '\n';
    };
    out << "\nchain load figures (" << _tills.size() << " tills in " << _options.branches
        << " branches, seed " << _options.seed << ")\n";
    row("pull latency, ms") << std::setw(7) << "p50" << std::setw(8) << "p99" << std::setw(8)
                            << "max" << std::setw(10) << "count" << '\n';
    latencyRow("  outside the faults", latencies.undisturbed);
    latencyRow("  all", latencies.all);
    row("  never heard of at a till") << latencies.unheard << '\n';
    for (const auto& slow : latencies.slowest) {
        row("  slow outside the faults")
            << slow.latency << " ms, " << slow.from.toStdString() << " to " << slow.to.toStdString()
            << ", sold at " << secondsBetween(_startedAt, slow.soldAt) << " s\n";
    }
    row("selling / until all caught up") << selling << " s / " << seconds << " s\n";
    // At least 1, so that a run that sold nothing does not divide by zero; the row below still
    // prints the true count.
    const double sales = static_cast<double>(std::max<std::size_t>(_serverSales, 1));
    row("sales on the server") << _serverSales << " ("
                               << static_cast<double>(_serverSales) / std::max(selling, 1.0)
                               << " a second; " << _log.salesTold() << " told finished)\n";
    row("expenses / stock entries told") << _expenses << " / " << _entries << '\n';
    row("faults: relay cuts, ended, kills, frozen")
        << _faultCounts[Fault::RelayCut] << ", " << _faultCounts[Fault::SessionEnded] << " ("
        << _sessionsEnded << " sessions), " << _faultCounts[Fault::Killed] << ", "
        << _faultCounts[Fault::Frozen] << '\n';
    // Measured against one core, so several busy cores can pass 100 %: 30 s of CPU in 120 s is 25
    // %.
    row("server CPU") << _serverCpu << " s = " << 100.0 * _serverCpu / std::max(seconds, 1.0)
                      << " % of one core\n";
    row("tills' CPU (all programs)")
        << _tillsCpu << " s = " << 100.0 * _tillsCpu / std::max(seconds, 1.0) << " % of one core\n";
    row("this program's CPU (relays)")
        << _ownCpu << " s = " << 100.0 * _ownCpu / std::max(seconds, 1.0) << " % of one core\n";
    // Every byte of the tills' connections (libpq's messages: the start of each session, the
    // pushes, the pulls, the announcements and the idle cycles) through their relays, from
    // their start to the catching up's end; not the set-up's, which goes to the server itself.
    row("bytes per sale, to / from server")
        << static_cast<double>(_bytesToServer) / sales << " / "
        << static_cast<double>(_bytesFromServer) / sales << " = "
        << static_cast<double>(_bytesToServer + _bytesFromServer) / sales << '\n';
    row("server transactions per sale")
        << static_cast<double>(_serverTransactions) / sales << " ("
        << static_cast<double>(_serverTransactions) / std::max(seconds, 1.0) << " a second)\n";
    row("server sessions started") << _serverSessions << '\n';
    row("server calls per sale: push / fetch / till_state / claim_till");
    for (const char* name : {"push", "fetch", "till_state", "claim_till"}) {
        // A function that was never called has no entry and prints as 0.
        out << (std::string_view(name) == "push" ? "" : " / ")
            << static_cast<double>(_serverCalls[name]) / sales;
    }
    out << '\n';
    row("server database size") << static_cast<double>(_databaseBytes) / (1024.0 * 1024.0)
                                << " MiB\n";
    row("set-up") << _setUpSeconds << " s\n";
    // The machine's other work (another build, say) weighs on every figure above.
    std::ifstream loadAverage("/proc/loadavg");
    std::string lastMinute;
    loadAverage >> lastMinute;
    row("machine's load average at the end") << lastMinute << '\n';
    std::cout << out.str() << std::flush;
}

// Programs go first, while their folders and relays still exist. Account names are gathered before
// the tills that hold them are cleared; a till without an account is passed over.
void ChainLoad::tearDown() {
    std::vector<std::string> accounts;
    for (Till& till : _tills) {
        till.process.reset();  // kills it if it still runs
        if (!till.till->account().empty()) {
            accounts.push_back(till.till->account());
        }
    }
    _tills.clear();  // and with them the tills' folders
    _relays.reset();
    _owner.reset();
    if (_database.empty()) {
        return;
    }
    try {
        // Roles belong to the whole server and outlive the database, so they are dropped one by
        // one, and only after it, since a role cannot be dropped while objects or rights in a
        // database still depend on it.
        sync::PgConnection admin(serverOptions("postgres"));
        admin.run("DROP DATABASE IF EXISTS " + _database + " WITH (FORCE)");
        for (const std::string& account : accounts) {
            admin.run("DROP ROLE IF EXISTS \"" + account + "\"");
        }
    } catch (const std::exception& error) {
        // Reported and not thrown, since this also runs from the destructor.
        std::cerr << "could not remove the test's database: " << error.what() << '\n';
    }
    // Marks the removal as done, so that a second call returns early.
    _database.clear();
}

}  // namespace velastra::test
