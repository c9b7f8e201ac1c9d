// What a till's own login can do to the other tills, tried by hand as a dishonest cashier who
// read the till's password file would: nothing erases or rewrites a record once the server
// holds it, nothing counts in the chain's figures unless its facts hold together, and nothing
// a login holds open makes the other tills wait for long.
#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include "common/box_names.h"
#include "expenses/expenses_repo.h"
#include "products/products_repo.h"
#include "server_fixture.h"
#include "sync/server_exchange.h"
#include "till/sale_void.h"

namespace velastra::test {
namespace {

using Clock = std::chrono::steady_clock;

// Both helpers read through the fixture's own connection, not a till's login, so what they report
// doesn't depend on what the login under test may see or do.
class HostileTill : public ServerTest {
protected:
    // The server's copy of a record: its entry and identity, who wrote it and who voided it.
    struct Held {
        std::string entry;
        std::string identity;
        // The query turns a null in either of these two columns into an empty string, so an empty
        // voidedBy on a record that was found means nobody has voided it.
        std::string writtenBy;
        std::string voidedBy;
    };
    // Looks by box and key without naming a branch, so it answers only when exactly one row
    // matches. Otherwise all four fields come back empty, and two such answers compare equal. A
    // caller must therefore check that the entry isn't empty before using it as the "before" of a
    // comparison.
    Held held(const char* box, const std::string& key) {
        const sync::PgResult row = connect()->exec(
            "SELECT entry, identity, coalesce(written_by, ''), coalesce(voided_by, '') "
            "FROM velastra.records WHERE box = $1 AND key = $2",
            {sync::PgParam::text(box), sync::PgParam::text(key)});
        if (row.rows() != 1) {
            return {};
        }
        return {std::string(row.bytes(0, 0)), std::string(row.bytes(0, 1)),
                std::string(row.bytes(0, 2)), std::string(row.bytes(0, 3))};
    }

    // Takes the figure from the server's own function, so a forged sale that got in would show
    // here. The range from 2000 to 2100 takes in today's sales and the forged one dated 2020. The
    // JSON field comes out as text, hence the cast before it's read as a number.
    std::int64_t salesCents() {
        return connect()
            ->exec(
                "SELECT (velastra.period_figures(NULL, '2000-01-01', '2100-01-01')"
                "->>'salesCents')::int8")
            .number(0, 0);
    }
};

// Builds the seven parameters of kPushOneByHand, in the order the statement takes them. An entry
// of nullopt goes as SQL NULL, which is how the attempts ask for an erasure; an empty string would
// be a different request. Entry and identity travel as raw bytes, the rest as text. Stage 0 is a
// record as first written, and the void attempt raises it to 1.
std::vector<sync::PgParam> change(const char* box, const std::string& key,
                                  std::optional<std::string> entry, std::string identity,
                                  int stage = 0, std::optional<std::string> day = {},
                                  std::optional<std::string> facts = {}) {
    return {sync::PgParam::text(box),
            sync::PgParam::text(key),
            entry ? sync::PgParam::raw(*entry) : sync::PgParam::none(),
            sync::PgParam::raw(identity),
            sync::PgParam::text(std::to_string(stage)),
            day ? sync::PgParam::text(*day) : sync::PgParam::none(),
            facts ? sync::PgParam::text(*facts) : sync::PgParam::none()};
}

// A makes one record of each kind, B tries every attempt on them by hand, and then the server,
// both tills and the chain's figure are compared with what was noted before. It ends with a
// genuine void, so that a server which simply turned everything away would fail too.
TEST_F(HostileTill, NoWayOfATillsLoginErasesOrRewritesAnotherTillsRecords) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Paracetamol 500mg", 100, 25.0);
    a.sync();
    const QString sale = a.sell(product, 2);
    const QString expense = ExpensesRepo::create(a.shop(), "Limpeza", "u_admin", 150.0);
    a.sync();
    b.sync();
    const std::string saleKey = ss(sale);
    std::string movementKey;
    // The product's opening stock leaves a movement of its own, so the sale's movement is picked
    // out by its reason.
    for (const auto& [key, value] : boxContents(a.shop(), boxes::kStockLog)) {
        if (fieldText(value.map(), "reason") == "Venda") {
            movementKey = key;
        }
    }
    ASSERT_FALSE(movementKey.empty());
    const Held saleBefore = held(boxes::kSales, saleKey);
    const Held movementBefore = held(boxes::kStockLog, movementKey);
    const Held expenseBefore = held(boxes::kExpenses, ss(expense));
    ASSERT_FALSE(saleBefore.entry.empty());
    EXPECT_EQ(saleBefore.writtenBy, "A");
    const std::int64_t figuresBefore = salesCents();
    // Two units at 25.00 make 50.00, which is 5000 cents.
    EXPECT_EQ(figuresBefore, 5000);

