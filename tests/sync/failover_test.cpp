// A shop's server with a streaming-replication standby, on two clusters of the test's own: the
// tills list both; when the primary is lost with commits the standby never received and the
// standby is promoted, the tills go on with it, and what they had sent and was lost there is
// sent again.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <memory>

#include "common/box_names.h"
#include "expenses/expenses_repo.h"
#include "local_cluster.h"
#include "products/products_repo.h"
#include "server_fixture.h"
#include "store/settings_keys.h"
#include "sync/pg_connection.h"
#include "sync/server_link.h"
#include "sync/server_schema.h"
#include "sync/sync_controller.h"
#include "sync/sync_cycle.h"
#include "sync/sync_state.h"
#include "sync/till_link.h"

namespace velastra::test {
namespace {

// Builds a primary, its standby and two linked tills for each Failover test, then takes the
// primary away and compares tills and promoted server by record keys. Both tests follow the same
// order: let the standby replay a common base, cut replication, make changes that only the primary
// receives, stop it, sell on, promote the standby. One test calls each sync itself through
// ChainTill, so it can check every step; the other leaves the syncing to SyncController and waits
// for the outcome. The last test needs no cluster and checks how long a till remembers the edits
// it sent.
constexpr const char* kDatabase = "rede";
constexpr const char* kPassword = "segredo-do-servidor";

// Waits until the standby has replayed everything the primary has written so far.
void waitForReplay(LocalCluster& primary, LocalCluster& standby) {
    // The position is read once, so later writes on the primary do not move the target. WAL
    // belongs to the whole cluster, which is why a connection to the postgres database will do for
    // both servers.
    const std::string written(sync::PgConnection(primary.ownerOptions("postgres"))
                                  .exec("SELECT pg_current_wal_lsn()::text")
                                  .bytes(0, 0));
    sync::PgConnection reader(standby.ownerOptions("postgres"));
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const sync::PgResult caught = reader.exec("SELECT pg_last_wal_replay_lsn() >= $1::pg_lsn",
                                                  {sync::PgParam::text(written)});
        // The boolean arrives in binary form: one byte, 1 for true.
        if (caught.bytes(0, 0) == std::string_view("\x01", 1)) {
            return;
        }
        QThread::msleep(50);
    }
    // FAIL returns from the function it stands in, which must therefore return void.
    FAIL() << "the standby did not catch up";
}

// A till whose link lists the primary and the standby.
struct ChainTill {
    // Empty until SetUp fills it, because the map creates its entry first.
    std::unique_ptr<TestTill> till;
    // Login made by addTill on the server, kept until SetUp links the till with it.
    sync::TillAccount account;

    // Opens a new connection on each call, so the first call after a promotion can reach the new
    // primary with the same link. The till must be linked already, as the link is used without a
    // check. Connection errors pass to the caller, and one test relies on that.
    sync::CycleResult sync() {
        const std::optional<sync::ServerLink> link = sync::readServerLink(till->shop());
        sync::PgConnection connection(link->connectionOptions(till->passwordFile()));
        return sync::syncOnce(till->shop(), connection, till->code().toStdString());
    }
};

std::vector<std::string> keysOf(Shop& shop, const char* box) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : boxContents(shop, box)) {
        keys.push_back(key);
    }
    return keys;
}

class Failover : public ::testing::Test {
protected:
    void SetUp() override {
        primary = std::make_unique<LocalCluster>(kPassword);
        primary->start();
        {
            sync::PgConnection owner(primary->ownerOptions("postgres"));
            owner.run(std::string("CREATE DATABASE ") + kDatabase);
            // A second connection is needed because the first cannot be to a database that does
            // not exist yet.
            sync::PgConnection chain(primary->ownerOptions(kDatabase));
            sync::createOrUpgradeSchema(chain);
            sync::addBranch(chain, "1", "Baixa");
            for (const char* code : {"A", "B"}) {
                ChainTill& made = tills[code];
                made.till = std::make_unique<TestTill>(kDatabase, code);
                made.account = sync::addTill(chain, "1", code, true);
            }
        }
        // Made from the primary, which therefore has to exist and run first.
        standby = std::make_unique<LocalCluster>(*primary, kPassword);
        standby->start();
        // Linking comes last because each link stores the ports of both clusters.
        for (auto& [code, at] : tills) {
            sync::ServerLink link;
            link.host = "127.0.0.1";
            link.port = primary->port();
            link.standbyHost = "127.0.0.1";
            link.standbyPort = standby->port();
            link.database = kDatabase;
            link.user = QString::fromStdString(at.account.account);
            link.tillCode = code;
            const QString password = QString::fromStdString(at.account.password);
            // Here the password is given directly; later connections take it from the till's
            // password file.
            sync::PgConnection connection(link.linkingOptions(password));
            sync::linkTill(at.till->shop(), connection, link, password, at.till->passwordFile());
        }
    }

