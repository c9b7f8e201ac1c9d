/*
 * Gives the sync tests a real PostgreSQL database and tills with their own folders and logins.
 * Each test creates a randomly named database, adds the schema and one branch, and makes its tills
 * on demand. A till gets its login at the first link, and its later connections and exchanges use
 * that login. Teardown removes the database and then the logins, which belong to the server and
 * not to the database.
 */
#include "server_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdlib>

#include "common/box_names.h"
#include "products/products_repo.h"
#include "sync/server_link.h"
#include "sync/server_schema.h"
#include "sync/till_link.h"
#include "till/cart.h"
#include "till/sale_completion.h"

namespace velastra::test {

namespace {

// A variable that is set but empty counts as unset, so the fallback applies to it too.
std::string environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The server's own password, taken out of the environment at the first use: libpq would
// give it for every login, before a till's password file.
const std::string& ownersPassword() {
    // Runs once: after unsetenv this copy is what later calls rely on, as the environment no
    // longer holds the password.
    static const std::string password = [] {
        std::string given = environment("PGPASSWORD", "");
        unsetenv("PGPASSWORD");
        return given;
    }();
    return password;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> serverOptions(const std::string& database) {
    // The order matters: host, port and user are read by position elsewhere in this file, as
    // options 0, 1 and 2.
    std::vector<std::pair<std::string, std::string>> options = {
        {"host", environment("PGHOST", "localhost")},
        {"port", environment("PGPORT", "5432")},
        {"user", environment("PGUSER", "postgres")},
        {"dbname", database},
        {"connect_timeout", "5"}};
    // With no password given the option is left out, so libpq may still look in its other sources.
    if (!ownersPassword().empty()) {
        options.emplace_back("password", ownersPassword());
    }
    return options;
}

std::vector<std::pair<std::string, std::string>> serverOptions(const std::string& database,
                                                               const std::string& user,
                                                               const std::string& password) {
    auto options = serverOptions(database);
    options[2].second = user;
    // The owner's password goes first, so that the list holds a single password, the one of this
    // login.
    std::erase_if(options, [](const auto& option) { return option.first == "password"; });
    options.emplace_back("password", password);
    return options;
}

// The folder is declared before the shop in the class, so it exists when the shop is built on it
// and is deleted only after the shop is gone.
TestTill::TestTill(const std::string& database, const QString& code, const std::string& branch,
                   bool editsChain)
    : _database(database),
      _code(code),
      _branch(branch),
      _editsChain(editsChain),
      _shop(std::make_unique<Shop>(_dir.path())) {
    openBoxes();
}

TestTill::~TestTill() {
    // After close() there is no shop left to close.
    if (_shop) {
        _shop->store().closeAll();
    }
}

void TestTill::openBoxes() {
    for (const char* name : boxes::kStartupOrder) {
        _shop->store().open(name);
    }
}

void TestTill::close() {
    _shop.reset();
}

void TestTill::restart() {
    // The old shop must be gone before the new one is built: a plain assignment would build the
    // new one first, with both on the same folder.
    _shop.reset();
    _shop = std::make_unique<Shop>(_dir.path());
    openBoxes();
}

QString TestTill::passwordFile() const {
    return QDir(_dir.path()).filePath("server.pgpass");
}

void TestTill::makeAccount() {
    // An account that is already set, by an earlier link or by useAccount(), is kept, so linking
    // again makes no second login.
    if (_account.empty()) {
        sync::PgConnection owner(serverOptions(_database));
        const sync::TillAccount made =
            sync::addTill(owner, _branch, _code.toStdString(), _editsChain);
        _account = made.account;
        _password = made.password;
    }
}

void TestTill::useAccount(const std::string& account, const std::string& password) {
    _account = account;
    _password = password;
}

// Port 0 links to the server's own host and port; another port is taken as a relay on 127.0.0.1.
// Only the stored link goes through the relay: the connection used for the linking itself goes
// straight to the server. The login must exist before connect(), which signs in with it.
sync::LinkOutcome TestTill::link(quint16 port) {
    makeAccount();
    const auto connection = connect();
    sync::ServerLink link;
    const auto options = serverOptions(_database);
    link.host = port == 0 ? QString::fromStdString(options[0].second) : QString("127.0.0.1");
    link.port = port == 0 ? std::stoi(options[1].second) : port;
    link.user = QString::fromStdString(_account);
    link.database = QString::fromStdString(_database);
    link.tillCode = _code;
    return sync::linkTill(*_shop, *connection, link, QString::fromStdString(_password),
                          passwordFile());
}

std::unique_ptr<sync::PgConnection> TestTill::connect() const {
    return std::make_unique<sync::PgConnection>(serverOptions(_database, _account, _password));
}

sync::CycleResult TestTill::sync() {
    // Each exchange has a connection of its own, which lives until syncOnce returns.
    return sync::syncOnce(*_shop, *connect(), _code.toStdString());
}

QString TestTill::addProduct(const QString& name, qint64 stock, double price) {
    return ProductsRepo::create(*_shop, name, stock, QDate(2030, 1, 1), price, price * 10, 10,
                                "u_admin");
}

QString TestTill::sell(const QString& productId, qint64 units, const QString& userId) {
    return sellAt(*_shop, _code, productId, units, userId);
}

// Goes through the cart and the completion, then finds the sale's id by searching the box, since
// the outcome is used here only for success and messages. A missing product, a refused unit or an
// unfinished sale throws.
QString sellAt(Shop& shop, const QString& tillCode, const QString& productId, qint64 units,
               const QString& userId) {
    Cart cart;
    cart.setProducts(ProductsRepo::list(shop));
    const Record* product = cart.product(productId);
    if (product == nullptr) {
        throw std::runtime_error("no such product");
    }
    const Record copy = *product;
    // Units are added one by one, so a refusal at the third of five throws before finishSale() and
    // no sale is completed.
    for (qint64 i = 0; i < units; ++i) {
        if (const auto refusal = cart.addToCart(copy, false)) {
            throw std::runtime_error(ss(*refusal));
        }
    }
    cart.choosePayment("mpesa");
    SaleCompletion completion(
        shop, cart, [](const Record&) { return QString(); }, [&] { return userId; });
    const SaleOutcome outcome = completion.finishSale();
    if (!outcome.completed) {
        throw std::runtime_error(ss(outcome.messages.join(' ')));
    }
    QString newest;
    // Starts below zero so that a sale without a receipt number, read as 0, can still be chosen.
    // With receipts 3, 5 and 4 the key of 5 is returned; an empty till code accepts the sales of
    // every till.
    std::int64_t highest = -1;
    shop.box(boxes::kSales)->forEachValue([&](const store::Key& key, const Value& value) {
        const Record& sale = value.map();
        if (fieldText(sale, "till") == tillCode || tillCode.isEmpty()) {
            if (fieldWhole(sale, "receiptNo", 0) > highest) {
                highest = fieldWhole(sale, "receiptNo", 0);
                newest = qs(key.text());
            }
        }
        return true;
    });
    return newest;
}

void ServerTest::SetUp() {
    _database = "velastra_test_" + std::to_string(QRandomGenerator::system()->generate());
    // The new database cannot be connected to before it exists, so it is created from "postgres";
    // the schema must then be there before a branch is added.
    sync::PgConnection admin(serverOptions("postgres"));
    admin.run("CREATE DATABASE " + _database);
    const auto owner = connect();
    sync::createOrUpgradeSchema(*owner);
    sync::addBranch(*owner, kTestBranch, "Loja");
}

void ServerTest::TearDown() {
    // The account names are collected before the tills are destroyed. The database goes before the
    // roles, because PostgreSQL refuses to drop a role that still owns objects or holds privileges
    // in a database. FORCE ends connections that are still open.
    std::vector<std::string> accounts = _roles;
    for (const auto& [code, till] : _tills) {
        if (!till->account().empty()) {
            accounts.push_back(till->account());
        }
    }
    _tills.clear();
    sync::PgConnection admin(serverOptions("postgres"));
    admin.run("DROP DATABASE IF EXISTS " + _database + " WITH (FORCE)");
    for (const std::string& account : accounts) {
        admin.run("DROP ROLE IF EXISTS \"" + account + "\"");
    }
}

void SeededServerTest::SetUp() {
    ServerTest::SetUp();
    // The seed is read as a decimal number and recorded as a test property, so that a run can be
    // repeated with the same choices.
    const char* given = std::getenv("VELASTRA_SYNC_SEED");
    _seed = given != nullptr ? static_cast<quint32>(std::strtoul(given, nullptr, 10))
                             : QRandomGenerator::system()->generate();
    _random.seed(_seed);
    RecordProperty("seed", std::to_string(_seed));
}

std::unique_ptr<sync::PgConnection> ServerTest::connect() const {
    return std::make_unique<sync::PgConnection>(serverOptions(_database));
}

TestTill& ServerTest::till(const QString& code, const std::string& branch, bool editsChain) {
    // The branch and the editing right count only at the first call for a code; later calls return
    // the same till, whatever they pass.
    auto& slot = _tills[code];
    if (!slot) {
        slot = std::make_unique<TestTill>(_database, code, branch, editsChain);
    }
    return *slot;
}

std::pair<TestTill&, TestTill&> ServerTest::linkedTills() {
    TestTill& a = till("A");
    TestTill& b = till("B");
    a.link();
    b.link();
    return {a, b};
}

void ServerTest::syncAll() {
    // The tills go in the order of their codes: in the first round A syncs before B has sent
    // anything, and only the second round brings B's changes to A.
    for (int round = 0; round < 2; ++round) {
        for (auto& [code, till] : _tills) {
            till->sync();
        }
    }
}

std::int64_t ServerTest::serverRecords() const {
    return connect()->exec("SELECT count(*) FROM velastra.records").number(0, 0);
}

std::map<std::string, Value> boxContents(Shop& shop, const char* box) {
    std::map<std::string, Value> contents;
    shop.box(box)->forEachValue([&](const store::Key& key, const Value& value) {
        contents.emplace(key.text(), value);
        return true;
    });
    return contents;
}

// The condition is tested before the deadline, so one that already holds succeeds even with 0
// seconds. Events are processed in between, which lets work queued on this thread go on while the
// test waits.
bool waitFor(const std::function<bool()>& done, int seconds) {
    const QDeadlineTimer deadline(seconds * 1000);
    // Sleeps until the next event, and looks again at least every 20 ms, rather than spinning:
    // the tills' worker threads and the server share the machine's few cores with this one.
    QTimer tick;
    // Without this timer a quiet event loop could sleep past the deadline, as WaitForMoreEvents
    // blocks until something arrives.
    tick.start(20);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// An empty refusal means that the statement ran; a result without rows leaves both texts empty.
// Only PgError becomes an outcome, other exceptions pass through to the test.
Outcome runAs(sync::PgConnection& db, const std::string& sql,
              const std::vector<sync::PgParam>& params) {
    try {
        const sync::PgResult result = db.exec(sql, params);
        return {{}, result.rows() > 0 ? std::string(result.bytes(0, 0)) : std::string()};
    } catch (const sync::PgError& error) {
        return {error.sqlState(), {}};
    }
}

}  // namespace velastra::test
