// A till killed (SIGKILL) again and again in the middle of a push and of a pull, and the server
// restarted in the middle of a push: afterwards the server and every till hold each record
// once, none lost. The kill times are random and seeded: VELASTRA_SYNC_SEED replays them.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include <sys/types.h>

#include "common/box_names.h"
#include "products/products_repo.h"
#include "server_fixture.h"

namespace velastra::test {
namespace {

// Sales enough for several batches each way, so that a kill lands inside one.
constexpr int kSales = 2500;

class Crash : public SeededServerTest {
protected:
    // A till that sold a product kSales times, one unit each.
    QString sellMany(TestTill& till) {
        const QString product = till.addProduct("Paracetamol 500mg", kSales + 10);
        for (int i = 0; i < kSales; ++i) {
            till.sell(product, 1);
        }
        return product;
    }

    // Runs the till's exchange as a program of its own and kills it, each run a random few
    // milliseconds later than the one before, so that the kills fall from its start to its
    // end; then lets it run to its end. Gives how many runs were killed before the exchange
    // could finish.
    int killWhileSyncing(TestTill& till) {
        till.close();
        int killed = 0;
        int delay = 5;
        for (int attempt = 0; attempt < 60; ++attempt) {
            delay += 5 + static_cast<int>(_random.bounded(25));
            QProcess process;
            process.start(QStringLiteral(SYNC_TILL_PROGRAM),
                          {till.folder(), QString::fromStdString(_database), till.code()});
            if (!process.waitForStarted()) {
                ADD_FAILURE() << "sync_till did not start";
                break;
            }
            if (process.waitForFinished(delay)) {
                EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
                break;  // it finished before the kill: nothing left to cut
            }
            process.kill();
            process.waitForFinished();
            ++killed;
        }
        QProcess last;
        last.start(QStringLiteral(SYNC_TILL_PROGRAM),
                   {till.folder(), QString::fromStdString(_database), till.code()});
        EXPECT_TRUE(last.waitForFinished(300000));
        EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
        EXPECT_TRUE(last.readAllStandardOutput().contains("done"));
        till.restart();
        return killed;
    }

    std::int64_t serverRecordsOf(const char* box) const {
        return connect()
            ->exec("SELECT count(*) FROM velastra.records WHERE box = $1",
                   {sync::PgParam::text(box)})
            .number(0, 0);
    }

    void expectServerHoldsEachRecordOnce(TestTill& till) {
        for (const char* box : {boxes::kSales, boxes::kStockLog, boxes::kProducts}) {
            EXPECT_EQ(serverRecordsOf(box),
                      static_cast<std::int64_t>(boxContents(till.shop(), box).size()))
                << box;
        }
    }
};

TEST_F(Crash, ATillKilledInTheMiddleOfAPushAndOfAPullLosesAndRepeatsNothing) {
    TestTill& a = till("A");
    a.link();
    const QString product = sellMany(a);
    const int pushKills = killWhileSyncing(a);
    EXPECT_GT(pushKills, 0) << "every run finished before its kill";
    std::cout << "push killed " << pushKills << " times\n";
    expectServerHoldsEachRecordOnce(a);
    EXPECT_EQ(sync::unsentCount(a.shop()), 0U);

    TestTill& b = till("B");
    b.link();
    const int pullKills = killWhileSyncing(b);
    EXPECT_GT(pullKills, 0) << "every run finished before its kill";
    std::cout << "pull killed " << pullKills << " times\n";
    for (const char* box : {boxes::kSales, boxes::kStockLog, boxes::kUsers}) {
        EXPECT_EQ(boxContents(b.shop(), box), boxContents(a.shop(), box)) << box;
    }
    const std::optional<Record> atB = ProductsRepo::get(b.shop(), product);
    ASSERT_TRUE(atB);
    EXPECT_EQ(fieldWhole(*atB, "stock", -1), 10) << "each movement applied once";
    expectServerHoldsEachRecordOnce(b);
}

TEST_F(Crash, TheServerRestartedInTheMiddleOfAPushLosesAndRepeatsNothing) {
    const char* clusters = std::getenv("PG_CLUSTER_CONF_ROOT");
    const char* version = std::getenv("PGVERSION");
    if (clusters == nullptr || version == nullptr) {
        GTEST_SKIP() << "not run by pg_virtualenv: no server of the test's own to restart";
    }
    TestTill& a = till("A");
    a.link();
    sellMany(a);

    std::atomic<bool> restarted = false;
    std::thread restart([&] {
        // Once the first batch has landed, the server stops at once (as pulled from the
        // socket): pg_ctlcluster itself starts too slowly to land inside the push.
        auto watcher = connect();
        const std::string dataDirectory(watcher->exec("SHOW data_directory").bytes(0, 0));
        for (int tries = 0; tries < 30000; ++tries) {
            if (watcher->exec("SELECT count(*) FROM velastra.records").number(0, 0) > 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        watcher.reset();
        std::ifstream pidFile(dataDirectory + "/postmaster.pid");
        pid_t server = 0;
        pidFile >> server;
        ASSERT_GT(server, 0);
        ::kill(server, SIGQUIT);  // immediate shutdown
        while (::kill(server, 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::string command = std::string("pg_ctlcluster ") + version + " regress start";
        EXPECT_EQ(std::system(command.c_str()), 0);
        restarted = true;
    });
    int failures = 0;
    std::size_t unsentWhenCut = 0;
    // Tried again as the sync worker does, until a whole cycle goes through after the restart.
    for (;;) {
        try {
            const bool afterRestart = restarted;
            a.sync();
            if (afterRestart) {
                break;
            }
        } catch (const std::exception&) {
            if (failures++ == 0) {
                unsentWhenCut = sync::unsentCount(a.shop());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_LT(failures, 100);
    }
    restart.join();
    EXPECT_GT(unsentWhenCut, 0U) << "the restart came after the push";
    std::cout << "cut with " << unsentWhenCut << " of " << 2 * kSales + 1 << " unsent\n";
    expectServerHoldsEachRecordOnce(a);
    EXPECT_EQ(sync::unsentCount(a.shop()), 0U);
}

}  // namespace
}  // namespace velastra::test
