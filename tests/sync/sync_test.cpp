// Tills linked to a real PostgreSQL server (started for the run by pg_virtualenv): what one
// till writes reaches the others once, stock stays the sum of its movements everywhere, and
// receipts are numbered per till.
#include <gtest/gtest.h>

#include <QDir>

#include <future>
#include <map>
#include <thread>
#include <tuple>

#include "accounts/auth.h"
#include "common/box_names.h"
#include "common/shared_edits.h"
#include "expenses/expenses_repo.h"
#include "products/lots.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "server_fixture.h"
#include "store/settings_keys.h"
#include "sync/outbox.h"
#include "sync/server_exchange.h"
#include "sync/server_schema.h"
#include "sync/sync_state.h"
#include "sync/till_link.h"
#include "till/cash_sessions.h"
#include "till/sale_void.h"
#include "till/sales_repo.h"

namespace velastra::test {
namespace {

// Lets one or two tills write against a real server and checks that their boxes end up equal. The
// usual path is to add a product at A, spread it with syncAll, let the tills write while apart,
// and sync again. stockAt reads the stock stored in the product and movementSum adds up the log,
// so comparing them shows whether the two have drifted apart. The tests of lost replies, crashes
// and late arrivals call the steps of an exchange themselves, to stop between them. A product that
// is gone reads as -999999, so it cannot pass for one with no stock.
qint64 stockAt(TestTill& till, const QString& productId) {
    const std::optional<Record> product = ProductsRepo::get(till.shop(), productId);
    return product ? fieldWhole(*product, "stock", 0) : -999999;
}

// The sum of the movements a till holds for the product.
qint64 movementSum(TestTill& till, const QString& productId) {
    qint64 sum = 0;
    for (const auto& [key, value] : boxContents(till.shop(), boxes::kStockLog)) {
        if (fieldText(value.map(), "productId") == productId) {
            // A movement without the field counts as 0.
            sum += fieldWhole(value.map(), "quantityChange", 0);
        }
    }
    return sum;
}

class Sync : public ServerTest {};

TEST_F(Sync, ASaleAtOneTillReachesTheOtherWithItsMovementAndStock) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Paracetamol 500mg", 20);
    const QString sale = a.sell(product, 3);
    syncAll();

    const std::optional<Record> atB = asRecord(b.shop().box(boxes::kSales)->read(ss(sale)));
    ASSERT_TRUE(atB);
    // Compared as a whole record, so a field lost or changed on the way fails, not only the ones
    // checked below.
    EXPECT_EQ(*atB, *asRecord(a.shop().box(boxes::kSales)->read(ss(sale))))
        << "stored as the writing till stored it";
    EXPECT_EQ(fieldText(*atB, "till"), "A");
    EXPECT_EQ(fieldWhole(*atB, "receiptNo", 0), 1);
    // 20 less 3. The sale was made at A alone, so B can only have this from what it pulled.
    EXPECT_EQ(stockAt(b, product), 17);
    EXPECT_EQ(stockAt(a, product), 17);
    EXPECT_EQ(boxContents(a.shop(), boxes::kStockLog), boxContents(b.shop(), boxes::kStockLog));

    // B sells too: its receipts are numbered on their own.
    const QString saleAtB = b.sell(product, 2);
    syncAll();
    // B's first receipt is number 1 although A already issued a 1, so a receipt is told apart by
    // till and number together.
    EXPECT_EQ(fieldWhole(*SalesRepo::get(b.shop(), saleAtB), "receiptNo", 0), 1);
    EXPECT_EQ(stockAt(a, product), 15);
    EXPECT_EQ(stockAt(b, product), 15);

    // An expense names its till too, so that the reports can show one till's.
    const QString expense = ExpensesRepo::create(b.shop(), "Água", "u_admin", 50.0);
    syncAll();
    const std::optional<Record> expenseAtA =
        asRecord(a.shop().box(boxes::kExpenses)->read(ss(expense)));
    ASSERT_TRUE(expenseAtA);
    EXPECT_EQ(fieldText(*expenseAtA, "till"), "B");

