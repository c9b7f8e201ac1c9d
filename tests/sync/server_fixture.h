#pragma once

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/record_access.h"
#include "common/shop.h"
#include "sync/pg_connection.h"
#include "sync/sync_cycle.h"
#include "sync/till_link.h"

namespace velastra::test {

// Libpq's options for a database of the server that the test run was started beside
// (pg_virtualenv sets PGHOST, PGPORT, PGUSER and PGPASSWORD).
std::vector<std::pair<std::string, std::string>> serverOptions(const std::string& database);
// The same, as another login.
std::vector<std::pair<std::string, std::string>> serverOptions(const std::string& database,
                                                               const std::string& user,
                                                               const std::string& password);

// One change pushed by hand, as a till's login may call the server with psql: $1 box, $2 key,
// $3 entry (bytea, NULL for a removal), $4 identity (bytea), $5 stage, $6 day, $7 facts (both
// text, NULL for none). Its one row is the server's answer.
inline constexpr const char* kPushOneByHand =
    "SELECT answer FROM velastra.push('', ARRAY[$1::text], ARRAY[$2::text], ARRAY[$3::bytea], "
    "ARRAY[$4::bytea], ARRAY[$5::text], ARRAY[$6::text], ARRAY[$7::text], ARRAY[NULL::text], "
    "NULL, 0, 0)";

// What a statement run as a login gives: the server's five-letter refusal, or the first
// column of its first row as text.
struct Outcome {
    std::string refusal;
    std::string answer;
};
Outcome runAs(sync::PgConnection& db, const std::string& sql,
              const std::vector<sync::PgParam>& params = {});

// The branch every test till belongs to unless told otherwise.
inline constexpr const char* kTestBranch = "1";

// One till: its own boxes in a fresh folder, linked to the test's database with a login of
// its own, made as `velastra-server add-till` makes it.
class TestTill {
public:
    TestTill(const std::string& database, const QString& code,
             const std::string& branch = kTestBranch, bool editsChain = true);
    ~TestTill();

    Shop& shop() { return *_shop; }
    const QString& code() const { return _code; }
    // Links the till, to the server itself or through a relay on this machine's `port`;
    // throws what linking throws.
    sync::LinkOutcome link(quint16 port = 0);
    QString passwordFile() const;
    // A connection to the server as this till's login (made at the first link).
    std::unique_ptr<sync::PgConnection> connect() const;
    const std::string& account() const { return _account; }
    const std::string& password() const { return _password; }
    // Makes the till's login on the server, as `velastra-server add-till` does, once.
    void makeAccount();
    // Uses a login made for another computer of this till (a computer that replaces it).
    void useAccount(const std::string& account, const std::string& password);
    // One whole exchange with the server.
    sync::CycleResult sync();
    // Closes the boxes and opens them again, as a new start of the program does.
    void restart();
    // Closes the boxes, so that another program may use the folder; restart() opens them.
    void close();
    QString folder() const { return _dir.path(); }

    // A product with stock, made as the product screen makes it.
    QString addProduct(const QString& name, qint64 stock, double price = 10.0);
    // A sale of `units` units of the product, finished as the till finishes it; the
    // product must be in stock. Returns the sale's id.
    QString sell(const QString& productId, qint64 units, const QString& userId = "u_admin");

    std::string database() const { return _database; }

private:
    void openBoxes();

    std::string _database;
    QString _code;
    std::string _branch;
    bool _editsChain;
    std::string _account;
    std::string _password;
    QTemporaryDir _dir;
    std::unique_ptr<Shop> _shop;
};

// A fresh database with the server's schema for each test, dropped after it.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // As the database's owner.
    std::unique_ptr<sync::PgConnection> connect() const;
    TestTill& till(const QString& code, const std::string& branch = kTestBranch,
                   bool editsChain = true);
    // Tills "A" and "B", both linked.
    std::pair<TestTill&, TestTill&> linkedTills();
    // Syncs every till, then every till again, so that each holds what the others sent.
    void syncAll();
    // How many rows the server holds.
    std::int64_t serverRecords() const;

    std::string _database;
    std::map<QString, std::unique_ptr<TestTill>> _tills;
    // Logins a test made besides its tills': roles outlive the database, so all are dropped.
    std::vector<std::string> _roles;
};

// A server test whose random choices are seeded: a failure names its seed, and
// VELASTRA_SYNC_SEED replays it.
class SeededServerTest : public ServerTest {
protected:
    void SetUp() override;
    int below(int n) { return static_cast<int>(_random.bounded(n)); }

    quint32 _seed = 0;
    QRandomGenerator _random;
};

// A sale of `units` units of the product at the till of that code, finished as the till
// finishes it: the cart, the payment and SaleCompletion. The product must be in stock; a
// refusal throws. Returns the sale's id.
QString sellAt(Shop& shop, const QString& tillCode, const QString& productId, qint64 units,
               const QString& userId = "u_admin");

// The live records of a box, by key.
std::map<std::string, Value> boxContents(Shop& shop, const char* box);

// Runs the event loop until `done` holds or `seconds` pass; whether it held.
bool waitFor(const std::function<bool()>& done, int seconds = 20);

}  // namespace velastra::test
