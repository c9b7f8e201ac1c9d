// till_bench: the till's search over the seeded catalogue of 10,000 products, each keystroke
// refiltering the grid and repainting the whole window; a scan to its cart line with every
// core busy; and the receipt PDF of a sale with the fonts already loaded. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "accounts/auth.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "documents/pdf_fonts.h"
#include "documents/print_service.h"
#include "documents/receipt_printer.h"
#include "gui_bench.h"
#include "products/products_repo.h"
#include "seed_shop.h"
#include "seeded_shop.h"
#include "stamped_keys.h"
#include "till/ui/cart_line_row.h"
#include "till/ui/payment_pane.h"
#include "till/ui/pos_screen.h"
#include "till/ui/product_grid_view.h"
#include "ui/main_window.h"

namespace velastra::bench {
namespace {

// One keystroke in the search field of a till window 1280 × 800, then the whole window
// repainted at once. Odd iterations type `key` after `start`, even ones take it back, so
// that every keystroke changes what the grid shows.
void BM_SearchKeystroke(benchmark::State& state, const char* start, const char* key) {
    openCatalogueAs(seed::kSeedCashiers[0]);
    ui::MainWindow window(std::make_unique<POSScreen>(benchShop(), quietServices().print));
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
    bool forward = true;
    std::int64_t shown = 0;
    for (auto _ : state) {
        typeOrTakeBack(search, key, forward);
        window.repaint();
        shown += grid->model()->rowCount();
        forward = !forward;
    }
    state.counters["tiles_matching"] =
        benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kAvgIterations);
}

// Keeps every core of the machine busy while it lives, as the daily copy or an update does on
// an old laptop: the till's thread has to share them.
class BusyCores {
public:
    BusyCores() {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            _threads.emplace_back([this] {
                std::uint64_t spin = 0;
                while (!_stop.load(std::memory_order_relaxed)) {
                    benchmark::DoNotOptimize(++spin);
                }
            });
        }
    }
    ~BusyCores() {
        _stop = true;
        for (std::thread& thread : _threads) {
            thread.join();
        }
    }

private:
    std::atomic<bool> _stop{false};
    std::vector<std::thread> _threads;
};

// A USB scanner's burst (13 digits and Enter, stamped 2 ms apart) read by a till over 10,000
// products from its window's queue, to the cart line on the screen: the burst told from
// typing, the barcode lookup, the new line and what changed repainted, with every core busy.
// The focus is on the amount field. Between scans the till waits, untimed, with its cart
// emptied, as it does while the cashier reaches for the next product.
void BM_ScanToCartLine(benchmark::State& state) {
    openCatalogueAs(seed::kSeedCashiers[0]);
    const QString code = QStringLiteral("5601234567890");
    // The benchmark runs this function more than once on the same catalogue.
    if (!ProductsRepo::findByBarcode(benchShop(), code)) {
        const QDate soon = QDate::currentDate().addDays(60);
        const std::vector<Record> products = ProductsRepo::list(benchShop());
        for (std::size_t i = products.size() / 2; i < products.size(); ++i) {
            const auto expiry = ProductsRepo::parseDate(fieldText(products[i], "expiry"));
            if (expiry && *expiry > soon) {
                const QString id = fieldText(products[i], "id");
                ProductsRepo::update(benchShop(), id, Record{{kBarcodeField, ss(code)}});
                // Enough stock for every iteration to sell one more unit.
                ProductsRepo::adjustStock(benchShop(), id, 10'000'000, QStringLiteral("Compra"),
                                          fieldText(*Auth::currentUser(benchShop()), "id"));
                break;
            }
        }
    }

    ui::MainWindow window(std::make_unique<POSScreen>(benchShop(), quietServices().print));
    window.resize(1024, 768);
    window.show();
    QApplication::processEvents();
    auto* till = window.findChild<POSScreen*>();
    QLineEdit* amount = till->findChild<PaymentPane*>()->amountField();
    amount->setFocus();
    test::StampedKeys keys;
    const BusyCores busy;
    for (auto _ : state) {
        keys.post(window.windowHandle(), code + QLatin1Char('\n'), 2);
        QApplication::processEvents();
        // What the scan left to repaint (the cart, the tile, the total), painted as the
        // window's next update paints it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        state.PauseTiming();
        if (till->findChildren<CartLineRow*>().isEmpty() || !amount->text().isEmpty()) {
            state.SkipWithError("the scan did not reach the cart");
            break;
        }
        QTest::keyClick(till->findChild<CartLineRow*>(), Qt::Key_Delete);
        QApplication::processEvents();  // rows taken out are deleted later
        amount->setFocus();
        // The cashier reaches for the next product: the till waits for keys, as a till does
        // between scans, rather than spinning through them.
        keys.pause(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.ResumeTiming();
    }
}

// A receipt of `items` lines, fonts loaded before timing.
void BM_ReceiptPdf(benchmark::State& state) {
    openCatalogueAs(seed::kSeedCashiers[0]);
    PdfFonts::ensureLoaded();
    const std::vector<Record> products = ProductsRepo::list(benchShop());
    store::ValueList items;
    double total = 0;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const Record& product = products.at(static_cast<std::size_t>(i) * 97);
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
                      {"userId", *Auth::currentUser(benchShop()).value().get("id")}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = ReceiptPrinter::receiptPdf(benchShop(), sale);
        bytes = static_cast<std::size_t>(pdf.size());
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["kB"] = static_cast<double>(bytes) / 1024.0;
}

// From the empty field, "5" narrows 10,000 tiles to those with a 5 in their name and back.
BENCHMARK_CAPTURE(BM_SearchKeystroke, all_and_fives, "", "5")->Unit(benchmark::kMillisecond);
// A cashier halfway through a name: "paracetamol" to "paracetamol 1" and back.
BENCHMARK_CAPTURE(BM_SearchKeystroke, narrowing, "paracetamol ", "1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptPdf)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanToCartLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velastra::bench

int main(int argc, char** argv) {
    return velastra::bench::runGuiBenchmarks(argc, argv);
}