    // B's drawer, opened and closed, is on every till; it stays B's.
    const Record opening = CashSessions::open(b.shop(), "u_admin", "100");
    b.sell(product, 1);
    const Record closing = CashSessions::close(b.shop(), opening, "200");
    syncAll();
    EXPECT_EQ(boxContents(a.shop(), boxes::kCashSessions),
              boxContents(b.shop(), boxes::kCashSessions));
    const std::vector<Record> closingsAtA = CashSessions::closings(a.shop(), "u_admin", true);
    ASSERT_EQ(closingsAtA.size(), 1u);
    EXPECT_EQ(closingsAtA[0], closing);
    EXPECT_EQ(fieldText(closingsAtA[0], "till"), "B");
    // 100 at the opening and nothing added in cash leaves 100 expected, although the sale is
    // counted in salesCount.
    EXPECT_EQ(fieldReal(closingsAtA[0], "expected"), 100.0) << "an M-Pesa sale leaves the drawer";
    EXPECT_EQ(fieldWhole(closingsAtA[0], "salesCount"), 1);
    EXPECT_FALSE(CashSessions::openSession(a.shop(), "u_admin"));
}

// Two tills selling from one lot, each from its own boxes while offline: every movement says
// which lots it moved, so each till ends with the same lots, each the sum of its movements.
TEST_F(Sync, TwoTillsSellingFromOneLotEndWithTheSameLots) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Amoxicilina 500 mg", 0);
    const QDate january(2027, 1, 31);
    const QDate march(2027, 3, 31);
    // March's lot is delivered before January's, so a sale that takes from January's shows that
    // lots are used by expiry and not by arrival.
    for (const auto& [lot, expiry, units, cost] :
         {std::tuple{"L-MAR", march, 10, 4.0}, std::tuple{"L-JAN", january, 5, 3.5}}) {
        Delivery delivery;
        delivery.lot = lot;
        delivery.expiry = expiry;
        delivery.unitCost = cost;
        delivery.supplier = "Medimoc";
        ProductsRepo::adjustStock(a.shop(), product, units, "Compra", "u_admin", delivery);
    }
    syncAll();
    const auto lotsAt = [&product](TestTill& till) {
        return lotsOf(ProductsRepo::get(till.shop(), product).value());
    };
    // Without the unnamed lot, empty here since the product was made.
    const auto numberedAt = [&lotsAt](TestTill& till) {
        std::vector<Lot> lots = lotsAt(till);
        // Only the lots with a code are kept, so the expected lists below need not mention the
        // unnamed one.
        std::erase_if(lots, [](const Lot& lot) { return lot.code.isEmpty(); });
        return lots;
    };
    EXPECT_EQ(lotsAt(b), lotsAt(a));
    EXPECT_EQ(fieldText(*ProductsRepo::get(b.shop(), product), "expiry"), "2027-01-31");

    // Offline, both sell from January's lot: A two units, B four, one more than it holds.
    const QString saleAtA = a.sell(product, 2);
    b.sell(product, 4);
    // Before syncing, each till knows only its own sale: 5 - 2 = 3 at A and 5 - 4 = 1 at B.
    EXPECT_EQ(numberedAt(a),
              (std::vector<Lot>{{"L-JAN", january, 3, 3.5}, {"L-MAR", march, 10, 4.0}}));
    EXPECT_EQ(numberedAt(b),
              (std::vector<Lot>{{"L-JAN", january, 1, 3.5}, {"L-MAR", march, 10, 4.0}}));
    syncAll();
    // 5 - 2 - 4 = -1. The missing unit stays with the lot the movements name and is not taken from
    // March's, or the tills' lots would no longer match their movements.
    const std::vector<Lot> overSold{{"L-JAN", january, -1, 3.5}, {"L-MAR", march, 10, 4.0}};
    EXPECT_EQ(numberedAt(a), overSold) << "the lot sold twice is short by one, as the stock";
    EXPECT_EQ(numberedAt(b), overSold);
    EXPECT_EQ(lotsAt(a), lotsAt(b));
    // 15 delivered less 6 sold, which is also what the lots add up to: -1 + 10.
    EXPECT_EQ(stockAt(a, product), 9);
    EXPECT_EQ(stockAt(b, product), 9);
    // January's lot stands at -1 and so holds nothing, which moves the product's expiry on to
    // March's.
    EXPECT_EQ(fieldText(*ProductsRepo::get(a.shop(), product), "expiry"), "2027-03-31")
        << "the earliest lot that holds units";