    // The standby stops receiving: what follows reaches the primary alone.
    void cutReplication() {
        sync::PgConnection reader(standby->ownerOptions("postgres"));
        // ALTER SYSTEM only writes the setting down; the reload on the next line makes the running
        // standby take it up.
        reader.run("ALTER SYSTEM SET primary_conninfo = ''");
        reader.run("SELECT pg_reload_conf()");
    }

    // The keys of a box's live records on the server now primary.
    std::vector<std::string> serverKeys(const char* box) {
        sync::PgConnection promoted(standby->ownerOptions(kDatabase));
        // Sorted by key because the callers compare whole vectors, where the order counts.
        const sync::PgResult held = promoted.exec(
            "SELECT key FROM velastra.records WHERE box = $1 AND entry IS NOT NULL ORDER BY key",
            {sync::PgParam::text(box)});
        std::vector<std::string> keys;
        for (int row = 0; row < held.rows(); ++row) {
            keys.emplace_back(held.bytes(row, 0));
        }
        return keys;
    }

    std::unique_ptr<LocalCluster> primary;
    std::unique_ptr<LocalCluster> standby;
    // Declared after the clusters, so it is destroyed before them and the tills go while their
    // servers still exist. Asking for a code SetUp did not create would add an entry with no till.
    std::map<QString, ChainTill> tills;
};

TEST_F(Failover, ThePromotedStandbyGetsBackWhatTheTillsHadSentAndItLacks) {
    ChainTill& a = tills["A"];
    ChainTill& b = tills["B"];
    const QString product = a.till->addProduct("Paracetamol 500mg", 100);
    a.till->sell(product, 2);
    a.sync();
    b.sync();
    // Fixes the base the standby has for certain: the product and the first sale. Cutting before
    // this could lose those too.
    waitForReplay(*primary, *standby);
    cutReplication();  // what follows reaches the primary alone, and is acknowledged
    for (int i = 0; i < 3; ++i) {
        a.till->sell(product, 1);
    }
    // An edit and an expense join the three sales, so the loss covers a changed record as well as
    // new ones.
    ProductsRepo::update(a.till->shop(), product, Record{{"priceUnit", Value(7.5)}});
    ExpensesRepo::create(a.till->shop(), "Limpeza", "u_admin", 120.0);
    EXPECT_GT(a.sync().sent, 0U);
    b.sync();
    // B now also holds sales that the standby lacks, so both tills are ahead of the server they
    // will move to.
    EXPECT_EQ(keysOf(b.till->shop(), boxes::kSales), keysOf(a.till->shop(), boxes::kSales));

    // The primary is lost; while the standby is not yet promoted the tills sell alone.
    primary->stop();
    b.till->sell(product, 1);
    // The sale just made at B stays unsent through this failure and must reach the server after
    // the promotion.
    EXPECT_THROW(b.sync(), sync::PgError) << "a standby only reads";
    standby->promote();

    // A sends again what the new primary lacks, B adds its own sale and catches up, and A's second
    // sync fetches that sale. Only then can a further sync of A have nothing to send.
    a.sync();
    b.sync();
    a.sync();
    EXPECT_EQ(a.sync().sent, 0U) << "nothing is sent twice";

    // Everything each till holds is on the new primary, once.
    for (const char* box : {boxes::kSales, boxes::kStockLog, boxes::kExpenses}) {
        const std::vector<std::string> keys = serverKeys(box);
        EXPECT_EQ(keys, keysOf(a.till->shop(), box)) << box;
        EXPECT_EQ(keys, keysOf(b.till->shop(), box)) << box;
    }
    // One sale before the cut, three after it and one at B while the primary was down.
    EXPECT_EQ(keysOf(a.till->shop(), boxes::kSales).size(), 5U);
    for (ChainTill* at : {&a, &b}) {
        const std::optional<Record> stored = ProductsRepo::get(at->till->shop(), product);
        ASSERT_TRUE(stored);
        EXPECT_EQ(fieldReal(*stored, "priceUnit"), 7.5) << "the edit lost with the primary";
        EXPECT_EQ(fieldWhole(*stored, "stock", 0), 100 - 2 - 3 - 1);
    }
}

