// till_bench: the till's search over 10,000 products, each keystroke refiltering the grid and
// repainting the whole window, and the receipt PDF of a sale with the fonts already loaded.
// The boxes live under /tmp/velastra-bench-*, removed at the end. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "bench_dir.h"
#include "common/box_names.h"
#include "common/record_access.h"
#include "documents/pdf_fonts.h"
#include "documents/print_service.h"
#include "documents/receipt_printer.h"
#include "shell/frame/icons.h"
#include "shell/frame/main_window.h"
#include "shell/frame/theme.h"
#include "store/box_store.h"
#include "store/settings_keys.h"
#include "till/ui/pos_screen.h"
#include "till/ui/product_grid_view.h"

namespace velastra::bench {
namespace {

using store::BoxStore;

constexpr std::size_t kProductCount = 10'000;
constexpr const char* kCashierId = "u_1716999000111_aB3dE9";

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Names as a pharmacy's catalogue has them, a few thousand of each stem apart by number and
// strength, with stock from 0 to 199 units.
Record productRecord(std::size_t n) {
    static const char* const stems[] = {"Paracetamol",
                                        "Amoxicilina",
                                        "Ibuprofeno",
                                        "Soro de Reidratação Oral",
                                        "Vitamina C efervescente",
                                        "Cotrimoxazol",
                                        "Xarope para a tosse",
                                        "Luvas de látex",
                                        "Metformina",
                                        "Omeprazol"};
    const std::uint64_t bits = mix(n + 77);
    const std::string id = "p_" + std::to_string(1'717'000'000'000 + n) + "_ABC234";
    const QString name = QStringLiteral("%1 %2mg lote %3")
                             .arg(QString::fromUtf8(stems[bits % 10]))
                             .arg((bits >> 8) % 1000)
                             .arg(n, 5, 10, QLatin1Char('0'));
    return Record{
        {"id", id},
        {"name", ss(name)},
        {"stock", static_cast<std::int64_t>((bits >> 20) % 200)},
        {"expiry", "2026-05-31"},
        {"priceUnit", 12.5},
        {"priceBox", 240.0},
        {"unitsPerBox", std::int64_t{20}},
        {"createdAt", "2024-06-01T08:00:00.000"},
        {"updatedAt", "2024-06-01T08:00:00.000"},
    };
}

void openShop() {
    static bool ready = false;
    if (ready) {
        return;
    }
    BoxStore::initialize(benchDir("till"));
    for (const char* name : boxes::kStartupOrder) {
        BoxStore::open(name);
    }
    std::vector<std::pair<store::Key, store::Value>> products;
    for (std::size_t n = 0; n < kProductCount; ++n) {
        Record product = productRecord(n);
        products.emplace_back(product.get("id")->text(), std::move(product));
    }
    BoxStore::find(boxes::kProducts)->writeAll(std::move(products));
    BoxStore::find(boxes::kUsers)
        ->write(kCashierId, Record{{"id", kCashierId}, {"name", "Ana Macuácua"}});
    BoxStore::find(settings::kBox)->write(settings::kCurrentUserId, std::string(kCashierId));
    ready = true;
}

class NoPrinter final : public PrintService {
public:
    void printPdf(const QByteArray&, const QString&) override {}
};

void press(QWidget* target, int key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

// One keystroke in the search field of a till window 1280 × 800, then the whole window
// repainted at once. Odd iterations type `key` after `start`, even ones take it back, so
// that every keystroke changes what the grid shows.
void BM_SearchKeystroke(benchmark::State& state, const char* start, const char* key) {
    openShop();
    ui::MainWindow window(std::make_unique<POSScreen>(std::make_shared<NoPrinter>()));
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    auto* search = window.findChild<QLineEdit*>();
    auto* grid = window.findChild<ProductGridView*>();
    if (search == nullptr || grid == nullptr || search->accessibleName() != "Pesquisar produto") {
        state.SkipWithError("the till has no search field or grid");
        return;
    }
    search->setText(QString::fromUtf8(start));
    QApplication::processEvents();
    const QString typed = QString::fromLatin1(key);
    bool forward = true;
    std::int64_t shown = 0;
    for (auto _ : state) {
        if (forward) {
            press(search, typed.at(0).unicode(), typed);
        } else {
            press(search, Qt::Key_Backspace, QString());
        }
        window.repaint();
        shown += grid->model()->rowCount();
        forward = !forward;
    }
    state.counters["tiles_matching"] =
        benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kAvgIterations);
}

// A receipt of `items` lines, fonts loaded before timing.
void BM_ReceiptPdf(benchmark::State& state) {
    openShop();
    PdfFonts::ensureLoaded();
    store::ValueList items;
    double total = 0;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const Record product = productRecord(static_cast<std::size_t>(i));
        const std::int64_t qty = i % 3 + 1;
        const double price = i % 4 == 0 ? 240.0 : 12.5;
        total += price * static_cast<double>(qty);
        items.emplace_back(Record{{"productId", *product.get("id")},
                                  {"name", *product.get("name")},
                                  {"price", price},
                                  {"qty", qty},
                                  {"lineTotal", price * static_cast<double>(qty)}});
    }
    const Record sale{{"id", "s_1718000000000_4242"},
                      {"receiptNo", std::int64_t{1234}},
                      {"date", "2024-06-10T09:13:20.417"},
                      {"items", items},
                      {"total", total},
                      {"paymentMethod", "dinheiro"},
                      {"received", total + 50.0},
                      {"change", 50.0},
                      {"userId", kCashierId}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = ReceiptPrinter::receiptPdf(sale);
        bytes = static_cast<std::size_t>(pdf.size());
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["kB"] = static_cast<double>(bytes) / 1024.0;
}

// From the empty field, "7" narrows 10,000 tiles to those with a 7 in their name and back.
BENCHMARK_CAPTURE(BM_SearchKeystroke, all_and_sevens, "", "7")->Unit(benchmark::kMillisecond);
// A cashier halfway through a name: "paracetamol" to "paracetamol 1" and back.
BENCHMARK_CAPTURE(BM_SearchKeystroke, narrowing, "paracetamol ", "1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptPdf)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velastra::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    velastra::ui::registerIconFont();
    velastra::ui::applyTheme(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "till_bench: %s\n", error.what());
        status = 1;
    }
    velastra::store::BoxStore::closeAll();
    velastra::bench::removeBenchDir();
    benchmark::Shutdown();
    return status;
}
