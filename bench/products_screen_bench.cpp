// products_screen_bench: the products screen's search over 10,000 products. Each keystroke
// refilters the list and the list is repainted at once; a second measure repaints the whole
// window. The boxes live under /tmp/velastra-bench-*, removed at the end. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "bench_dir.h"
#include "common/box_names.h"
#include "common/record_access.h"
#include "products/ui/product_list_model.h"
#include "products/ui/products_screen.h"
#include "shell/frame/icons.h"
#include "shell/frame/main_window.h"
#include "shell/frame/theme.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

namespace velastra::bench {
namespace {

using store::BoxStore;

constexpr std::size_t kProductCount = 10'000;
constexpr const char* kAdminId = "u_1716999000111_aB3dE9";

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A pharmacy's catalogue: ten stems apart by strength and lot, stock from 0 to 199, expiry
// dates spread from two years ago to eight years ahead, so that every colour is drawn.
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
    const QDate expiry =
        QDate::currentDate().addDays(static_cast<qint64>((bits >> 30) % 3650) - 730);
    return Record{
        {"id", id},
        {"name", ss(name)},
        {"stock", static_cast<std::int64_t>((bits >> 20) % 200)},
        {"expiry", ss(expiry.toString(Qt::ISODate))},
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
    BoxStore::initialize(benchDir("products"));
    for (const char* name : boxes::kStartupOrder) {
        BoxStore::open(name);
    }
    std::vector<std::pair<store::Key, store::Value>> products;
    for (std::size_t n = 0; n < kProductCount; ++n) {
        Record product = productRecord(n);
        products.emplace_back(product.get("id")->text(), std::move(product));
    }
    BoxStore::find(boxes::kProducts)->writeAll(std::move(products));
    // An administrator, so that every row also draws its "Editar" and "Remover" buttons.
    BoxStore::find(boxes::kUsers)
        ->write(kAdminId, Record{{"id", kAdminId}, {"name", "Ana Macuácua"}, {"role", "admin"}});
    BoxStore::find(settings::kBox)->write(settings::kCurrentUserId, std::string(kAdminId));
    ready = true;
}

void press(QWidget* target, int key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

enum class Repaint { List, Window };

// One keystroke in the search field of a window 1280 × 800, the events it leaves behind
// handled, then the list (or the whole window) repainted at once. Odd iterations type `key` after
// `start`, even ones take it back, so that every keystroke changes what the list shows.
void BM_SearchKeystroke(benchmark::State& state, const char* start, const char* key,
                        Repaint repaint) {
    openShop();
    auto owned = std::make_unique<ProductsScreen>(nullptr);
    ProductsScreen* screen = owned.get();
    ui::MainWindow window(std::move(owned));
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    QLineEdit* search = screen->searchField();
    if (screen->model()->rowCount() != static_cast<int>(kProductCount)) {
        state.SkipWithError("the products were not loaded");
        return;
    }
    search->setText(QString::fromUtf8(start));
    QApplication::processEvents();
    // The list really draws its rows: a row's badge is not the page's colour.
    QListView* list = screen->list();
    if (!search->text().contains(QLatin1String("xarope"))) {
        const QImage drawn = list->viewport()->grab().toImage();
        const QRect first = list->visualRect(screen->model()->index(0, 0));
        if (first.isEmpty() ||
            drawn.pixelColor(first.left() + 36, first.center().y()) == ui::colors().surface) {
            state.SkipWithError("the list draws no rows");
            return;
        }
    }
    const QString typed = QString::fromLatin1(key);
    bool forward = true;
    std::int64_t shown = 0;
    for (auto _ : state) {
        if (forward) {
            press(search, typed.at(0).unicode(), typed);
        } else {
            press(search, Qt::Key_Backspace, QString());
        }
        // What the event loop would do next: the list's delayed layout and pending updates.
        QApplication::processEvents();
        if (repaint == Repaint::List) {
            screen->list()->viewport()->repaint();
        } else {
            window.repaint();
        }
        shown += screen->model()->rowCount();
        forward = !forward;
    }
    state.counters["rows_matching"] =
        benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kAvgIterations);
}

// From the empty field, "a" keeps almost all 10,000 products and back.
BENCHMARK_CAPTURE(BM_SearchKeystroke, all_and_a, "", "a", Repaint::List)
    ->Unit(benchmark::kMillisecond);
// Halfway through a name: "paracetamol" to "paracetamol 1" and back.
BENCHMARK_CAPTURE(BM_SearchKeystroke, narrowing, "paracetamol ", "1", Repaint::List)
    ->Unit(benchmark::kMillisecond);
// A search that ends with nothing: "xarope z" shows "Sem produtos.".
BENCHMARK_CAPTURE(BM_SearchKeystroke, to_nothing, "xarope ", "z", Repaint::List)
    ->Unit(benchmark::kMillisecond);
// The same as the first, repainting the whole window.
BENCHMARK_CAPTURE(BM_SearchKeystroke, all_and_a_window, "", "a", Repaint::Window)
    ->Unit(benchmark::kMillisecond);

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
        std::fprintf(stderr, "products_screen_bench: %s\n", error.what());
        status = 1;
    }
    velastra::store::BoxStore::closeAll();
    velastra::bench::removeBenchDir();
    benchmark::Shutdown();
    return status;
}
