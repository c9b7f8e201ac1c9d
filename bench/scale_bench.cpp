// scale_bench: the program over years of a busy pharmacy (10,000 products, 137 sales a day
// with their stock movements; three years unless --years=N says otherwise), seeded once by
// velastra-seed: start-up to the first screen, opening each module screen, finishing a sale at
// the till, and the memory the program holds with every screen opened. growth_table.py runs it
// for 1, 3 and 10 years and prints the figures side by side. Searches are measured by
// products_screen_bench and till_bench, the daily report PDF by reports_bench. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise; drawing is forced at once where a
// person would wait for it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFile>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "accounts/auth.h"
#include "bench_dir.h"
#include "common/box_names.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "common/utils.h"
#include "documents/pdf_fonts.h"
#include "documents/print_service.h"
#include "documents/receipt_printer.h"
#include "first_screen_launch.h"
#include "gui_bench.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "products/suppliers.h"
#include "reports/sale_digest.h"
#include "reports/share_service.h"
#include "seed_shop.h"
#include "seeded_shop.h"
#include "shell/auth_gate.h"
#include "shell/modules.h"
#include "shell/pharma_home.h"
#include "shell/startup.h"
#include "store/box_store.h"
#include "till/cart.h"
#include "till/cash_sessions.h"
#include "till/sale_completion.h"
#include "till/sales_repo.h"
#include "ui/main_window.h"
#include "ui/screen_stack.h"

namespace velastra::bench {
namespace {

ModuleServices benchServices() {
    return quietServices();
}

int shopYears = 3;

ShopSize shopSize() {
    return yearsOfSales(shopYears);
}

const std::string& shopDirectory() {
    static const std::string directory = openSeededShop(shopSize());
    return directory;
}

// This process's memory as the kernel counts it: resident (mapped file pages included) and
// anonymous (the private memory nothing on disk backs), in bytes.
struct MemoryUse {
    double resident = 0;
    double anonymous = 0;
};

MemoryUse memoryUse() {
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    MemoryUse use;
    if (!rollup.open(QIODevice::ReadOnly)) {
        return use;
    }
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0] == "Rss:") {
            use.resident = words[1].toDouble() * 1024.0;
        } else if (words.size() >= 2 && words[0] == "Anonymous:") {
            use.anonymous = words[1].toDouble() * 1024.0;
        }
    }
    return use;
}

// Everything the event loop would do before the person sees the window, then the drawing.
void settle(ui::MainWindow& window) {
    QApplication::processEvents();
    QApplication::processEvents();
    window.repaint();
}

// The top screen closed as its back button does, and deleted as the event loop does when
// control returns to it.
void closeTopScreen(ui::MainWindow& window) {
    window.stack()->pop();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The administrator's home screen in a window of 1280 × 800, drawn.
std::unique_ptr<ui::MainWindow> adminHome(const ModuleServices& services) {
    signInAs(seed::kSeedAdmin);
    auto window =
        std::make_unique<ui::MainWindow>(std::make_unique<PharmaHome>(benchShop(), services));
    window->resize(1280, 800);
    window->show();
    settle(*window);
    return window;
}

// Start-up again and again on the directory: the boxes opened, the root decision's window
// shown and drawn.
// The bench shop's boxes are closed meanwhile: each start-up opens them as a new run would.
void timeStartUps(benchmark::State& state, const QString& directory) {
    benchShop().store().closeAll();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<ui::MainWindow> window;
        std::optional<Shop> shop;
        state.ResumeTiming();
        shop.emplace(directory);
        openStore(*shop);
        window.emplace(std::make_unique<AuthGate>(*shop, benchServices()));
        window->resize(1280, 800);
        window->show();
        settle(*window);
        state.PauseTiming();
        window.reset();
        shop.reset();
        state.ResumeTiming();
    }
    openStore(benchShop());
    gatherFactsInBackground(benchShop());
}

// The real start-up on the seeded directory (the six boxes opened, the cloud step) and the
// window built by the root decision, shown and drawn: the sign-in screen when nobody is
// remembered (argument 0), the home screen of the remembered cashier (argument 1).
void BM_StartUp(benchmark::State& state) {
    const QString directory = QString::fromStdString(shopDirectory());
    if (state.range(0) == 1) {
        signInAs(seed::kSeedCashiers[0]);
    } else {
        Auth::logout(benchShop());
    }
    timeStartUps(state, directory);
}