    // B voids A's sale: its units go back into January's lot, at both tills.
    voidSale(b.shop(), saleAtA, "Engano", "u_admin");
    syncAll();
    // The two units of A's sale go back to the lot they came from: -1 + 2 = 1.
    const std::vector<Lot> voided{{"L-JAN", january, 1, 3.5}, {"L-MAR", march, 10, 4.0}};
    EXPECT_EQ(numberedAt(a), voided);
    EXPECT_EQ(numberedAt(b), voided);
    EXPECT_EQ(lotsAt(a), lotsAt(b));
    for (TestTill* till : {&a, &b}) {
        // Rebuilds the lots from the log alone, each code starting from 0: January's gets 5 - 2 -
        // 4 + 2 = 1.
        std::map<QString, qint64> byMovements;
        for (const auto& [key, value] : boxContents(till->shop(), boxes::kStockLog)) {
            for (const LotUnits& moved : lotPartsOf(value.map().get(kLotsField))) {
                byMovements[moved.code] += moved.units;
            }
        }
        // The map is compared whole, so a movement noted against the unnamed lot would show up as
        // an extra key.
        EXPECT_EQ(byMovements, (std::map<QString, qint64>{{"L-JAN", 1}, {"L-MAR", 10}}));
        EXPECT_EQ(movementSum(*till, product), stockAt(*till, product));
    }

    // An expiry edited at B is the unnamed lot's at A too; A's lots keep their units.
    ProductsRepo::update(b.shop(), product, Record{{"expiry", "2028-12-31"}});
    syncAll();
    EXPECT_EQ(lotsAt(a), lotsAt(b));
    // The unnamed lot takes the new expiry and still has no units and no cost.
    EXPECT_EQ(lotsAt(a).back(), (Lot{"", QDate(2028, 12, 31), 0, std::nullopt}));
}

TEST_F(Sync, AnAcknowledgedPushIsNotSentAgainAndABatchSentTwiceCreatesNothingTwice) {
    TestTill& a = till("A");
    a.link();
    const QString product = a.addProduct("Ibuprofeno 400mg", 10);
    a.sell(product, 1);

    // Collecting does not mark anything as sent; that waits for acknowledgePush. The same outbox
    // can therefore be pushed twice below.
    const sync::Outbox outbox =
        sync::collectOutgoing(a.shop(), sync::SyncState::load(a.shop()), 100);
    ASSERT_FALSE(outbox.changes.empty());
    EXPECT_EQ(sync::unsentCount(a.shop()), outbox.changes.size()) << "counted as collected";
    auto db = a.connect();
    sync::ServerExchange server(*db);
    const auto first = server.push(outbox).answers;
    // Counted after the first push, as the level the repeated one must leave unchanged.
    const std::int64_t rows = serverRecords();
    // The reply was lost: the same batch goes again.
    const sync::PushReply second = server.push(outbox);
    EXPECT_EQ(serverRecords(), rows);
    for (const sync::PushAnswer answer : second.answers) {
        // Same means that the server already holds this content. It serves as an acknowledgement
        // just as well as the first answer would have.
        EXPECT_EQ(answer, sync::PushAnswer::Same);
    }
    // Were the first answers also Same, the loop above would say nothing about the repeat.
    EXPECT_NE(first, second.answers);
    sync::acknowledgePush(a.shop(), outbox, second);
    EXPECT_TRUE(
        sync::collectOutgoing(a.shop(), sync::SyncState::load(a.shop()), 100).changes.empty())
        << "acknowledged, nothing is left to send";

    // After a restart the mark still holds: nothing is sent again.
    a.restart();
    EXPECT_TRUE(
        sync::collectOutgoing(a.shop(), sync::SyncState::load(a.shop()), 100).changes.empty());
}

