// products_screen_bench: the products screen's search over the seeded catalogue of 10,000
// products. Each keystroke refilters the list and the list is repainted at once; a second
// measure repaints the whole window. Runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>

#include <memory>

#include "common/shop.h"
#include "gui_bench.h"
#include "products/ui/product_list_model.h"
#include "products/ui/products_screen.h"
#include "seed_shop.h"
#include "seeded_shop.h"
#include "ui/main_window.h"
#include "ui/theme.h"

namespace velastra::bench {
namespace {

constexpr std::size_t kProductCount = kCatalogue.products;

enum class Repaint { List, Window };

// One keystroke in the search field of a window 1280 × 800, the events it leaves behind
// handled, then the list (or the whole window) repainted at once. Odd iterations type `key` after
// `start`, even ones take it back, so that every keystroke changes what the list shows.
void BM_SearchKeystroke(benchmark::State& state, const char* start, const char* key,
                        Repaint repaint) {
    // An administrator, so that every row also draws its "Editar" and "Remover" buttons.
    openCatalogueAs(seed::kSeedAdmin);
    auto owned = std::make_unique<ProductsScreen>(benchShop(), nullptr);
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
    bool forward = true;
    std::int64_t shown = 0;
    for (auto _ : state) {
        typeOrTakeBack(search, key, forward);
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
    return velastra::bench::runGuiBenchmarks(argc, argv);
}
