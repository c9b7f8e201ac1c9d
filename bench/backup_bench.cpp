// backup_bench: the daily copy of three years of a busy pharmacy (10,000 products, about
// 150,000 sales with their stock movements): the whole copy with its check, as the worker
// thread makes it, and the part of it that the thread showing the first screen waits for.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>

#include "backup/backup_folder.h"
#include "backup/daily_copy.h"
#include "common/box_names.h"
#include "common/shop.h"
#include "gui_bench.h"
#include "seeded_shop.h"

namespace velastra::bench {
namespace {

const QString& shopDirectory() {
    static const QString directory = QString::fromStdString(openSeededShop(kThreeYears));
    return directory;
}

void removeCopies() {
    QDir(backup::DailyCopy::folderOf(shopDirectory())).removeRecursively();
}

// Copying the six box files, reading each copy back with the store's reader and comparing
// it with the box, the manifest, and the check of the whole folder.
void BM_DailyCopyOfThreeYears(benchmark::State& state) {
    const QString folder = backup::DailyCopy::folderOf(shopDirectory()) + QStringLiteral("/copy");
    for (auto _ : state) {
        state.PauseTiming();
        removeCopies();
        QDir().mkpath(backup::DailyCopy::folderOf(shopDirectory()));
        std::vector<backup::BoxSnapshot> snapshots;
        for (const char* name : boxes::kStartupOrder) {
            snapshots.push_back(backup::snapshotBox(benchShop().store(), name));
        }
        state.ResumeTiming();
        backup::writeBackupFolder(snapshots, folder, QDateTime::currentDateTime(),
                                  *store::FileSystem::native());
    }
    std::uint64_t bytes = 0;
    for (const auto& file : backup::checkBackupFolder(folder, *store::FileSystem::native()).files) {
        bytes += file.size;
    }
    state.counters["box_MB"] = static_cast<double>(bytes) / 1e6;
    removeCopies();
}
BENCHMARK(BM_DailyCopyOfThreeYears)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What start-up does on its own thread before the first screen can be drawn: measuring the
// six boxes and starting the worker. The copy itself is waited for outside the timing.
void BM_FirstScreenWaitForDailyCopy(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        removeCopies();
        backup::DailyCopy copy(benchShop().store());
        QEventLoop loop;
        QString failure;
        QObject::connect(&copy, &backup::DailyCopy::finished, &loop, [&](const QString& reason) {
            failure = reason;
            loop.quit();
        });
        state.ResumeTiming();
        const bool started = copy.start();
        state.PauseTiming();
        if (!started) {
            state.SkipWithError("no copy was started");
            break;
        }
        loop.exec();
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    removeCopies();
}
BENCHMARK(BM_FirstScreenWaitForDailyCopy)->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
}  // namespace velastra::bench

int main(int argc, char** argv) {
    return velastra::bench::runGuiBenchmarks(argc, argv);
}