TEST_F(Sync, AnIdleTillsCycleOnlyReadsTheFeedAndAPulledBatchIsNotedOnce) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Ibuprofeno 400mg", 10);
    a.sell(product, 1);
    syncAll();
    // The serials the server keeps for the tills. A push raises its till's serial by one, so two
    // equal maps mean that nobody pushed in between.
    const auto pushes = [&] {
        std::map<std::string, std::int64_t> serials;
        const sync::PgResult rows = connect()->exec("SELECT till, serial FROM velastra.till_marks");
        for (int row = 0; row < rows.rows(); ++row) {
            serials[std::string(rows.bytes(row, 0))] = rows.number(row, 1);
        }
        return serials;
    };
    // The file's size shows whether anything was written to the settings box, even a value equal
    // to the one already there.
    const auto settingsEnd = [](TestTill& till) {
        return till.shop().box(settings::kBox)->fileSize();
    };

    // Nothing written since: a cycle writes nothing here nor on the server.
    const auto before = pushes();
    for (TestTill* at : {&a, &b}) {
        // Asks whether the whole outbox is empty, not just its changes. A till with no changes may
        // still have to note where its boxes stand, as B does below.
        EXPECT_TRUE(
            sync::collectOutgoing(at->shop(), sync::SyncState::load(at->shop()), 100).empty());
        const std::uint64_t end = settingsEnd(*at);
        // Two cycles in a row, so that something the first might leave for the next one would show
        // as well.
        at->sync();
        at->sync();
        EXPECT_EQ(settingsEnd(*at), end) << at->code().toStdString();
    }
    EXPECT_EQ(pushes(), before);

    // B writes what it pulls: where its boxes then stand is noted by one push, then no more.
    a.sell(product, 1);
    a.sync();
    b.sync();
    EXPECT_FALSE(sync::collectOutgoing(b.shop(), sync::SyncState::load(b.shop()), 100).empty());
    b.sync();
    // Exactly one push by B since the first reading: the first sync pulled A's sale and the second
    // noted it.
    EXPECT_EQ(pushes()["B"], before.at("B") + 1);
    EXPECT_TRUE(sync::collectOutgoing(b.shop(), sync::SyncState::load(b.shop()), 100).empty());
}

TEST_F(Sync, TheFeedNeverShowsALaterChangeBeforeAnEarlierOneCommitsAndNeitherWaits) {
    auto [a, b] = linkedTills();
    a.sync();
    auto first = a.connect();
    auto second = b.connect();
    // A third connection, outside both pushes, so it sees only what has been committed.
    auto reader = a.connect();
    const auto put = [](sync::PgConnection& db, const char* key) {
        return runAs(db, kPushOneByHand,
                     {sync::PgParam::text("expenses"), sync::PgParam::text(key),
                      sync::PgParam::raw(key), sync::PgParam::raw(key), sync::PgParam::text("0"),
                      sync::PgParam::none(), sync::PgParam::none()})
            .answer;
    };
    // The transaction is left open, so exp_1 is stored and has its place in the feed but is not
    // committed yet.
    first->run("BEGIN");
    ASSERT_EQ(put(*first, "exp_1"), "stored");
    // The second push neither waits for the first nor shows before it.
    auto later = std::async(std::launch::async, [&] { return put(*second, "exp_2"); });
    ASSERT_EQ(later.wait_for(std::chrono::seconds(2)), std::future_status::ready)
        << "a push waited for another till's";
    EXPECT_EQ(later.get(), "stored");
    sync::ServerExchange feed(*reader);
    const sync::FetchedBatch held = feed.fetch(0, 10);
    // exp_2 is committed by now, as its connection opened no transaction. If it were shown, a
    // reader would move its feed position past exp_1 and then miss it for good.
    EXPECT_TRUE(held.changes.empty()) << "a later commit shown before an earlier one";
    // Tells the reader that the empty batch is not the end of the feed.
    EXPECT_TRUE(held.heldBack);
    first->run("COMMIT");
    const auto changes = feed.fetch(0, 10).changes;
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].key, "exp_1");
    EXPECT_LT(changes[0].feed, changes[1].feed);
    // Reading from the last change on, with no push still open, nothing is held back.
    EXPECT_FALSE(feed.fetch(changes[1].feed, 10).heldBack);
}

