// store_bench: the box store against SQLite and against plain file operations. Every file
// lives under /tmp/velastra-bench-* and is removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>

#include "bench_dir.h"
#include "ratio_report.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    int status = 0;
    try {
        velastra::bench::RatioReport report;
        benchmark::RunSpecifiedBenchmarks(&report);
        report.printRatios();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store_bench: %s\n", error.what());
        status = 1;
    }
    velastra::bench::removeBenchDir();
    benchmark::Shutdown();
    return status;
}