    const std::string day = QDate::currentDate().toString(Qt::ISODate).toStdString();
    const std::string at = std::to_string(QDateTime::currentSecsSinceEpoch());
    // Builds facts with one item, paid exactly and without change. The numbers are passed as text
    // and pasted in as they are, so a case can put one value out of line and leave the rest
    // consistent: cents "900000" with itemCents "1" claims a total of 9000.00 for an item of 0.01.
    const auto saleFacts = [&](const std::string& till, const std::string& cents,
                               const std::string& itemCents, const std::string& receipt) {
        return "{\"cents\":" + cents +
               ",\"pay\":\"Dinheiro\",\"items\":[{\"id\":\"p\",\"name\":"
               "\"x\",\"units\":1,\"cents\":" +
               itemCents + "}],\"received\":" + cents + ",\"change\":0,\"till\":\"" + till +
               "\",\"receiptNo\":" + receipt + ",\"at\":" + at + "}";
    };

    struct Attempt {
        const char* what;
        std::string sql;
        std::vector<sync::PgParam> params;
        // Refusal first, then answer: a statement that PostgreSQL rejects gives an error code and
        // no answer, while a push that runs gives an answer and no code.
        Outcome expected;
    };
    // The answers follow a pattern. A change that keeps the stored identity is "older", even the
    // void at stage 1, whose total is 1 cent and not 5000. Another identity under a held key is a
    // "clash". A new key whose facts don't hold is "refused". In the amount cases the sums agree,
    // so only the size is wrong: 100000000000 cents are 1000000000.00. The last three go round the
    // push statement and meet 42501, PostgreSQL's code for insufficient privilege.
    const std::vector<Attempt> attempts = {
        {"erase A's sale",
         kPushOneByHand,
         change(boxes::kSales, saleKey, std::nullopt, saleBefore.identity),
         {"", "older"}},
        {"rewrite A's sale under its identity",
         kPushOneByHand,
         change(boxes::kSales, saleKey, "0.01", saleBefore.identity),
         {"", "older"}},
        {"void A's sale with another total",
         kPushOneByHand,
         change(boxes::kSales, saleKey, "voided", saleBefore.identity, 1, day,
                saleFacts("A", "1", "1", "1")),
         {"", "older"}},
        {"rewrite A's sale under another identity",
         kPushOneByHand,
         change(boxes::kSales, saleKey, "other", "other"),
         {"", "clash"}},
        {"rewrite A's movement",
         kPushOneByHand,
         change(boxes::kStockLog, movementKey, "+100", "+100"),
         {"", "clash"}},
        {"erase A's movement",
         kPushOneByHand,
         change(boxes::kStockLog, movementKey, std::nullopt, movementBefore.identity),
         {"", "older"}},
        {"erase A's expense",
         kPushOneByHand,
         change(boxes::kExpenses, ss(expense), std::nullopt, expenseBefore.identity),
         {"", "older"}},
        {"push a sale under A's code",
         kPushOneByHand,
         change(boxes::kSales, "sale_forged_1", "forged", "forged", 0, day,
                saleFacts("A", "5000", "5000", "7")),
         {"", "refused"}},
        {"push a sale of a billion meticais",
         kPushOneByHand,
         change(boxes::kSales, "sale_forged_2", "forged", "forged", 0, day,
                saleFacts("B", "100000000000", "100000000000", "7")),
         {"", "refused"}},
        {"push a sale whose items do not add up",
         kPushOneByHand,
         change(boxes::kSales, "sale_forged_3", "forged", "forged", 0, day,
                saleFacts("B", "900000", "1", "7")),
         {"", "refused"}},
        {"push a sale numbered 2^53",
         kPushOneByHand,
         change(boxes::kSales, "sale_forged_4", "forged", "forged", 0, day,
                saleFacts("B", "100", "100", "9007199254740992")),
         {"", "refused"}},
        {"push a sale dated a year from its moment",
         kPushOneByHand,
         change(boxes::kSales, "sale_forged_5", "forged", "forged", 0, "2020-01-01",
                saleFacts("B", "100", "100", "7")),
         {"", "refused"}},
        {"push an expense of a billion meticais",
         kPushOneByHand,
         change(boxes::kExpenses, "exp_forged", "forged", "forged", 0, day,
                "{\"cents\":100000000000}"),
         {"", "refused"}},
        {"call the store of one change directly",
         "SELECT velastra.put_one(t, 1, 'sales', $1, NULL, NULL, 0::int2, NULL, NULL, NULL) "
         "FROM velastra.tills t",
         {sync::PgParam::text(saleKey)},
         {"42501", ""}},
        {"delete the records", "DELETE FROM velastra.records", {}, {"42501", ""}},
        {"change the audit", "UPDATE velastra.records SET written_by = 'B'", {}, {"42501", ""}},
    };
    // This is B's own login, and the attempts share it in order, so each one meets the records as
    // the earlier ones left them.
    auto db = b.connect();
    for (const Attempt& attempt : attempts) {
        const Outcome outcome = runAs(*db, attempt.sql, attempt.params);
        EXPECT_EQ(outcome.refusal, attempt.expected.refusal) << attempt.what;
        EXPECT_EQ(outcome.answer, attempt.expected.answer) << attempt.what;
    }

