// Storing one sale durably: a one-record box batch against one SQLite insert, both waiting
// until the bytes are on the device. Building the record is left out; turning it into bytes
// (box entry or JSON text) is counted on both sides.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_dir.h"
#include "json_records.h"
#include "sale_records.h"
#include "sqlite_db.h"
#include "sqlite_sales.h"
#include "store/box_store.h"

namespace velastra::bench {
namespace {

using store::BoxStore;

void BM_BoxWriteOne(benchmark::State& state) {
    BoxStore store(benchDir("write"));
    store.destroy("sales");
    auto box = store.open("sales");
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string id = saleId(n);
        store::Value sale = saleRecord(n);
        ++n;
        state.ResumeTiming();
        box->write(id, std::move(sale));
    }
    if (box->count() != n) {
        state.SkipWithError("a sale went missing");
    }
    box.reset();
    store.destroy("sales");
}

void BM_SqliteInsertOne(benchmark::State& state) {
    const std::string path = benchDir("write") + "/sales.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    {
        SqliteDb db(path);
        db.exec("PRAGMA journal_mode=WAL");
        db.exec("PRAGMA synchronous=FULL");
        db.exec(kCreateSalesTable);
        SqliteStatement insert(db, kInsertSale);
        std::size_t n = 0;
        for (auto _ : state) {
            state.PauseTiming();
            const std::string id = saleId(n);
            const store::Value sale = saleRecord(n);
            ++n;
            state.ResumeTiming();
            const std::string doc = toJsonText(sale);
            insert.bindText(1, id);
            insert.bindText(2, doc);
            insert.step();
            insert.reset();
        }
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
}

}  // namespace

BENCHMARK(BM_BoxWriteOne)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SqliteInsertOne)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace velastra::bench
