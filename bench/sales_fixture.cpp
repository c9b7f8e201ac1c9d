/*
 * Writes the same generated sales to a box and to an SQLite table, then reads both back and
 * compares them before anyone gets the paths. Each writer finishes, by close or by commit, before
 * the check opens the files anew.
 */
#include "sales_fixture.h"

#include <filesystem>
#include <stdexcept>

#include "bench_dir.h"
#include "json_records.h"
#include "sale_records.h"
#include "sqlite_db.h"
#include "sqlite_sales.h"
#include "store/box_store.h"

namespace velastra::bench {
namespace {

// Must divide kSaleCount, since writeBox writes full batches only: 3000 would start its last batch
// at 99,000 and run on to sale 101,999.
constexpr std::size_t kBatchSize = 1000;

void writeBox(const SalesFixture& fixture) {
    store::BoxStore store(fixture.storeDir);
    auto box = store.open("sales");
    for (std::size_t first = 0; first < kSaleCount; first += kBatchSize) {
        box->writeAll(saleBatch(first, kBatchSize));
    }
    box->close();
}

void writeSqlite(const SalesFixture& fixture) {
    SqliteDb db(fixture.sqlitePath);
    db.exec(kCreateSalesTable);
    // Outside a transaction SQLite would commit each insert separately, which is far slower.
    db.exec("BEGIN");
    SqliteStatement insert(db, kInsertSale);
    for (std::size_t n = 0; n < kSaleCount; ++n) {
        const std::string id = saleId(n);
        const std::string doc = toJsonText(saleRecord(n));
        insert.bindText(1, id);
        insert.bindText(2, doc);
        insert.step();
        insert.reset();
    }
    db.exec("COMMIT");
}

// A comparison is only fair if both sides end with the same records.
void checkSame(const SalesFixture& fixture) {
    store::BoxStore store(fixture.storeDir);
    auto box = store.open("sales");
    const auto fromBox = box->values();
    box->close();
    const auto fromSqlite = loadSales(fixture.sqlitePath, kSaleCount);
    // The count is tested too, so that two equally short lists do not pass; the comparison also
    // requires the same order.
    if (fromBox.size() != kSaleCount || fromBox != fromSqlite) {
        throw std::logic_error("the sales box and its SQLite twin hold different records");
    }
}

SalesFixture makeFixture() {
    SalesFixture fixture;
    fixture.storeDir = benchDir("open");
    fixture.boxPath = fixture.storeDir + "/sales.box";
    fixture.sqlitePath = fixture.storeDir + "/sales.sqlite";
    writeBox(fixture);
    writeSqlite(fixture);
    checkSame(fixture);
    fixture.boxBytes = std::filesystem::file_size(fixture.boxPath);
    return fixture;
}

}  // namespace

// If makeFixture throws, the static stays uninitialised and the next call tries again.
const SalesFixture& salesFixture() {
    static const SalesFixture fixture = makeFixture();
    return fixture;
}

}  // namespace velastra::bench
