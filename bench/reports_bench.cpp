// reports_bench: the report figures and the daily report PDF over 100,000 sales and 10,000
// products held in real boxes under /tmp/velastra-bench-*, removed at the end. With
// --pdf_out=<file> the daily report that the benchmark builds is also written there, so that
// it can be looked at.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "bench_dir.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "common/utils.h"
#include "documents/pdf_fonts.h"
#include "products/products_repo.h"
#include "reports/daily_report.h"
#include "reports/daily_report_pdf.h"
#include "reports/report_export.h"
#include "reports/report_figures.h"
#include "sale_records.h"
#include "store/box_store.h"
#include "store/settings_keys.h"
#include "till/sales_repo.h"

namespace velastra::bench {
namespace {

using store::BoxStore;

constexpr std::size_t kProductCount = 10'000;
constexpr std::size_t kBatch = 5'000;

// The day of the last sales of the fixture, in the evening.
const QDateTime kNow(QDate(2024, 8, 19), QTime(21, 0));

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A catalogue as a pharmacy keeps it: stock from 0 to 199 units, expiry dates from a year
// ago to three years ahead.
Record productRecord(std::size_t n) {
    const std::uint64_t bits = mix(n + 1'000'000);
    const auto stock = static_cast<std::int64_t>(bits % 200);
    const QDate expiry = kNow.date().addDays(static_cast<qint64>((bits >> 16) % 1461) - 365);
    const std::string id = "p_" + std::to_string(1'717'000'000'000 + n) + "_ABC234";
    const QString name = QStringLiteral("Produto %1 %2mg comprimidos")
                             .arg(n, 5, 10, QLatin1Char('0'))
                             .arg((bits >> 40) % 1000);
    return Record{
        {"id", id},
        {"name", ss(name)},
        {"stock", stock},
        {"expiry", ss(Utils::dateYmd(expiry))},
        {"priceUnit", 12.5},
        {"priceBox", 240.0},
        {"unitsPerBox", std::int64_t{20}},
        {"createdAt", "2024-06-01T08:00:00.000"},
        {"updatedAt", "2024-06-01T08:00:00.000"},
    };
}

void putUsers() {
    const char* users[][2] = {{"u_1716999000111_aB3dE9", "Ana Macuácua"},
                              {"u_1716999000222_Zx81Qp", "Benedito Cossa"},
                              {"u_1716999000333_m4NtR7", "Celeste Nhantumbo"}};
    for (const auto& [id, name] : users) {
        BoxStore::find(boxes::kUsers)
            ->write(id, Record{{"id", id}, {"name", name}, {"createdAt", "2024-05-01T08:00:00"}});
    }
}

// The six boxes with every sale and product, opened once per run.
void openShop() {
    static bool ready = false;
    if (ready) {
        return;
    }
    BoxStore::initialize(benchDir("reports"));
    for (const char* name : boxes::kStartupOrder) {
        BoxStore::open(name);
    }
    for (std::size_t first = 0; first < kSaleCount; first += kBatch) {
        BoxStore::find(boxes::kSales)->writeAll(saleBatch(first, kBatch));
    }
    std::vector<std::pair<store::Key, store::Value>> products;
    for (std::size_t n = 0; n < kProductCount; ++n) {
        Record product = productRecord(n);
        products.emplace_back(product.get("id")->text(), std::move(product));
    }
    BoxStore::find(boxes::kProducts)->writeAll(std::move(products));
    putUsers();
    clock::setSource([] { return kNow; });
    ready = true;
}

// Throws away what it is offered, keeping the last document for --pdf_out.
class DiscardingShareService final : public ShareService {
public:
    void offerFile(const QByteArray& bytes, const QString&) override { last = bytes; }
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

// What the reports screen reads when it opens: every sale and every product.
void BM_ReadLists(benchmark::State& state) {
    openShop();
    for (auto _ : state) {
        auto sales = SalesRepo::list();
        auto products = ProductsRepo::list();
        benchmark::DoNotOptimize(sales.data());
        benchmark::DoNotOptimize(products.data());
    }
}

// Reading every sale's moment and product's expiry date, then each figure once.
void BM_Figures(benchmark::State& state) {
    openShop();
    const auto sales = SalesRepo::list();
    const auto products = ProductsRepo::list();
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
    const ReportFigures figures = ReportFigures::load();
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
    ReportFigures figures = ReportFigures::load();
    figures.setThresholds(ReportThresholds{state.range(0), 30});
    const UserNames names = readUserNames();
    DiscardingShareService share;
    for (auto _ : state) {
        const auto message = exportDailyReport(figures, names, share);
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
    ReportFigures figures = ReportFigures::load();
    figures.setThresholds(ReportThresholds{state.range(0), 30});
    const UserNames names = readUserNames();
    const ReportShop shop = readReportShop();
    for (auto _ : state) {
        const DailyReport report = dailyReport(figures, shop, names, kNow);
        benchmark::DoNotOptimize(report.lowStock.rows.data());
    }
}

void BM_BuildPdf(benchmark::State& state) {
    openShop();
    ReportFigures figures = ReportFigures::load();
    figures.setThresholds(ReportThresholds{state.range(0), 30});
    const DailyReport report = dailyReport(figures, readReportShop(), readUserNames(), kNow);
    PdfFonts::ensureLoaded();
    const PdfTheme theme = PdfFonts::theme();
    for (auto _ : state) {
        const QByteArray pdf = buildDailyReportPdf(report, theme);
        benchmark::DoNotOptimize(pdf.data());
    }
}

BENCHMARK(BM_ReadLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Figures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiguresAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPdf)->Arg(5)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportTexts)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velastra::bench

int main(int argc, char** argv) {
    const char* flag = "--pdf_out=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) {
            velastra::bench::pdfOut() = std::string(argv[i] + std::strlen(flag));
            for (int j = i; j + 1 < argc; ++j) {
                argv[j] = argv[j + 1];
            }
            --argc;
            break;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "reports_bench: %s\n", error.what());
        status = 1;
    }
    velastra::store::BoxStore::closeAll();
    velastra::bench::removeBenchDir();
    benchmark::Shutdown();
    return status;
}