TEST_F(Sync, ASchemaNewerOrOlderThanTheProgramsIsRefusedAndNothingIsWritten) {
    TestTill& a = till("A");
    // Linked while the versions still agree, and the product is added before the loop, so each
    // sync below has something it would send.
    a.link();
    a.addProduct("Amoxicilina 500mg", 5);
    for (const auto& [version, said] :
         {std::pair{sync::kServerSchemaVersion + 1, "mais recente"},
          std::pair{sync::kServerSchemaVersion - 1, "velastra-server setup"}}) {
        connect()->run("UPDATE velastra.meta SET value = '" + std::to_string(version) +
                       "' WHERE name = 'schema_version'");
        try {
            a.sync();
            // Does not end the test, so the older version is tried even when the newer one was
            // wrongly accepted.
            ADD_FAILURE() << "schema " << version << " was used";
        } catch (const sync::ServerRefusal& refusal) {
            EXPECT_NE(refusal.message().find(said), std::string::npos) << refusal.message();
        }
        // The refusal has to come before the push, since the product is waiting to be sent.
        EXPECT_EQ(serverRecords(), 0);
    }
}

TEST_F(Sync, ASaleVoidedAtTwoTillsWhileOfflineIsVoidedOnceAndItsUnitsComeBackOnce) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Amoxicilina 500mg", 20);
    const QString sale = a.sell(product, 3);
    syncAll();
    // The sale as it was sold, read before the void: sent again later, it must not undo it.
    const sync::Outbox asSold = sync::collectOutgoing(a.shop(), sync::SyncState{}, 100);

    voidSale(a.shop(), sale, "Engano", "u_admin");
    voidSale(b.shop(), sale, "Cliente desistiu", "u_admin");
    // Each till has undone the sale on its own by now: 20 - 3 + 3 = 20.
    EXPECT_EQ(stockAt(a, product), 20);
    EXPECT_EQ(stockAt(b, product), 20);
    a.sync();  // A's void reaches the server first
    syncAll();
    syncAll();  // what B wrote while pulling A's void reaches A

    for (TestTill* at : {&a, &b}) {
        const std::optional<Record> voided = SalesRepo::get(at->shop(), sale);
        ASSERT_TRUE(voided);
        EXPECT_EQ(fieldText(*voided, "voidReason"), "Engano") << "the first void stands";
        // Both tills wrote a return of 3 units. If both were kept the stock would be 23.
        EXPECT_EQ(stockAt(*at, product), 20) << "the units came back once";
        EXPECT_EQ(movementSum(*at, product), 20);
    }
    EXPECT_EQ(boxContents(a.shop(), boxes::kStockLog), boxContents(b.shop(), boxes::kStockLog));
    EXPECT_EQ(boxContents(a.shop(), boxes::kSales), boxContents(b.shop(), boxes::kSales));

    // A reply lost long ago: the sale goes again as it was sold, and stays voided.
    std::vector<sync::OutgoingChange> resent;
    for (const sync::OutgoingChange& change : asSold.changes) {
        if (change.box == boxes::kSales && change.key == ss(sale)) {
            resent.push_back(change);
        }
    }
    // Exactly one change is left, the sale itself, so the single answer below is about it.
    ASSERT_EQ(resent.size(), 1U);
    auto db = a.connect();
    sync::Outbox resending;
    resending.changes = resent;
    // Older means that the server keeps what it has, here the voided sale, and does not take the
    // copy sent.
    EXPECT_EQ(sync::ServerExchange(*db).push(resending).answers,
              std::vector<sync::PushAnswer>{sync::PushAnswer::Older});
    syncAll();
    EXPECT_TRUE(isVoided(*SalesRepo::get(b.shop(), sale)));
}

