// Loading every sale: opening the box against SQLite, and against the bare cost of reading
// the file and checking its CRC.
#include <benchmark/benchmark.h>

#include "sale_records.h"
#include "sales_fixture.h"
#include "sqlite_sales.h"
#include "store/box_store.h"
#include "store/entry_codec.h"

namespace velastra::bench {
namespace {

using store::BoxStore;

void reportVolume(benchmark::State& state, std::uint64_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(kSaleCount) * state.iterations());
}

void skipUnlessAll(benchmark::State& state, std::size_t count) {
    if (count != kSaleCount) {
        state.SkipWithError("not every sale was loaded");
    }
}

// Opening indexes every entry and checks its CRC and value, but builds values only when
// they are read.
void BM_BoxOpen(benchmark::State& state) {
    const SalesFixture& fixture = salesFixture();
    BoxStore store(fixture.storeDir);
    for (auto _ : state) {
        auto box = store.open("sales");
        const std::size_t count = box->count();
        benchmark::DoNotOptimize(count);
        state.PauseTiming();
        skipUnlessAll(state, count);
        box.reset();
        store.closeAll();
        state.ResumeTiming();
    }
    reportVolume(state, fixture.boxBytes);
}

// Opening and then building every record, as a report that lists all sales does.
void BM_BoxOpenAndValues(benchmark::State& state) {
    const SalesFixture& fixture = salesFixture();
    BoxStore store(fixture.storeDir);
    for (auto _ : state) {
        auto box = store.open("sales");
        auto values = box->values();
        benchmark::DoNotOptimize(values.data());
        state.PauseTiming();
        skipUnlessAll(state, values.size());
        values = {};
        box.reset();
        store.closeAll();
        state.ResumeTiming();
    }
    reportVolume(state, fixture.boxBytes);
}

void BM_SqliteLoad(benchmark::State& state) {
    const SalesFixture& fixture = salesFixture();
    for (auto _ : state) {
        auto values = loadSales(fixture.sqlitePath, kSaleCount);
        benchmark::DoNotOptimize(values.data());
        state.PauseTiming();
        skipUnlessAll(state, values.size());
        values = {};
        state.ResumeTiming();
    }
    reportVolume(state, fixture.boxBytes);
}

// The floor under any opening: one read of the whole file and one CRC over it.
void BM_ReadAndCrc(benchmark::State& state) {
    const SalesFixture& fixture = salesFixture();
    const auto fs = store::FileSystem::native();
    for (auto _ : state) {
        auto file = fs->readAll(fixture.boxPath);
        benchmark::DoNotOptimize(store::crc32Of(file));
        state.PauseTiming();
        file = {};
        state.ResumeTiming();
    }
    reportVolume(state, fixture.boxBytes);
}

}  // namespace

BENCHMARK(BM_BoxOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxOpenAndValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndCrc)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace velastra::bench
