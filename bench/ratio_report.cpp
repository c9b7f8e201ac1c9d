/*
 * Collects seconds per iteration while the console output is printed, then compares pairs of
 * benchmarks with fixed limits. ReportRuns stores times under the names that printRatios looks up
 * from kGoals, so the benchmarks must run first, and one renamed without changing the table is
 * listed as not run.
 */
#include "ratio_report.h"

#include <cstdio>

namespace velastra::bench {
namespace {

struct Goal {
    const char* what;
    const char* measured;   // the store's benchmark
    const char* reference;  // what it is held against
    // The goal is met when measured / reference <= limit.
    double limit;
    // Only printed; the verdict comes from `limit`, so the two must be changed together. "at least
    // 2x faster" goes with 0.5.
    const char* goal;
};

constexpr Goal kGoals[] = {
    {"open vs SQLite load", "BM_BoxOpen", "BM_SqliteLoad", 0.5, "at least 2x faster"},
    {"open + values vs SQLite load", "BM_BoxOpenAndValues", "BM_SqliteLoad", 0.5,
     "at least 2x faster"},
    {"open vs read + CRC", "BM_BoxOpen", "BM_ReadAndCrc", 5.0, "within 5x"},
    {"one-record write vs SQLite insert", "BM_BoxWriteOne", "BM_SqliteInsertOne", 1.0, "no slower"},
    {"compaction vs plain copy", "BM_BoxCompact", "BM_PlainCopy", 1.5, "within 1.5x"},
};

std::string readable(double seconds) {
    char text[32];
    // 0.0025 s reads "2.50 ms" and 0.00025 s reads "250.0 us".
    if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    }
    return text;
}

}  // namespace

void RatioReport::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Failed runs have no usable time, and zero iterations would divide by zero below.
        if (run.error_occurred || run.iterations == 0) {
            continue;
        }
        // Built from the function name and arguments alone, since the full name would also carry
        // suffixes such as "/real_time" and miss the names in kGoals.
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) {
            name += "/" + run.run_name.args;
        }
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") {
                _seconds[name] = seconds;
                _fromMedian[name] = true;
            }
        } else if (!_fromMedian[name]) {
            _seconds[name] = seconds;
        }
    }
}

void RatioReport::printRatios() const {
    std::printf("\nRatios (store time / reference time, real time per operation):\n");
    for (const Goal& goal : kGoals) {
        const auto measured = _seconds.find(goal.measured);
        const auto reference = _seconds.find(goal.reference);
        if (measured == _seconds.end() || reference == _seconds.end()) {
            std::printf("  %-34s not run\n", goal.what);
            continue;
        }
        // Below 1 the store is faster: 3 ms against 8 ms gives 0.375, shown as "2.67x faster",
        // which meets a limit of 0.5.
        const double ratio = measured->second / reference->second;
        char factor[48];
        if (ratio <= 1.0) {
            std::snprintf(factor, sizeof factor, "%.2fx faster", 1.0 / ratio);
        } else {
            std::snprintf(factor, sizeof factor, "%.2fx slower", ratio);
        }
        std::printf("  %-34s %10s vs %10s  ratio %6.3f (%s)  goal %s: %s\n", goal.what,
                    readable(measured->second).c_str(), readable(reference->second).c_str(), ratio,
                    factor, goal.goal, ratio <= goal.limit ? "met" : "MISSED");
    }
}

}  // namespace velastra::bench
