/*
 * Fills a small shop's data directory with known records, which tests can then read back and
 * compare. Construction fixes the clock, opens the boxes through reopen(), and only then writes
 * users, products, stock movements, expenses and sales, since the writes use boxes found in the
 * open store. addSales() can be called again later to grow the shop, and contents() gives a box as
 * a sorted map.
 */
#include "shop_boxes.h"

#include <QDir>

#include "common/box_names.h"
#include "common/clock.h"
#include "store/box_store.h"

namespace velastra::test {

using store::BoxStore;
using store::Map;
using store::Value;

ShopBoxes::ShopBoxes(std::shared_ptr<store::FileSystem> fileSystem)
    : _directory(_temp.path() + QStringLiteral("/Velastra")),
      _fileSystem(fileSystem ? std::move(fileSystem) : store::FileSystem::native()) {
    setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    reopen();
    for (int n = 0; n < 2; ++n) {
        _store->find(boxes::kUsers)
            ->write("u_" + std::to_string(n), Value(Map{{"id", "u_" + std::to_string(n)},
                                                        {"role", n == 0 ? "admin" : "caixa"}}));
    }
    for (int n = 0; n < 5; ++n) {
        _store->find(boxes::kProducts)
            ->write("p_" + std::to_string(n),
                    Value(Map{{"name", "Produto " + std::to_string(n)}, {"stock", 10 * n}}));
    }
    for (int n = 0; n < 10; ++n) {
        _store->find(boxes::kStockLog)
            ->write("log_" + std::to_string(n), Value(Map{{"change", n}, {"reason", "Compra"}}));
    }
    for (int n = 0; n < 3; ++n) {
        _store->find(boxes::kExpenses)
            ->write("exp_" + std::to_string(n), Value(Map{{"amount", 100.0 * n}}));
    }
    // A product changed and one removed: the copy must hold the live values only.
    _store->find(boxes::kProducts)->write("p_1", Value(Map{{"name", "Produto 1"}, {"stock", 3}}));
    // Leaves p_0 to p_4 live, with p_1's stock at 3 instead of the 10 first written.
    _store->find(boxes::kProducts)->write("p_9", Value(Map{{"name", "Apagado"}}));
    _store->find(boxes::kProducts)->remove("p_9");
    addSales(30);
}

ShopBoxes::~ShopBoxes() {
    // The store goes while the temporary directory still exists; `_temp` removes it only after
    // this body.
    _store.reset();
    clock::setSource({});
}

QString ShopBoxes::scratch(const QString& name) const {
    const QString path = _temp.path() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

void ShopBoxes::setNow(const QDateTime& now) {
    clock::setSource([now] { return now; });
}

void ShopBoxes::addSales(int count) const {
    const auto kv = _store->find(boxes::kKv);
    const auto seq = kv->read("sale_seq");
    // Without a stored counter numbering starts at 1: the constructor's 30 sales become s_1 to
    // s_30, and addSales(5) after that adds s_31 to s_35.
    const int first = seq ? static_cast<int>(seq->whole()) : 0;
    for (int n = first + 1; n <= first + count; ++n) {
        _store->find(boxes::kSales)
            ->write("s_" + std::to_string(n),
                    Value(Map{{"receiptNo", n}, {"total", 12.5 * n}, {"paymentMethod", "mpesa"}}));
        kv->write("sale_seq", n);
    }
}

std::map<std::string, Value> ShopBoxes::contents(const char* box) const {
    // Ordered by key text, not by number: s_10 comes before s_2.
    std::map<std::string, Value> all;
    _store->find(box)->forEachValue([&](const store::Key& key, Value value) {
        all.emplace(key.text(), std::move(value));
        return true;
    });
    return all;
}

void ShopBoxes::reopen() {
    // Later calls keep the same BoxStore, so a reference taken from store() outlives a reopen.
    if (!_store) {
        _store = std::make_unique<BoxStore>(_directory.toStdString(), _fileSystem);
    }
    _store->closeAll();
    for (const char* name : boxes::kStartupOrder) {
        _store->open(name);
    }
}

}  // namespace velastra::test