    // The server and every till, the one that made them included, keep them as they were.
    syncAll();
    EXPECT_EQ(held(boxes::kSales, saleKey).entry, saleBefore.entry);
    EXPECT_EQ(held(boxes::kStockLog, movementKey).entry, movementBefore.entry);
    EXPECT_EQ(held(boxes::kExpenses, ss(expense)).entry, expenseBefore.entry);
    // One forged sale counted would show here: the one with items that don't add up would bring
    // 5000 to 905000.
    EXPECT_EQ(salesCents(), figuresBefore);
    for (TestTill* till : {&a, &b}) {
        const auto sales = boxContents(till->shop(), boxes::kSales);
        // Must stop the test on failure, because at() on the next line throws for a missing key.
        ASSERT_TRUE(sales.contains(saleKey)) << till->code().toStdString();
        EXPECT_EQ(fieldReal(sales.at(saleKey).map(), "total"), 50.0);
        EXPECT_TRUE(boxContents(till->shop(), boxes::kStockLog).contains(movementKey));
        EXPECT_TRUE(boxContents(till->shop(), boxes::kExpenses).contains(ss(expense)));
    }

    // A void at another till is a raised stage: taken, with who voided it.
    voidSale(b.shop(), sale, "Engano", "u_admin");
    // The void exists only in B's shop until this exchange carries it to the server.
    b.sync();
    const Held voided = held(boxes::kSales, saleKey);
    // Voiding adds a name and leaves the writer's in place, so both tills stay on record.
    EXPECT_EQ(voided.writtenBy, "A");
    EXPECT_EQ(voided.voidedBy, "B");
    EXPECT_EQ(salesCents(), 0);
}

// C's login holds an advisory lock in one session and an open transaction in another while A
// pushes a sale. A's push must return within three seconds, and B must receive the sale once the
// server has ended C's transaction.
TEST_F(HostileTill, ALockOrATransactionHeldByHandMakesNoOtherTillWaitForLong) {
    auto [a, b] = linkedTills();
    TestTill& c = till("C");
    c.link();
    const QString product = a.addProduct("Ibuprofeno 400mg", 100);
    syncAll();

    // The chain-wide lock of old, taken by hand, and a push left open in its transaction.
    auto locker = c.connect();
    // An advisory lock taken this way belongs to the session, not to a transaction, so it stays
    // held for as long as this connection is open.
    locker->exec("SELECT pg_advisory_lock(7377001)");
    auto holder = c.connect();
    holder->run("BEGIN");
    // The answer "stored" proves that the open transaction has really written something; without
    // it the rest of the test could pass with nothing held.
    ASSERT_EQ(
        runAs(*holder, kPushOneByHand, change(boxes::kExpenses, "exp_held", "held", "held")).answer,
        "stored");

    const QString sale = a.sell(product, 1);
    const Clock::time_point start = Clock::now();
    // Runs on a thread of its own so that the wait can be timed. The launch policy matters: a
    // deferred call would never become ready in wait_for.
    auto pushed = std::async(std::launch::async, [&] { return a.sync().sent; });
    if (pushed.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        // Ending C's sessions frees whatever they hold, so the stuck push can finish. The future's
        // destructor waits for its thread, and without this the test would hang instead of
        // failing.
        connect()->exec(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE usename = $1",
            {sync::PgParam::text(c.account())});
        pushed.wait();
        FAIL() << "a till's push waited for a lock held by another till's login";
    }
    EXPECT_GT(pushed.get(), 0u);

    // The open transaction holds the feed back until the server ends it, within seconds.
    while (!boxContents(b.shop(), boxes::kSales).contains(ss(sale)) &&
           Clock::now() - start < std::chrono::seconds(20)) {
        // The loop gives up after 20 seconds, beyond the 12 allowed below, so a slow server is
        // reported as a failure and can't hang the test.
        b.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(boxContents(b.shop(), boxes::kSales).contains(ss(sale)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(12))
        << "the server did not end a transaction left open";
    // The pattern also matches a transaction left idle after an error. The session with the
    // advisory lock is idle outside any transaction, so it isn't counted.
    EXPECT_EQ(connect()
                  ->exec("SELECT count(*) FROM pg_stat_activity WHERE usename = $1 "
                         "AND state LIKE 'idle in transaction%'",
                         {sync::PgParam::text(c.account())})
                  .number(0, 0),
              0)
        << "the open transaction was not ended";
}

}  // namespace
}  // namespace velastra::test