TEST_F(Sync, OneIdWrittenByTwoTillsWithDifferentContentsKeepsBoth) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Vitamina C", 50);
    syncAll();
    // Both tills draw the same id for different movements.
    ProductsRepo::applyStockStep(a.shop(), product, 49, -1, "Ajuste", "u_admin", "log_1_1");
    ProductsRepo::applyStockStep(b.shop(), product, 48, -2, "Ajuste", "u_admin", "log_1_1");
    syncAll();
    const auto movementsA = boxContents(a.shop(), boxes::kStockLog);
    EXPECT_EQ(movementsA, boxContents(b.shop(), boxes::kStockLog));
    qint64 adjustments = 0;
    int count = 0;
    for (const auto& [key, value] : movementsA) {
        if (fieldText(value.map(), "reason") == "Ajuste") {
            adjustments += fieldWhole(value.map(), "quantityChange", 0);
            ++count;
            // One of the two needs another key, and the id inside its record has to change with
            // it.
            EXPECT_EQ(fieldText(value.map(), "id"), qs(key));
        }
    }
    EXPECT_EQ(count, 2) << "both movements kept";
    // -1 and -2. Had one replaced the other, the sum would be -1 or -2 and the stock would not
    // reach 47.
    EXPECT_EQ(adjustments, -3);
    EXPECT_EQ(stockAt(a, product), 47);
    EXPECT_EQ(stockAt(b, product), 47);
}

TEST_F(Sync, TwoTillsSellingTheLastUnitsOfflineLeaveTheStockBelowZeroEverywhere) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Soro oral", 3);
    syncAll();
    a.sell(product, 3);
    // B still reads 3 units, as it has not heard of A's sale.
    b.sell(product, 2);
    syncAll();
    // 3 - 3 - 2 = -2. Stopping at zero would break the rule that the stock is the sum of its
    // movements.
    EXPECT_EQ(stockAt(a, product), -2);
    EXPECT_EQ(stockAt(b, product), -2);
    EXPECT_EQ(movementSum(a, product), -2);
    EXPECT_EQ(movementSum(b, product), -2);
}

TEST_F(Sync, AProductRemovedAtOneTillIsRemovedAtAllAndEditsConvergeToTheLatest) {
    auto [a, b] = linkedTills();
    const QString kept = a.addProduct("Dipirona", 10);
    const QString removed = a.addProduct("Xarope antigo", 10);
    syncAll();
    ProductsRepo::update(a.shop(), kept, Record{{"priceUnit", Value(12.5)}});
    b.sell(kept, 1);  // a stock change alone at B does not undo A's price
    ProductsRepo::remove(b.shop(), removed);
    syncAll();
    // The removal was made at B, while A is where the product was created.
    EXPECT_FALSE(ProductsRepo::get(a.shop(), removed));
    EXPECT_EQ(fieldReal(*ProductsRepo::get(b.shop(), kept), "priceUnit"), 12.5);
    // 10 less the one sold at B. A's edit of the price must not bring its own stock of 10 back.
    EXPECT_EQ(stockAt(a, kept), 9);
    EXPECT_EQ(stockAt(b, kept), 9);
}

