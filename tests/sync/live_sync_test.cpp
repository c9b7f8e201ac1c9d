// Linked tills as the program runs them: the exchange on its worker thread, woken by the
// server, through a relay that the test cuts.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdlib>

#include "common/box_names.h"
#include "server_fixture.h"
#include "sync/last_contact.h"
#include "sync/sync_controller.h"
#include "tcp_relay.h"

namespace velastra::test {
namespace {

class LiveSync : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        const char* port = std::getenv("PGPORT");
        _relay = std::make_unique<TcpRelay>("127.0.0.1",
                                            static_cast<quint16>(port ? std::atoi(port) : 5432));
    }
    void TearDown() override {
        // The relay first: it forwards on this thread, so a worker in the middle of an exchange
        // through it would otherwise wait for it while this thread waits for the worker.
        _relay.reset();
        _controllers.clear();
        ServerTest::TearDown();
    }

    sync::SyncController& start(TestTill& till) {
        till.link(_relay->port());
        _controllers.push_back(
            std::make_unique<sync::SyncController>(till.shop(), till.passwordFile()));
        return *_controllers.back();
    }

    std::unique_ptr<TcpRelay> _relay;
    std::vector<std::unique_ptr<sync::SyncController>> _controllers;
};

bool holds(TestTill& till, const char* box, const QString& key) {
    return till.shop().box(box)->containsKey(ss(key));
}

TEST_F(LiveSync, ASaleReachesTheOtherTillAndTheStatusFollowsTheServer) {
    TestTill& a = till("A");
    TestTill& b = till("B");
    sync::SyncController& atA = start(a);
    sync::SyncController& atB = start(b);
    ASSERT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }))
        << atA.statusText().toStdString();

    const QString product = a.addProduct("Paracetamol 500mg", 30);
    const QString sale = a.sell(product, 2);
    ASSERT_TRUE(waitFor([&] { return holds(b, boxes::kSales, sale); }));
    EXPECT_TRUE(waitFor([&] {
        return fieldWhole(*asRecord(b.shop().box(boxes::kProducts)->read(ss(product))), "stock",
                          0) == 28;
    }));

    // The server goes away for a while; the till goes on selling.
    _relay->down();
    std::vector<QString> offline;
    for (int i = 0; i < 3; ++i) {
        offline.push_back(a.sell(product, 1));
    }
    ASSERT_TRUE(waitFor([&] { return atA.statusText().startsWith("Sem ligação desde "); }))
        << atA.statusText().toStdString();
    EXPECT_TRUE(waitFor([&] {
        return atA.statusText().endsWith("por enviar") &&
               !atA.statusText().endsWith(" 0 registos por enviar");
    })) << atA.statusText().toStdString();
    EXPECT_FALSE(holds(b, boxes::kSales, offline.back()));

    _relay->up();
    ASSERT_TRUE(waitFor([&] {
        for (const QString& key : offline) {
            if (!holds(b, boxes::kSales, key)) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }));
    EXPECT_TRUE(waitFor([&] { return atB.statusText() == "Servidor: ligado"; }));
    EXPECT_TRUE(waitFor([&] {
        return fieldWhole(*asRecord(b.shop().box(boxes::kProducts)->read(ss(product))), "stock",
                          0) == 25;
    }));
}

TEST_F(LiveSync, AConnectionCutInTheMiddleOfAPushLosesNothingAndRepeatsNothing) {
    TestTill& a = till("A");
    TestTill& b = till("B");
    sync::SyncController& atA = start(a);
    start(b);
    ASSERT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }));
    const QString product = a.addProduct("Ibuprofeno", 100);
    ASSERT_TRUE(waitFor([&] { return holds(b, boxes::kProducts, product); }));

    // The next push is cut a few hundred bytes in, inside its transaction.
    _relay->cutAfter(_relay->forwarded() + 700);
    std::vector<QString> sales;
    for (int i = 0; i < 20; ++i) {
        sales.push_back(a.sell(product, 1));
    }
    ASSERT_TRUE(waitFor([&] {
        for (const QString& key : sales) {
            if (!holds(b, boxes::kSales, key)) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_EQ(_relay->cuts(), 1);
    EXPECT_TRUE(waitFor([&] {
        return boxContents(a.shop(), boxes::kStockLog) == boxContents(b.shop(), boxes::kStockLog);
    }));
    EXPECT_EQ(boxContents(a.shop(), boxes::kSales), boxContents(b.shop(), boxes::kSales));
    EXPECT_EQ(serverRecords(), static_cast<std::int64_t>(1 + 20 + 21))
        << "the product, the sales and their movements with the first entry, each once";
    EXPECT_EQ(fieldWhole(*asRecord(b.shop().box(boxes::kProducts)->read(ss(product))), "stock", 0),
              80);
}

// A path to the server that goes dead without closing (a router that stops forwarding): the
// status line stops saying "ligado" within seconds, and the till gives the silent connection
// up for a new one rather than waiting for hours.
TEST_F(LiveSync, APathGoneSilentIsNamedAndGivenUpForANewConnection) {
    TestTill& a = till("A");
    TestTill& b = till("B");
    sync::SyncController& atA = start(a);
    start(b);
    ASSERT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }));
    const QString product = a.addProduct("Paracetamol 500mg", 30);
    ASSERT_TRUE(waitFor([&] { return holds(b, boxes::kProducts, product); }));

    _relay->silence();
    const QString sale = a.sell(product, 1);
    EXPECT_TRUE(waitFor([&] { return atA.statusText().startsWith("Sem ligação desde "); }, 20))
        << atA.statusText().toStdString();
    EXPECT_TRUE(waitFor([&] { return holds(b, boxes::kSales, sale); }, 120));
    EXPECT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }, 10));
}

