// One till of the chain's load test (chain_load), as a program of its own so that the test can
// kill it (SIGKILL) and start it again on the same folder, and so that its box writes run on
// its own main thread as at a real till:
//   chain_load_till FOLDER CODE SEED MIN_GAP_MS MAX_GAP_MS
// opens the boxes of the linked till in FOLDER, runs the real sync worker over them, sells
// every MIN_GAP_MS to MAX_GAP_MS (now and then also records an expense or a stock entry), and
// tells its parent what it did and which sales of the other tills reached it (load_events.h).

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <iostream>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

#include "common/box_names.h"
#include "common/shop.h"
#include "expenses/expenses_repo.h"
#include "load_events.h"
#include "products/products_repo.h"
#include "server_fixture.h"
#include "sync/sync_controller.h"
#include "sync/sync_cycle.h"

namespace velastra::test::load {
namespace {

// The units of the largest sale, and of a stock entry.
constexpr qint64 kMostUnitsSold = 3;
constexpr qint64 kMostUnitsEntered = 40;
constexpr int kStateEveryMs = 500;

void tell(const char* event, const std::string& fields) {
    std::cout << event << ' ' << monotonicMs() << ' ' << fields << std::endl;
}

class LoadTill final : public QObject {
public:
    LoadTill(const QString& folder, QString code, quint32 seed, int minGapMs, int maxGapMs)
        : _shop(folder),
          _code(std::move(code)),
          _random(seed),
          _minGapMs(minGapMs),
          _maxGapMs(maxGapMs),
          _input(STDIN_FILENO, QSocketNotifier::Read) {
        for (const char* name : boxes::kStartupOrder) {
            _shop.store().open(name);
        }
        // Sales that reached this till before a kill are told again: the parent keeps the
        // first moment it heard of each.
        noteNewSales();
        _controller =
            std::make_unique<sync::SyncController>(_shop, QDir(folder).filePath("server.pgpass"));
        tell(kStatus, _controller->statusText().toStdString());
        connect(_controller.get(), &sync::SyncController::statusChanged, this,
                [](const QString& text) { tell(kStatus, text.toStdString()); });
        connect(_controller.get(), &sync::SyncController::recordsArrived, this,
                [this] { guarded([this] { noteNewSales(); }); });
        connect(&_input, &QSocketNotifier::activated, this, [this] { readCommands(); });
        _nextSale.setSingleShot(true);
        connect(&_nextSale, &QTimer::timeout, this, [this] { act(); });
        // The first sale at a random moment of the first gap, so that the tills do not sell
        // in step.
        _nextSale.start(static_cast<int>(_random.bounded(_maxGapMs)));
        connect(&_stateTimer, &QTimer::timeout, this, [this] { guarded([this] { tellState(); }); });
    }

private:
    // A throw is told to the parent, which counts it as a fault, rather than ending the
    // program from inside the event loop.
    template <typename Work>
    static void guarded(Work work) {
        try {
            work();
        } catch (const std::exception& error) {
            tell(kFailed, error.what());
        }
    }

    void act() {
        guarded([this] {
            sellSomething();
            const int extra = static_cast<int>(_random.bounded(10));
            if (extra == 0) {
                const QString key = ExpensesRepo::create(_shop, QStringLiteral("Despesa de carga"),
                                                         "u_admin", 50.0 + _random.bounded(500));
                tell(kExpense, key.toStdString());
            } else if (extra == 1) {
                enterStock();
            }
        });
        _nextSale.start(_minGapMs + static_cast<int>(_random.bounded(_maxGapMs - _minGapMs + 1)));
    }

    // A product with the units in stock, picked at random.
    QString productWith(qint64 units) {
        std::vector<QString> inStock;
        for (const Record& product : ProductsRepo::list(_shop)) {
            if (fieldWhole(product, "stock", 0) >= units) {
                inStock.push_back(fieldText(product, "id"));
            }
        }
        if (inStock.empty()) {
            return {};
        }
        return inStock[_random.bounded(static_cast<quint32>(inStock.size()))];
    }

    void sellSomething() {
        const qint64 units = 1 + static_cast<qint64>(_random.bounded(kMostUnitsSold));
        const QString product = productWith(units);
        if (product.isEmpty()) {
            tell(kFailed, "no product with stock to sell");
            return;
        }
        const QString key = sellAt(_shop, _code, product, units);
        _known.insert(key.toStdString());
        const std::optional<Value> sale = _shop.box(boxes::kSales)->read(key.toStdString());
        tell(kSold, key.toStdString() + ' ' +
                        std::to_string(sale ? fieldWhole(sale->map(), "receiptNo", 0) : 0));
    }

    void enterStock() {
        const QString product = productWith(0);
        const qint64 units = 1 + static_cast<qint64>(_random.bounded(kMostUnitsEntered));
        ProductsRepo::adjustStock(_shop, product, units, "Entrada", "u_admin");
        tell(kEntry, product.toStdString() + ' ' + std::to_string(units));
    }

    void noteNewSales() {
        _shop.box(boxes::kSales)->forEachValue([&](const store::Key& key, const Value& value) {
            if (_known.insert(key.text()).second) {
                const QString till = fieldText(value.map(), "till");
                if (till != _code) {
                    tell(kHeld, key.text() + ' ' + till.toStdString());
                }
            }
            return true;
        });
    }

    void tellState() {
        noteNewSales();
        std::size_t counts[3] = {};
        const char* const counted[3] = {boxes::kSales, boxes::kStockLog, boxes::kExpenses};
        for (int i = 0; i < 3; ++i) {
            _shop.box(counted[i])->forEachValue([&](const store::Key&, const Value&) {
                ++counts[i];
                return true;
            });
        }
        tell(kState, std::to_string(counts[0]) + ' ' + std::to_string(counts[1]) + ' ' +
                         std::to_string(counts[2]) + ' ' +
                         std::to_string(sync::unsentCount(_shop)));
    }

    void readCommands() {
        char bytes[256];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) {
            quit();  // the parent is gone
            return;
        }
        _pending.append(bytes, static_cast<std::size_t>(got));
        for (std::size_t end; (end = _pending.find('\n')) != std::string::npos;) {
            const std::string command = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            if (command == kStop) {
                _nextSale.stop();
                guarded([this] { tellState(); });
                _stateTimer.start(kStateEveryMs);
            } else if (command == kQuit) {
                quit();
                return;
            }
        }
    }

    void quit() {
        _input.setEnabled(false);
        _nextSale.stop();
        _stateTimer.stop();
        _controller.reset();
        _shop.store().closeAll();
        QCoreApplication::quit();
    }

    Shop _shop;
    QString _code;
    QRandomGenerator _random;
    int _minGapMs;
    int _maxGapMs;
    QSocketNotifier _input;
    std::unique_ptr<sync::SyncController> _controller;
    QTimer _nextSale;
    QTimer _stateTimer;
    std::set<std::string> _known;
    std::string _pending;
};

}  // namespace
}  // namespace velastra::test::load

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::cerr << "usage: chain_load_till FOLDER CODE SEED MIN_GAP_MS MAX_GAP_MS\n";
        return 2;
    }
    try {
        velastra::test::load::LoadTill till(
            QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
            static_cast<quint32>(std::stoul(argv[3])), std::stoi(argv[4]), std::stoi(argv[5]));
        return QCoreApplication::exec();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