TEST_F(Failover, TillsRunningAsTheProgramRunsThemGoOnWithThePromotedStandby) {
    ChainTill& a = tills["A"];
    ChainTill& b = tills["B"];
    const QString product = a.till->addProduct("Ibuprofeno 400mg", 50);
    sync::SyncController atA(a.till->shop(), a.till->passwordFile());
    sync::SyncController atB(b.till->shop(), b.till->passwordFile());
    // Compares the tills only with each other, so it means something only after a sale has made
    // them differ.
    const auto holdsAll = [&] {
        return keysOf(b.till->shop(), boxes::kSales) == keysOf(a.till->shop(), boxes::kSales) &&
               keysOf(b.till->shop(), boxes::kStockLog) == keysOf(a.till->shop(), boxes::kStockLog);
    };
    a.till->sell(product, 1);
    ASSERT_TRUE(waitFor(holdsAll));
    waitForReplay(*primary, *standby);
    cutReplication();
    a.till->sell(product, 2);
    ASSERT_TRUE(waitFor(holdsAll));

    primary->stop();
    // Waits until A has noticed the loss, so that its next sale is made without a server.
    ASSERT_TRUE(waitFor([&] { return atA.statusText().startsWith("Sem ligação"); }))
        << ss(atA.statusText());
    a.till->sell(product, 3);
    b.till->sell(product, 4);
    standby->promote();
    ASSERT_TRUE(waitFor(
        [&] {
            // Tills that agree do not prove that the server has the records, so its sales are
            // compared as well.
            return holdsAll() && serverKeys(boxes::kSales) == keysOf(a.till->shop(), boxes::kSales);
        },
        40))
        << ss(atA.statusText()) << " / " << ss(atB.statusText());
    EXPECT_EQ(keysOf(a.till->shop(), boxes::kSales).size(), 4U);
    for (ChainTill* at : {&a, &b}) {
        // Every sale must count once at both tills: 50 less 1, 2, 3 and 4 leaves 40.
        EXPECT_EQ(fieldWhole(*ProductsRepo::get(at->till->shop(), product), "stock", 0),
                  50 - 1 - 2 - 3 - 4);
    }
}

TEST(SentEdits, AreKeptForTheLastPushesAloneAndWrittenOnlyWithNewOnes) {
    TestTill till("", "A");
    Shop& shop = till.shop();
    sync::noteSentEdits(shop, 1, {{1, "products", "p_old"}});
    sync::noteSentEdits(shop, 2, {{2, "users", "u_1"}});
    const std::uint64_t written = shop.box(settings::kBox)->fileSize();
    // With K kept pushes, noting push 1 + K leaves 2 to 1 + K: the edit of push 1 drops out and
    // that of push 2 is the oldest to stay.
    sync::noteSentEdits(shop, 1 + sync::kKeptPushes,
                        {{1 + sync::kKeptPushes, "products", "p_new"}});
    EXPECT_EQ(sync::sentEdits(shop),
              (std::vector<sync::SentEdit>{{2, "users", "u_1"},
                                           {1 + sync::kKeptPushes, "products", "p_new"}}));
    // Growth of the settings file shows that noting the new edit was written to disk.
    EXPECT_GT(shop.box(settings::kBox)->fileSize(), written);
    till.restart();
    // Goes through till.shop() again, since the reference above was taken before the restart.
    EXPECT_EQ(sync::sentEdits(till.shop()).size(), 2U) << "kept in the boxes";
}

}  // namespace
}  // namespace velastra::test