TEST_F(Sync, ATakenCodeAndAnotherShopsHistoryAreRefused) {
    TestTill& a = till("A");
    a.link();
    a.addProduct("Aspirina", 4);
    a.sync();
    TestTill& other = till("A2");
    // A's login typed at another till: with A's code, another's token; with another code; and
    // a login that is no till's.
    struct Attempt {
        bool asA;
        QString code;
        QString said;
    };
    for (const Attempt& attempt :
         {Attempt{true, "A", "já é usado por outra caixa"}, Attempt{true, "A2", "é a da caixa A"},
          Attempt{false, "A2", "não é a de uma caixa deste servidor"}}) {
        const auto connection = attempt.asA ? a.connect() : connect();
        sync::ServerLink link;
        // Any name will do, as linkTill is handed a connection that is already open.
        link.host = "h";
        link.database = QString::fromStdString(_database);
        link.user = attempt.asA ? QString::fromStdString(a.account()) : QString("dono");
        link.tillCode = attempt.code;
        try {
            sync::linkTill(other.shop(), *connection, link, "", QDir::temp().filePath("x.pgpass"));
            // Lets the remaining attempts run even if one of them linked.
            ADD_FAILURE() << "linked as " << ss(attempt.code);
        } catch (const sync::LinkRefusal& refusal) {
            EXPECT_TRUE(refusal.message().contains(attempt.said)) << ss(refusal.message());
        }
    }
    // With a product of its own the till has a history that differs from the server's. A newly set
    // up till would be taken in, as the next test shows.
    other.addProduct("Outro produto de outra loja", 1);
    try {
        other.link();
        FAIL() << "two histories merged";
    } catch (const sync::LinkRefusal& refusal) {
        EXPECT_TRUE(refusal.message().contains("outra loja"));
    }
    // Checked after all four refusals: none may leave a link stored in the settings.
    EXPECT_FALSE(other.shop().box(settings::kBox)->containsKey(settings::kServerLink));
}

TEST_F(Sync, ANewTillOfTheShopTakesTheShopsTextsAndGivesNoneOfItsOwn) {
    TestTill& a = till("A");
    a.link();
    a.addProduct("Paracetamol 500mg", 10);
    a.shop().box(settings::kBox)->write(settings::kShopName, Value("Farmácia Central"));
    // The name was written straight to the box, so the edit is noted in a call of its own, before
    // the sync that sends it.
    noteSharedEdit(a.shop(), settings::kBox, {settings::kShopName});
    a.sync();

    // Set up at its first start as any shop is, then linked.
    TestTill& b = till("B");
    b.shop().box(settings::kBox)->write(settings::kShopName, Value("Caixa nova"));
    b.shop().box(settings::kBox)->write(settings::kShopPhone, Value("+258 84 000 0000"));
    b.link();
    syncAll();
    for (TestTill* at : {&a, &b}) {
        EXPECT_EQ(at->shop().box(settings::kBox)->read(settings::kShopName)->text(),
                  "Farmácia Central");
        // Never set at the shop's first till: the default there, so the default here too.
        EXPECT_FALSE(at->shop().box(settings::kBox)->containsKey(settings::kShopPhone));
    }
    EXPECT_EQ(boxContents(b.shop(), boxes::kProducts).size(), 1U);
}

TEST_F(Sync, AUserSwitchedOffOrGivenANewPasswordAtOneTillIsSoAtEveryTill) {
    auto [a, b] = linkedTills();
    Auth::createFirstAdmin(a.shop(), "Dona", "senha-forte", "dona");
    const QString cashier =
        Auth::createUser(a.shop(), "Celeste", "senha-forte", "caixa", "celeste");
    syncAll();
    ASSERT_TRUE(Auth::validateLogin(b.shop(), "celeste", "senha-forte"));
    // Remembered as the current user at B, so that there is somebody to sign out when the account
    // is switched off.
    Auth::setCurrentUser(b.shop(), cashier);

    Auth::resetPassword(a.shop(), cashier, "outra-senha-forte");
    syncAll();
    EXPECT_FALSE(Auth::validateLogin(b.shop(), "celeste", "senha-forte"))
        << "the old password stops working at the other till";
    EXPECT_TRUE(Auth::validateLogin(b.shop(), "celeste", "outra-senha-forte"));

    Auth::setActive(a.shop(), cashier, false);
    // A sends first and B's cycle is run by itself, because its result is what tells that the user
    // was signed out.
    a.sync();
    const sync::CycleResult atB = b.sync();
    EXPECT_TRUE(atB.currentUserSignedOut);
    EXPECT_FALSE(Auth::currentUser(b.shop())) << "signed out where remembered";
    // This password worked at B a moment ago, so only the switched-off account can explain the
    // refusal.
    EXPECT_FALSE(Auth::validateLogin(b.shop(), "celeste", "outra-senha-forte"));
}