// A server that refuses to write (its database made read-only, its disk full) is named on the
// status line with what waits to be sent, and the till goes on when it writes again.
TEST_F(LiveSync, AServerThatRefusesToWriteIsNamedWithWhatWaitsToBeSent) {
    TestTill& a = till("A");
    sync::SyncController& atA = start(a);
    ASSERT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }));
    const QString product = a.addProduct("Paracetamol 500mg", 30);
    ASSERT_TRUE(waitFor([&] { return serverRecords() > 0; }));

    sync::PgConnection other(serverOptions("postgres"));
    const auto restart = [&](const char* setting) {
        other.run("ALTER DATABASE " + _database + " " + setting);
        other.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1",
                   {sync::PgParam::text(_database)});
    };
    restart("SET default_transaction_read_only = on");
    const QString sale = a.sell(product, 1);
    ASSERT_GE(sync::unsentCount(a.shop()), 2u);
    EXPECT_TRUE(waitFor([&] {
        return atA.statusText() ==
               QString(
                   "O servidor só aceita leituras (base de dados só de leitura). %1 registos "
                   "por enviar.")
                   .arg(sync::unsentCount(a.shop()));
    })) << atA.statusText().toStdString();

    restart("RESET default_transaction_read_only");
    EXPECT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }))
        << atA.statusText().toStdString();
    EXPECT_TRUE(waitFor([&] {
        return connect()
                   ->exec("SELECT count(*) FROM velastra.records WHERE key = $1",
                          {sync::PgParam::text(ss(sale))})
                   .number(0, 0) == 1;
    }));
}

// Out of reach, a till knows when it last finished an exchange with its server, which the
// reports name; it keeps that moment for its next run, which may start out of reach.
TEST_F(LiveSync, OutOfReachTheTillKnowsItsLastContactAcrossRuns) {
    TestTill& a = till("A");
    sync::SyncController& first = start(a);
    ASSERT_TRUE(waitFor([&] { return first.statusText() == "Servidor: ligado"; }))
        << first.statusText().toStdString();
    EXPECT_FALSE(first.outOfTouchSince().has_value());
    const QDateTime lastKnownInTouch = QDateTime::currentDateTime();

    _relay->down();
    ASSERT_TRUE(waitFor([&] { return first.statusText().startsWith("Sem ligação desde "); }))
        << first.statusText().toStdString();
    const std::optional<QDateTime> since = first.outOfTouchSince();
    ASSERT_TRUE(since.has_value());
    ASSERT_TRUE(since->isValid());
    // An exchange finishes every second while in touch.
    EXPECT_GE(*since, lastKnownInTouch.addSecs(-3));
    EXPECT_LE(*since, QDateTime::currentDateTime());
    EXPECT_EQ(sync::readLastContact(a.shop()), *since);

    // The next run starts out of reach and says the same moment.
    _controllers.clear();
    _controllers.push_back(std::make_unique<sync::SyncController>(a.shop(), a.passwordFile()));
    sync::SyncController& second = *_controllers.back();
    EXPECT_EQ(second.outOfTouchSince(), since);
    ASSERT_TRUE(waitFor([&] { return second.statusText().startsWith("Sem ligação desde "); }))
        << second.statusText().toStdString();
    EXPECT_EQ(second.outOfTouchSince(), since);

    // Back in touch: nothing is missing, and the new contact is kept.
    _relay->up();
    ASSERT_TRUE(waitFor([&] { return second.statusText() == "Servidor: ligado"; }))
        << second.statusText().toStdString();
    EXPECT_FALSE(second.outOfTouchSince().has_value());
    EXPECT_GT(sync::readLastContact(a.shop()), *since);
}

}  // namespace
}  // namespace velastra::test
