#pragma once

#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "load_log.h"

namespace velastra::sync {
class PgConnection;
}

namespace velastra::test {

class RelayPool;
class TestTill;
class TillProcess;

struct LoadOptions {
    int branches = 20;
    int tillsPerBranch = 3;
    int seconds = 180;
    int products = 30;
    quint32 seed = 0;
    // Between two sales of a till.
    int minGapMs = 2000;
    int maxGapMs = 6000;
    // Between two faults; none when `faults` is off.
    bool faults = true;
    int minFaultGapMs = 2000;
    int maxFaultGapMs = 6000;
    int catchUpSeconds = 120;
    int goalP99Ms = 2000;
    QString tillProgram;
};

// The load test of a whole chain on the server that pg_virtualenv started: a database with
// its branches and tills, each till a program of its own (chain_load_till) selling on its
// folder's boxes through its own relay to the server, while faults fall at random (a relay
// cut for a while, the till's session ended by the server, the till killed and started again,
// the till frozen for a while).
// Then the selling stops, every till catches up, and the chain is checked whole and measured.
class ChainLoad final : public QObject {
public:
    explicit ChainLoad(LoadOptions options);
    ~ChainLoad() override;

    // Runs it all and prints the figures; gives the faults found, none when the chain held.
    std::vector<std::string> run();

private:
    struct Till {
        std::unique_ptr<TestTill> till;
        std::string branch;
        int relay = 0;
        std::unique_ptr<TillProcess> process;
        bool inFault = false;
    };
    // Where a till's boxes stood at its last report after the selling stopped.
    struct State {
        load::Ms at = 0;
        std::array<std::size_t, 3> counts{};  // sales, movements, expenses
        std::size_t unsent = 0;
    };
    enum class Fault { RelayCut, SessionEnded, Killed, Frozen };

    void setUp();
    void makeCatalogue(TestTill& head);
    void startTills();
    void sell();
    void scheduleFault();
    void injectFault();
    void cutRelay(Till& till);
    void endSession(Till& till);
    void killTill(Till& till);
    void freezeTill(Till& till);
    void stopSelling();
    bool caughtUp();
    void quitTills();
    void onLine(const QString& code, const std::string& line);
    std::vector<std::string> check();
    void report(const load::LoadLog::Deliveries& latencies);
    void tearDown();
    int below(int n) { return static_cast<int>(_random.bounded(n)); }
    Till& tillOf(const QString& code);

    LoadOptions _options;
    QRandomGenerator _random;
    std::string _database;
    std::unique_ptr<sync::PgConnection> _owner;
    std::unique_ptr<RelayPool> _relays;
    std::vector<Till> _tills;
    std::map<QString, std::size_t> _tillIndex;
    std::map<QString, State> _states;
    load::LoadLog _log;
    std::vector<std::string> _tillFaults;

    // What the run did and used.
    std::map<Fault, int> _faultCounts;
    int _sessionsEnded = 0;
    std::size_t _expenses = 0;
    std::size_t _entries = 0;
    load::Ms _startedAt = 0;
    load::Ms _stoppedAt = 0;
    load::Ms _caughtUpAt = 0;
    load::Ms _lastLook = 0;
    double _setUpSeconds = 0;
    double _serverCpu = 0;
    double _ownCpu = 0;
    double _tillsCpu = 0;
    std::int64_t _bytesToServer = 0;
    std::int64_t _bytesFromServer = 0;
    std::int64_t _databaseBytes = 0;
    std::int64_t _serverTransactions = 0;
    std::int64_t _serverSessions = 0;
    std::map<std::string, std::int64_t> _serverCalls;
    std::size_t _serverSales = 0;
    bool _caughtUp = false;
    bool _injecting = false;
};

}  // namespace velastra::test