TEST_F(Sync, ABatchOfMovementsCutShortByACrashAddsEachMovementToTheStockOnce) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Omeprazol 20mg", 40);
    syncAll();
    for (int i = 0; i < 3; ++i) {
        a.sell(product, 2);
    }
    a.sync();
    auto db = b.connect();
    // Fetched but not applied, so B's boxes and feed stay where they were. The batch serves only
    // to learn the ids of the movements.
    const std::vector<sync::IncomingChange> changes =
        sync::ServerExchange(*db).fetch(sync::SyncState::load(b.shop()).feed, 100).changes;

    // The crash: B noted the stock change and stored the product's new stock, but none of the
    // movements, and its feed did not move.
    std::vector<std::string> movementIds;
    for (const sync::IncomingChange& change : changes) {
        if (change.box == boxes::kStockLog) {
            movementIds.push_back(change.key);
        }
    }
    ASSERT_EQ(movementIds.size(), 3u);
    store::ValueList ids(movementIds.begin(), movementIds.end());
    // The note as a cut-short pull leaves it: stock 40 before, 34 after three sales of 2, and the
    // ids of the movements that account for the difference.
    b.shop()
        .box(settings::kBox)
        ->write(settings::kPullPending,
                Value(store::Map{
                    {Value(ss(product)), Value(store::Map{{Value("before"), Value(40)},
                                                          {Value("after"), Value(34)},
                                                          {Value("movements"), Value(ids)}})}}));
    Record stored = *ProductsRepo::get(b.shop(), product);
    stored.set("stock", Value(34));
    b.shop().box(boxes::kProducts)->write(ss(product), Value(stored));
    // Reopened so that the next cycle starts from what is stored, as after a real crash.
    b.restart();

    b.sync();
    // Adding the movements again would give 34 - 6 = 28.
    EXPECT_EQ(stockAt(b, product), 34) << "the movements stored, their change not added again";
    EXPECT_EQ(movementSum(b, product), 34);
    // The note goes once the batch is complete, or a later pull would take it for unfinished work.
    EXPECT_FALSE(b.shop().box(settings::kBox)->containsKey(settings::kPullPending));
}

TEST_F(Sync, AnEditNotYetSentIsNotOverwrittenByAnOlderOneArrivingMeanwhile) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Cetirizina", 10);
    syncAll();
    // B's price is the earlier edit and is on the server before A makes its own.
    ProductsRepo::update(b.shop(), product, Record{{"priceUnit", Value(30.0)}});
    b.sync();
    // A's edit is made while its worker fetches B's: the pull lands before A's push.
    ProductsRepo::update(a.shop(), product, Record{{"priceUnit", Value(20.0)}});
    auto db = a.connect();
    // Applies the pull without A's push, an order that a.sync() would not let the test fix.
    sync::applyIncoming(
        a.shop(),
        sync::ServerExchange(*db).fetch(sync::SyncState::load(a.shop()).feed, 100).changes, "A");
    EXPECT_EQ(fieldReal(*ProductsRepo::get(a.shop(), product), "priceUnit"), 20.0);
    syncAll();
    // A's edit is the later one, so its 20 replaces B's 30 at both tills once it is sent.
    EXPECT_EQ(fieldReal(*ProductsRepo::get(a.shop(), product), "priceUnit"), 20.0);
    EXPECT_EQ(fieldReal(*ProductsRepo::get(b.shop(), product), "priceUnit"), 20.0);
}

}  // namespace
}  // namespace velastra::test