// The same start-up on a shop that holds nothing yet (the first-administrator screen), as the
// yardstick of what start-up costs without any records.
void BM_StartUpEmptyShop(benchmark::State& state) {
    const QString directory = QString::fromStdString(benchDir("empty-shop"));
    timeStartUps(state, directory);
}

// The program started as a new process, to its first screen drawn, on the shop (0), on the
// shop after its box files left the page cache (1), and on an empty shop (2): what the
// pharmacist waits for, Qt's own start included.
void BM_LaunchToFirstScreen(benchmark::State& state) {
    const QString program = QCoreApplication::applicationFilePath();
    QString directory = QString::fromStdString(shopDirectory());
    if (state.range(0) == 2) {
        directory = QString::fromStdString(benchDir("empty-launch"));
    }
    // Nobody signed in here: the launched program opens the boxes itself.
    benchShop().store().closeAll();
    for (auto _ : state) {
        const double ms = launchToFirstScreen(program, directory, state.range(0) == 1);
        state.SetIterationTime(ms / 1000.0);
    }
    openStore(benchShop());
    gatherFactsInBackground(benchShop());
}

// A module screen pushed over the administrator's home screen as its card does, drawn
// with its data loaded (the reports screen loads right after its first drawing).
void BM_OpenScreen(benchmark::State& state, Module module) {
    shopDirectory();
    const ModuleServices services = benchServices();
    const auto window = adminHome(services);
    for (auto _ : state) {
        window->stack()->push(createModuleScreen(benchShop(), module, services));
        settle(*window);
        state.PauseTiming();
        closeTopScreen(*window);
        state.ResumeTiming();
    }
}

// What start-up leaves to another thread once the first screen is up: the dates of every
// movement and the facts of every sale, read from their box files, which the movements and
// reports screens then wait for if opened sooner.
void BM_GatherFacts(benchmark::State& state) {
    shopDirectory();
    for (auto _ : state) {
        gatherFactsInBackground(benchShop());
        benchmark::DoNotOptimize(StockLogRepo::offsetsNewestFirst(benchShop()));
        benchmark::DoNotOptimize(saleDigest(benchShop()).items());
    }
}

// Finishing a cash sale of one unit of one product and one box of another: the checks, the
// sale stored with its receipt number, the receipt PDF made and handed to the (stand-in)
// printer, the stock of both taken off and logged, and the 10,000 products read again.
void BM_FinishSale(benchmark::State& state) {
    shopDirectory();
    signInAs(seed::kSeedCashiers[0]);
    PdfFonts::ensureLoaded();
    const std::shared_ptr<PrintService> printer = quietServices().print;
    Cart cart;
    SaleCompletion completion(
        benchShop(), cart,
        [&printer](const Record& sale) {
            return ReceiptPrinter::printSale(benchShop(), sale, *printer);
        },
        [] { return fieldText(Auth::currentUser(benchShop()).value(), "id"); });
    cart.setProducts(ProductsRepo::list(benchShop()));
    const auto sellable = [&cart](bool byBox) -> const Record* {
        for (const Record& product : cart.products()) {
            if (fieldWhole(product, "stock") > 200 && (!byBox || Cart::canSellBox(product))) {
                return &product;
            }
        }
        return nullptr;
    };
    for (auto _ : state) {
        state.PauseTiming();
        const Record* unit = sellable(false);
        const Record* box = sellable(true);
        if (unit == nullptr || box == nullptr) {
            state.SkipWithError("no product has stock left to sell");
            break;
        }
        cart.addToCart(*unit, false);
        cart.addToCart(*box, true);
        cart.choosePayment(QStringLiteral("dinheiro"));
        // The total exactly: far more would stop to ask whether it was really received.
        cart.setReceivedText(cart.totalAsAmountText());
        state.ResumeTiming();
        const SaleOutcome outcome = completion.finishSale();
        if (!outcome.completed) {
            state.SkipWithError(outcome.messages.join(' ').toStdString().c_str());
            break;
        }
    }
}

