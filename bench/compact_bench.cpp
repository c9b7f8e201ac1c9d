// Compacting a box in which every sale was edited once (half the file superseded) against
// a plain durable copy of the same file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <vector>

#include "bench_dir.h"
#include "sale_records.h"
#include "store/box_store.h"
#include "store/entry_codec.h"

namespace velastra::bench {
namespace {

using store::BoxStore;
using store::Bytes;

// Written with the codec rather than through a box: a box would compact itself long before
// half of its file were superseded. The edits come in shuffled order, so the live entries
// lie in the file in an order unrelated to their keys, as edits of old records leave them.
Bytes halfSupersededBox() {
    Bytes file;
    for (std::size_t n = 0; n < kSaleCount; ++n) {
        const store::Value sale = saleRecord(n);
        store::encodeEntry(file, saleId(n), &sale);
    }
    std::vector<std::size_t> edits(kSaleCount);
    std::iota(edits.begin(), edits.end(), std::size_t{0});
    std::shuffle(edits.begin(), edits.end(), std::mt19937_64{20240610});
    for (std::size_t n : edits) {
        const store::Value sale = saleRecord(n, 1);
        store::encodeEntry(file, saleId(n), &sale);
    }
    return file;
}

struct CompactionFixture {
    std::string storeDir;
    std::string sourcePath;  // the half-superseded file, kept as the source of every copy
    Bytes source;
};

const CompactionFixture& compactionFixture() {
    static const CompactionFixture fixture = [] {
        CompactionFixture made{benchDir("compact"), {}, halfSupersededBox()};
        made.sourcePath = made.storeDir + "/source.bytes";
        writeDurably(made.sourcePath, made.storeDir, made.source);
        return made;
    }();
    return fixture;
}

void BM_BoxCompact(benchmark::State& state) {
    const CompactionFixture& fixture = compactionFixture();
    BoxStore store(fixture.storeDir);
    for (auto _ : state) {
        state.PauseTiming();
        store.closeAll();
        writeDurably(fixture.storeDir + "/sales.box", fixture.storeDir, fixture.source);
        auto box = store.open("sales");
        if (box->supersededCount() != kSaleCount || box->count() != kSaleCount) {
            state.SkipWithError("the box to compact is not half superseded");
            break;
        }
        state.ResumeTiming();

        box->compact();

        state.PauseTiming();
        if (box->supersededCount() != 0 || box->count() != kSaleCount ||
            box->fileSize() * 2 >= fixture.source.size()) {
            state.SkipWithError("the compaction left superseded entries behind");
        }
        box.reset();
        store.closeAll();
        state.ResumeTiming();
    }
    store.destroy("sales");
    state.SetBytesProcessed(static_cast<std::int64_t>(fixture.source.size()) * state.iterations());
}

void BM_PlainCopy(benchmark::State& state) {
    const CompactionFixture& fixture = compactionFixture();
    const auto fs = store::FileSystem::native();
    const std::string copyPath = fixture.storeDir + "/copy.bytes";
    for (auto _ : state) {
        {
            // Freeing the buffer and closing the file belong to a copy, as to a compaction.
            const Bytes bytes = fs->readAll(fixture.sourcePath);
            auto copy = fs->createEmpty(copyPath);
            copy->writeAt(0, bytes);
            copy->sync();
        }
        state.PauseTiming();
        std::filesystem::remove(copyPath);
        fs->syncDirectory(fixture.storeDir);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(fixture.source.size()) * state.iterations());
}

}  // namespace

BENCHMARK(BM_BoxCompact)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace velastra::bench
