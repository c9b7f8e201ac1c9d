// reports_bench: the report figures, a month's figures and CSV files, and the daily report PDF
// over the seeded shop of three years (about 150,000 sales) and 10,000 products. With
// --pdf_out=<file> the daily report that the benchmark builds is also written there, so that
// it can be looked at.
#include <benchmark/benchmark.h>

#include <QFile>

#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "common/utils.h"
#include "documents/pdf_fonts.h"
#include "expenses/expenses_repo.h"
#include "gui_bench.h"
#include "products/products_repo.h"
#include "reports/daily_report.h"
#include "reports/daily_report_pdf.h"
#include "reports/period_csv.h"
#include "reports/period_figures.h"
#include "reports/report_export.h"
#include "reports/report_figures.h"
#include "reports/report_period.h"
#include "seeded_shop.h"
#include "till/sales_repo.h"

namespace velastra::bench {
namespace {

// Three years of sales up to today, opened once per run.
void openShop() {
    static bool ready = false;
    if (!ready) {
        openSeededShop(kThreeYears);
        ready = true;
    }
}

// Throws away what it is offered, keeping the last document for --pdf_out.
class DiscardingShareService final : public ShareService {
public:
    void offerFile(const QByteArray& bytes, const QString&) override { last = bytes; }
    std::optional<QString> saveFilesInFolder(const std::vector<SharedFile>& files) override {
        if (!files.empty()) {
            last = files.back().bytes;
        }
        return QString();
    }
    QByteArray last;
};

std::optional<std::string>& pdfOut() {
    static std::optional<std::string> path;
    return path;
}

void reportShape(benchmark::State& state, const ReportFigures& figures) {
    state.counters["today"] = static_cast<double>(figures._todaySales().size());
    state.counters["low"] = static_cast<double>(figures._lowStock().size());
    state.counters["expired"] = static_cast<double>(figures._expired().size());
    state.counters["soon"] = static_cast<double>(figures._expiringSoon().size());
}

std::size_t allFigures(const ReportFigures& figures) {
    std::size_t n = figures._todaySales().size();
    benchmark::DoNotOptimize(figures._todayTotal());
    n += figures._todayByPay().size();
    n += figures._expired().size();
    n += figures._expiringSoon().size();
    n += figures._lowStock().size();
    n += figures._recentSales().size();
    return n;
}

// What the reports screen does when it opens, before drawing: the fields of every sale that
// the figures read, every product, the thresholds, and the recent sales in full.
void BM_LoadFigures(benchmark::State& state) {
    openShop();
    for (auto _ : state) {
        const ReportFigures figures = ReportFigures::load(benchShop());
        benchmark::DoNotOptimize(figures.saleCount());
    }
}

// Its part that reads the catalogue.
void BM_ReadProducts(benchmark::State& state) {
    openShop();
    for (auto _ : state) {
        auto products = ProductsRepo::list(benchShop());
        benchmark::DoNotOptimize(products.data());
    }
}

// For comparison: every sale read whole.
void BM_ReadWholeSales(benchmark::State& state) {
    openShop();
    for (auto _ : state) {
        auto sales = SalesRepo::list(benchShop());
        benchmark::DoNotOptimize(sales.data());
    }
}

// Reading every sale's moment and product's expiry date, then each figure once.
void BM_Figures(benchmark::State& state) {
    openShop();
    const auto sales = SalesRepo::list(benchShop());
    const auto products = ProductsRepo::list(benchShop());
    ReportThresholds thresholds;
    for (auto _ : state) {
        state.PauseTiming();
        auto salesCopy = sales;
        auto productsCopy = products;
        state.ResumeTiming();
        std::optional<ReportFigures> figures(std::in_place, std::move(salesCopy),
                                             std::move(productsCopy), thresholds);
        benchmark::DoNotOptimize(allFigures(*figures));
        state.PauseTiming();
        reportShape(state, *figures);
        figures.reset();
        state.ResumeTiming();
    }
}

// Each figure once more on lists already read, as every redraw of the screen asks them.
void BM_FiguresAgain(benchmark::State& state) {
    openShop();
    const ReportFigures figures = ReportFigures::load(benchShop());
    for (auto _ : state) {
        benchmark::DoNotOptimize(allFigures(figures));
    }
    reportShape(state, figures);
}

// The "PDF" action from loaded figures: fonts (loaded once per run), settings, the report's
// texts, the document and its bytes. The argument is the low-stock threshold: 5 as shipped,
// and 1000, which puts every product in the low-stock table.
void BM_ExportPdf(benchmark::State& state) {
    openShop();
    ReportFigures figures = ReportFigures::load(benchShop());
    figures.setThresholds(ReportThresholds{state.range(0), 30});
    const UserNames names = readUserNames(benchShop());
    DiscardingShareService share;
    for (auto _ : state) {
        const auto message = exportDailyReport(benchShop(), figures, names, share);
        benchmark::DoNotOptimize(message);
    }
    state.counters["kB"] = static_cast<double>(share.last.size()) / 1024.0;
    state.counters["rows"] =
        static_cast<double>(figures._lowStock().size() + figures._expired().size() +
                            figures._expiringSoon().size() + 20);
    if (pdfOut() && state.range(0) == 5) {
        QFile file(QString::fromStdString(*pdfOut()));
        if (!file.open(QIODevice::WriteOnly) || file.write(share.last) != share.last.size()) {
            state.SkipWithError("the PDF could not be written to --pdf_out");
        }
    }
}

// The two halves of the export with every product in the low-stock table: the report's texts
// from the figures, and the document from the texts.
void BM_ReportTexts(benchmark::State& state) {
    openShop();
    ReportFigures figures = ReportFigures::load(benchShop());
    figures.setThresholds(ReportThresholds{state.range(0), 30});
    const UserNames names = readUserNames(benchShop());
    const ReportShop shop = readReportShop(benchShop());
    for (auto _ : state) {
        const DailyReport report = dailyReport(figures, shop, names, clock::now());
        benchmark::DoNotOptimize(report.lowStock.rows.data());
    }
}

void BM_BuildPdf(benchmark::State& state) {
    openShop();
    ReportFigures figures = ReportFigures::load(benchShop());
    figures.setThresholds(ReportThresholds{state.range(0), 30});
    const DailyReport report =
        dailyReport(figures, readReportShop(benchShop()), readUserNames(benchShop()), clock::now());
    PdfFonts::ensureLoaded();
    const PdfTheme theme = PdfFonts::theme();
    for (auto _ : state) {
        const QByteArray pdf = buildDailyReportPdf(report, theme);
        benchmark::DoNotOptimize(pdf.data());
    }
}

// The month before today out of three years: what the reports screen computes when "Mês
// anterior" is chosen, on figures already loaded (their loading is BM_LoadFigures), the
// month's sales read whole for their items, and the expenses.
void BM_MonthFigures(benchmark::State& state) {
    openShop();
    const ReportFigures figures = ReportFigures::load(benchShop());
    const ReportPeriod month = periodOf(PeriodChoice::LastMonth, clock::now().date());
    std::size_t sales = 0;
    for (auto _ : state) {
        const PeriodFigures result = periodFigures(figures, month, ExpensesRepo::list(benchShop()));
        sales = result.saleCount;
        benchmark::DoNotOptimize(result.topProducts.data());
    }
    state.counters["sales"] = static_cast<double>(sales);
}

// The same from nothing loaded: every sale's few fields and the catalogue, then the month.
void BM_MonthFromOpening(benchmark::State& state) {
    openShop();
    const ReportPeriod month = periodOf(PeriodChoice::LastMonth, clock::now().date());
    for (auto _ : state) {
        const ReportFigures figures = ReportFigures::load(benchShop());
        const PeriodFigures result = periodFigures(figures, month, ExpensesRepo::list(benchShop()));
        benchmark::DoNotOptimize(result.salesCents);
    }
}

// "Exportar CSV" for the month before today: the month's sales line by line, its expenses
// and the whole catalogue.
void BM_MonthCsv(benchmark::State& state) {
    openShop();
    const ReportFigures figures = ReportFigures::load(benchShop());
    const ReportPeriod month = periodOf(PeriodChoice::LastMonth, clock::now().date());
    const UserNames names = readUserNames(benchShop());
    qint64 bytes = 0;
    for (auto _ : state) {
        const CsvExport sales = salesCsv(figures, month, names);
        const CsvExport expenses = expensesCsv(ExpensesRepo::list(benchShop()), month, names);
        const CsvExport stock = stockCsv(figures.products(), clock::now().date());
        bytes = sales.bytes.size() + expenses.bytes.size() + stock.bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["kB"] = static_cast<double>(bytes) / 1024.0;
}

BENCHMARK(BM_MonthFigures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthFromOpening)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFigures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeSales)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Figures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiguresAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPdf)->Arg(5)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportTexts)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velastra::bench

int main(int argc, char** argv) {
    const std::string flag = "--pdf_out=";
    return velastra::bench::runGuiBenchmarks(argc, argv, [&flag](const char* argument) {
        if (std::string_view(argument).starts_with(flag)) {
            velastra::bench::pdfOut() = std::string(argument + flag.size());
            return true;
        }
        return false;
    });
}