// The "Fecho de caixa" of a cashier who opened the drawer a day before the shop's newest sale:
// the drawer looked up, then the walk over the sales since the opening (years of sales before
// it are skipped by the walk's start) that gives the expected cash.
void BM_DrawerClosingFigures(benchmark::State& state) {
    shopDirectory();
    signInAs(seed::kSeedCashiers[0]);
    const QString cashier = fieldText(Auth::currentUser(benchShop()).value(), "id");
    const std::vector<store::Key> keys = benchShop().box(boxes::kSales)->keys();
    const std::optional<Record> newest = SalesRepo::read(benchShop(), keys.back());
    const QDateTime openedAt = Utils::parseTimestamp(fieldText(*newest, "date")).addDays(-1);
    const Record opening{{cashfield::kId, "cx_bench"},
                         {cashfield::kKind, cashfield::kOpening},
                         {cashfield::kUserId, textValue(cashier)},
                         {cashfield::kDate, textValue(Utils::timestamp(openedAt))},
                         {cashfield::kFloat, 500.0}};
    qint64 sales = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CashSessions::openSession(benchShop(), cashier));
        sales = CashSessions::figures(benchShop(), opening).salesCount;
    }
    state.counters["cashier_sales_in_the_day"] = static_cast<double>(sales);
}

// What "Adicionar Stock" reads before it opens: the suppliers of every earlier entry, read in
// place from years of movements.
void BM_SuppliersUsed(benchmark::State& state) {
    shopDirectory();
    qsizetype suppliers = 0;
    for (auto _ : state) {
        suppliers = suppliersUsed(benchShop()).size();
    }
    state.counters["suppliers"] = static_cast<double>(suppliers);
}

// Not a timing: the memory this process holds once the shop is open, every module screen has
// been opened and closed and the reports screen is open, against the size of the box files.
// The whole process counts, the application's libraries and this benchmark's own included;
// what the shop added to it is reported apart.
void BM_MemoryHeld(benchmark::State& state) {
    ensureSeeded(shopSize());
    PdfFonts::ensureLoaded();
    const MemoryUse before = memoryUse();
    const std::string& directory = shopDirectory();
    const ModuleServices services = benchServices();
    const auto window = adminHome(services);
    for (const ModuleCardInfo& card : kModuleCards) {
        window->stack()->push(createModuleScreen(benchShop(), card.module, services));
        settle(*window);
        if (card.module != Module::Reports) {
            closeTopScreen(*window);
        }
    }
    const MemoryUse after = memoryUse();
    const auto boxes = static_cast<double>(boxFilesSize(directory));
    for (auto _ : state) {
        benchmark::DoNotOptimize(after);
    }
    state.counters["boxes_MB"] = boxes / 1e6;
    state.counters["resident_MB"] = after.resident / 1e6;
    state.counters["anonymous_MB"] = after.anonymous / 1e6;
    state.counters["resident_per_box_byte"] = after.resident / boxes;
    state.counters["anonymous_per_box_byte"] = after.anonymous / boxes;
    state.counters["shop_resident_MB"] = (after.resident - before.resident) / 1e6;
    state.counters["shop_anonymous_MB"] = (after.anonymous - before.anonymous) / 1e6;
}

// First, so that nothing measured before it is counted as held.
BENCHMARK(BM_MemoryHeld)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpEmptyShop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchToFirstScreen)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherFacts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenScreen, pos, Module::Pos)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenScreen, products, Module::Products)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenScreen, stock_log, Module::StockLog)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenScreen, expenses, Module::Expenses)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenScreen, reports, Module::Reports)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishSale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerClosingFigures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuppliersUsed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velastra::bench

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        const std::string_view launch = velastra::bench::kFirstScreenArgument;
        if (argument.starts_with(launch)) {
            velastra::bench::showFirstScreenAndEnd(
                argc, argv, QString::fromUtf8(argument.substr(launch.size())));
        }
    }
    return velastra::bench::runGuiBenchmarks(argc, argv, [](const char* argument) {
        const std::string_view text(argument);
        constexpr std::string_view kYears = "--years=";
        if (!text.starts_with(kYears)) {
            return false;
        }
        velastra::bench::shopYears = std::stoi(std::string(text.substr(kYears.size())));
        return true;
    });
}
