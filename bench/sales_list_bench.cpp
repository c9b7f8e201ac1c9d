// sales_list_bench: the sales list of the reports over the seeded shop of ten years (about
// 500,000 sales): a period's sales newest first with the first page read whole, the search by
// receipt number, and the list widget as the reports screen builds it. The figures are loaded
// once beforehand, as the screen has them when the list is asked for; their loading is
// measured too, for comparison.
#include <benchmark/benchmark.h>

#include <QDate>

#include <algorithm>

#include "common/clock.h"
#include "common/labels.h"
#include "gui_bench.h"
#include "reports/period_sales.h"
#include "reports/report_figures.h"
#include "reports/ui/period_sales_list.h"
#include "seeded_shop.h"

namespace velastra::bench {
namespace {

constexpr int kYears = 10;

// The ten years' figures, loaded once per run.
const ReportFigures& tenYears() {
    static const ReportFigures figures = [] {
        openSeededShop(yearsOfSales(kYears));
        return ReportFigures::load(benchShop());
    }();
    return figures;
}

// From the first seeded day to today: every sale of the shop.
ReportPeriod wholePeriod() {
    const QDate today = clock::now().date();
    return {today.addYears(-kYears), today};
}

// A period's list as the screen shows it first: every position of the period, newest first,
// and the sales of the first page read whole.
void BM_PeriodList(benchmark::State& state) {
    const ReportFigures& figures = tenYears();
    const ReportPeriod period = wholePeriod();
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<std::size_t> positions = periodSales(figures, period);
        const std::size_t page = std::min(positions.size(), PeriodSalesList::kPageSize);
        for (std::size_t i = 0; i < page; ++i) {
            benchmark::DoNotOptimize(receiptLabel(figures.readSale(positions[i])));
        }
        found = positions.size();
    }
    state.counters["sales"] = static_cast<double>(found);
}

// A search by number over the ten years, with the till's code and without.
void BM_SearchByReceipt(benchmark::State& state) {
    const ReportFigures& figures = tenYears();
    const ReportPeriod period = wholePeriod();
    const QString search = state.range(0) == 0 ? QStringLiteral("123456") : QStringLiteral("A-77");
    std::size_t found = 0;
    for (auto _ : state) {
        found = periodSales(figures, period, search).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}

// The list widget of the reports screen for the ten years: search field, first page, pager.
void BM_ListWidget(benchmark::State& state) {
    const ReportFigures& figures = tenYears();
    const ReportPeriod period = wholePeriod();
    const UserNames names;
    for (auto _ : state) {
        PeriodSalesList list(figures, period, names, [](const Record&) {});
        benchmark::DoNotOptimize(list.found());
    }
}

// For comparison: what opening the reports screen reads before any list.
void BM_LoadFigures(benchmark::State& state) {
    tenYears();
    for (auto _ : state) {
        const ReportFigures figures = ReportFigures::load(benchShop());
        benchmark::DoNotOptimize(figures.saleCount());
    }
}

BENCHMARK(BM_PeriodList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchByReceipt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWidget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFigures)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velastra::bench

int main(int argc, char** argv) {
    return velastra::bench::runGuiBenchmarks(argc, argv);
}
