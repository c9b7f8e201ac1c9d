#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace velastra::bench {

// Shows the runs as the console reporter does and keeps each benchmark's real time per
// iteration (the median when repetitions were asked for), so that the ratios can follow.
class RatioReport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints each goal with its ratio, or says which benchmark did not run.
    void printRatios() const;

private:
    std::map<std::string, double> _seconds;
    std::map<std::string, bool> _fromMedian;
};

}  // namespace velastra::bench
