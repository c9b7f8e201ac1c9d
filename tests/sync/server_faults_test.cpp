// The faults a real chain's server meets: a till frozen in the middle of a push (a computer that
// hangs, a network gone while a push was on its way), and the server brought back from a dump
// taken before the last sales.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include "common/box_names.h"
#include "expenses/expenses_repo.h"
#include "products/products_repo.h"
#include "server_fixture.h"

namespace velastra::test {
namespace {

using Clock = std::chrono::steady_clock;

class ServerFaults : public ServerTest {
protected:
    std::int64_t heldOf(const char* box, const std::string& till) {
        return connect()
            ->exec("SELECT count(*) FROM velastra.records WHERE box = $1 AND till = $2",
                   {sync::PgParam::text(box), sync::PgParam::text(till)})
            .number(0, 0);
    }

    // Runs a program of the server's tools with the test's server in its environment.
    void runTool(const QString& program, QStringList arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [option, value] : serverOptions(_database)) {
            if (option == "password") {
                environment.insert("PGPASSWORD", QString::fromStdString(value));
            }
        }
        arguments.prepend("--no-password");
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(program, arguments);
        ASSERT_TRUE(tool.waitForFinished(120'000)) << program.toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
};

qint64 stockAt(TestTill& till, const QString& productId) {
    const std::optional<Record> product = ProductsRepo::get(till.shop(), productId);
    return product ? fieldWhole(*product, "stock", 0) : -1;
}

TEST_F(ServerFaults, ATillFrozenInTheMiddleOfAPushMakesNoOtherTillWait) {
    TestTill& a = till("A");
    TestTill& b = till("B");
    TestTill& c = till("C");
    a.link();
    b.link();
    c.link();
    const QString product = b.addProduct("Paracetamol 500mg", 1000);
    syncAll();
    // Enough for several pushes, so that the freeze falls inside one: copies of one expense.
    constexpr int kExpenses = 8000;
    const QString first = ExpensesRepo::create(a.shop(), "Despesa", "u_admin", 1.0);
    const Record expense = *asRecord(a.shop().box(boxes::kExpenses)->read(ss(first)));
    std::vector<std::pair<store::Key, Value>> copies;
    for (int i = 1; i < kExpenses; ++i) {
        Record copy = expense;
        const std::string id = ss(first) + "_" + std::to_string(i);
        copy.set("id", Value(id));
        copies.emplace_back(store::Key(id), Value(std::move(copy)));
    }
    a.shop().box(boxes::kExpenses)->writeAll(std::move(copies));
    a.close();
    QProcess frozen;
    frozen.start(QStringLiteral(SYNC_TILL_PROGRAM),
                 {a.folder(), QString::fromStdString(_database), a.code()});
    ASSERT_TRUE(frozen.waitForStarted());
    const Clock::time_point started = Clock::now();
    while (heldOf(boxes::kExpenses, "A") == 0 &&
           Clock::now() - started < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(static_cast<pid_t>(frozen.processId()), SIGSTOP);
    const std::int64_t heldAtFreeze = heldOf(boxes::kExpenses, "A");
    ASSERT_GT(heldAtFreeze, 0);
    ASSERT_LT(heldAtFreeze, kExpenses) << "the till finished before it could be frozen";

    // Meanwhile the other tills sell, and each sale reaches the other till at once.
    bool waited = false;
    for (int round = 0; round < 5 && !waited; ++round) {
        const QString sale = b.sell(product, 1);
        const Clock::time_point sold = Clock::now();
        auto exchanged = std::async(std::launch::async, [&] {
            b.sync();
            c.sync();
        });
        waited = exchanged.wait_for(std::chrono::seconds(2)) != std::future_status::ready;
        if (waited) {
            ::kill(static_cast<pid_t>(frozen.processId()), SIGCONT);
            exchanged.wait();
            ADD_FAILURE() << "the other tills waited for the frozen one";
            break;
        }
        exchanged.get();
        EXPECT_TRUE(boxContents(c.shop(), boxes::kSales).contains(ss(sale)));
        EXPECT_LT(Clock::now() - sold, std::chrono::seconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    // Woken, the frozen till ends its push: nothing lost, nothing twice.
    ::kill(static_cast<pid_t>(frozen.processId()), SIGCONT);
    ASSERT_TRUE(frozen.waitForFinished(120'000));
    EXPECT_EQ(frozen.exitCode(), 0) << frozen.readAllStandardError().toStdString();
    a.restart();
    syncAll();
    EXPECT_EQ(heldOf(boxes::kExpenses, "A"), kExpenses);
    EXPECT_EQ(boxContents(b.shop(), boxes::kSales).size(), 5u);
    EXPECT_EQ(stockAt(a, product), 995);
    EXPECT_EQ(stockAt(c, product), 995);
}

TEST_F(ServerFaults, AServerRestoredFromADumpLosesNoSaleAndRepeatsNone) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Amoxicilina 500mg", 500);
    syncAll();
    for (int i = 0; i < 3; ++i) {
        a.sell(product, 1);
        b.sell(product, 1);
    }
    syncAll();

    QTemporaryDir dumps;
    const QString dump = dumps.filePath("loja.dump");
    runTool("pg_dump", {"-Fc", "-f", dump, QString::fromStdString(_database)});
    if (HasFatalFailure()) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        a.sell(product, 1);
        b.sell(product, 1);
    }
    syncAll();
    ASSERT_EQ(heldOf(boxes::kSales, "A") + heldOf(boxes::kSales, "B"), 14);

    // The server is brought back from the dump: the last 8 sales are gone from it.
    {
        sync::PgConnection other(serverOptions("postgres"));
        other.run("DROP DATABASE " + _database + " WITH (FORCE)");
        other.run("CREATE DATABASE " + _database);
    }
    runTool("pg_restore", {"-d", QString::fromStdString(_database), dump});
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_EQ(heldOf(boxes::kSales, "A") + heldOf(boxes::kSales, "B"), 6);

    syncAll();
    EXPECT_EQ(heldOf(boxes::kSales, "A"), 7);
    EXPECT_EQ(heldOf(boxes::kSales, "B"), 7);
    EXPECT_EQ(boxContents(a.shop(), boxes::kSales).size(), 14u);
    EXPECT_EQ(boxContents(b.shop(), boxes::kSales).size(), 14u);
    EXPECT_EQ(stockAt(a, product), 486);
    EXPECT_EQ(stockAt(b, product), 486);

    // And the tills go on as one.
    const QString after = b.sell(product, 1);
    syncAll();
    EXPECT_TRUE(boxContents(a.shop(), boxes::kSales).contains(ss(after)));
    EXPECT_EQ(stockAt(a, product), 485);
}

}  // namespace
}  // namespace velastra::test
