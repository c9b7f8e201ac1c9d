// The several-tills figures over a seeded shop and a real PostgreSQL server (run it inside
// pg_virtualenv, which sets PGHOST, PGPORT, PGUSER and PGPASSWORD):
//   pg_virtualenv build-rel/bench/sync_bench [YEARS]
// It prints: the first till's first push and a new till's first pull of a YEARS-year shop, the
// server's size per year of sales, a till catching up on a day of 500 sales, how long a sale
// at one till takes to be at another (median, 99th percentile), and finishing a sale unlinked,
// linked with the server up and linked with it down.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "accounts/auth.h"
#include "common/box_names.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "products/products_repo.h"
#include "seeded_shop.h"
#include "store/settings_keys.h"
#include "sync/pg_connection.h"
#include "sync/server_link.h"
#include "sync/server_schema.h"
#include "sync/sync_controller.h"
#include "sync/sync_cycle.h"
#include "sync/till_link.h"
#include "till/cart.h"
#include "till/sale_completion.h"

namespace {

using namespace velastra;

std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The server's own password, out of the environment before any till connects: libpq would
// give it for every login, before a till's password file.
const std::string& ownersPassword() {
    static const std::string password = [] {
        std::string given = env("PGPASSWORD", "");
        unsetenv("PGPASSWORD");
        return given;
    }();
    return password;
}

// As the database's owner, or as a till's login.
std::vector<std::pair<std::string, std::string>> options(const std::string& database,
                                                         const sync::TillAccount& till = {}) {
    return {{"host", env("PGHOST", "localhost")},
            {"port", env("PGPORT", "5432")},
            {"user", till.account.empty() ? env("PGUSER", "postgres") : till.account},
            {"password", till.account.empty() ? ownersPassword() : till.password},
            {"dbname", database}};
}

sync::ServerLink linkFor(const std::string& database, const QString& code,
                         const sync::TillAccount& till) {
    sync::ServerLink link;
    link.host = QString::fromStdString(env("PGHOST", "localhost"));
    link.port = std::stoi(env("PGPORT", "5432"));
    link.user = QString::fromStdString(till.account);
    link.database = QString::fromStdString(database);
    link.tillCode = code;
    return link;
}

// This process's own CPU time, to tell the till's share of a figure from the server's.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Milliseconds to finish `count` sales, one at a time, the event loop running between them.
std::vector<double> timeSales(Shop& shop, const QString& userId, int count) {
    std::vector<double> times;
    Cart cart;
    for (int i = 0; i < count; ++i) {
        cart.setProducts(ProductsRepo::list(shop));
        const Record* chosen = nullptr;
        for (const Record& product : cart.products()) {
            if (fieldWhole(product, "stock") > 50) {
                chosen = &product;
                break;
            }
        }
        cart.addToCart(*chosen, false);
        cart.choosePayment(QStringLiteral("mpesa"));
        SaleCompletion completion(
            shop, cart, [](const Record&) { return QString(); }, [&] { return userId; });
        QElapsedTimer timer;
        timer.start();
        completion.finishSale();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int years = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string database =
        "velastra_bench_" + std::to_string(QRandomGenerator::system()->generate());
    sync::PgConnection(options("postgres")).run("CREATE DATABASE " + database);
    sync::TillAccount tillA;
    sync::TillAccount tillB;
    {
        sync::PgConnection db(options(database));
        sync::createOrUpgradeSchema(db);
        sync::addBranch(db, "1", "Loja");
        tillA = sync::addTill(db, "1", "A", true);
        tillB = sync::addTill(db, "1", "B", false);
    }
    std::printf("shop of %d years\n", years);
    bench::openSeededShop(bench::yearsOfSales(years));
    Shop& first = bench::benchShop();
    const QString admin = fieldText(*Auth::validateLogin(first, "ana", "velastra"), "id");

    QTemporaryDir passwords;
    const QString passFile = passwords.filePath("pgpass-a");
    const QString passFileB = passwords.filePath("pgpass-b");
    {
        sync::PgConnection db(options(database, tillA));
        sync::linkTill(first, db, linkFor(database, "A", tillA),
                       QString::fromStdString(tillA.password), passFile);
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        const sync::CycleResult pushed = sync::syncOnce(first, db, "A");
        std::printf(
            "first till's first push: %zu records in %.1f s (%.1f s of it the till's CPU)\n",
            pushed.sent, seconds(timer), cpuSeconds() - cpu);
        const double size =
            static_cast<double>(sync::PgConnection(options(database))
                                    .exec("SELECT pg_database_size(current_database())")
                                    .number(0, 0));
        std::printf("server database: %.0f MB, %.0f MB per year of sales\n", size / 1e6,
                    size / 1e6 / years);
    }

    QTemporaryDir newTill;
    Shop second(newTill.path());
    for (const char* name : boxes::kStartupOrder) {
        second.store().open(name);
    }
    {
        sync::PgConnection db(options(database, tillB));
        sync::linkTill(second, db, linkFor(database, "B", tillB),
                       QString::fromStdString(tillB.password), passFileB);
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        const sync::CycleResult pulled = sync::syncOnce(second, db, "B");
        std::printf(
            "new till's first pull: %zu box writes in %.1f s (%.1f s of it the till's CPU)\n",
            pulled.received, seconds(timer), cpuSeconds() - cpu);
    }

    // A day offline: 500 sales at the first till, then the second comes back.
    {
        sync::PgConnection atA(options(database, tillA));
        sync::PgConnection atB(options(database, tillB));
        timeSales(first, admin, 500);
        sync::syncOnce(first, atA, "A");
        QElapsedTimer timer;
        timer.start();
        const sync::CycleResult caught = sync::syncOnce(second, atB, "B");
        std::printf("catching up on 500 sales: %zu records in %.2f s (goal < 5 s)\n",
                    caught.received, seconds(timer));
    }

    // Both running as the program runs them.
    std::vector<double> latencies;
    {
        sync::SyncController atA(first, passFile);
        sync::SyncController atB(second, passFileB);
        QDeadlineTimer ready(10000);
        while (atB.statusText() != "Servidor: ligado" && !ready.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        for (int i = 0; i < 100; ++i) {
            const std::size_t before = second.box(boxes::kSales)->count();
            timeSales(first, admin, 1);
            QElapsedTimer timer;
            timer.start();
            while (second.box(boxes::kSales)->count() == before && timer.elapsed() < 10000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            latencies.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            QDeadlineTimer pause(100);
            while (!pause.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
    }
    std::printf(
        "a sale at one till seen at another: median %.0f ms, 99th percentile %.0f ms "
        "(goals 300 ms, 1 s)\n",
        percentile(latencies, 0.5), percentile(latencies, 0.99));

    // Finishing a sale in three ways, in turns so that the machine's moods fall on all three:
    // linked with the server up, linked with it down (the link points at a port where nothing
    // listens), and unlinked.
    const std::optional<sync::ServerLink> link = sync::readServerLink(first);
    sync::ServerLink down = *link;
    down.port = 9;
    std::vector<double> linkedUp;
    std::vector<double> linkedDown;
    std::vector<double> unlinked;
    const auto append = [](std::vector<double>& to, const std::vector<double>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    for (int round = 0; round < 4; ++round) {
        sync::writeServerLink(first, *link);
        {
            sync::SyncController atA(first, passFile);
            append(linkedUp, timeSales(first, admin, 40));
        }
        sync::writeServerLink(first, down);
        {
            sync::SyncController atA(first, passFile);
            append(linkedDown, timeSales(first, admin, 40));
        }
        first.box(settings::kBox)->remove(settings::kServerLink);
        append(unlinked, timeSales(first, admin, 40));
    }
    std::printf(
        "finishing a sale (median of 160): unlinked %.2f ms, linked %.2f ms, linked with "
        "the server down %.2f ms (goal: within 10 %%)\n",
        percentile(unlinked, 0.5), percentile(linkedUp, 0.5), percentile(linkedDown, 0.5));

    bench::closeBenchShop();
    second.store().closeAll();
    sync::PgConnection owner(options("postgres"));
    owner.run("DROP DATABASE " + database + " WITH (FORCE)");
    for (const sync::TillAccount* till : {&tillA, &tillB}) {
        owner.run("DROP ROLE \"" + till->account + "\"");
    }
    return 0;
}
