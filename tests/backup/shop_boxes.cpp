#include "shop_boxes.h"

#include <QDir>

#include "common/box_names.h"
#include "common/clock.h"
#include "store/box_store.h"

namespace velastra::test {

using store::BoxStore;
using store::Map;
using store::Value;

ShopBoxes::ShopBoxes() : _directory(_temp.path() + QStringLiteral("/Velastra")) {
    setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    reopen();
    for (int n = 0; n < 2; ++n) {
        BoxStore::find(boxes::kUsers)
            ->write("u_" + std::to_string(n), Value(Map{{"id", "u_" + std::to_string(n)},
                                                        {"role", n == 0 ? "admin" : "caixa"}}));
    }
    for (int n = 0; n < 5; ++n) {
        BoxStore::find(boxes::kProducts)
            ->write("p_" + std::to_string(n),
                    Value(Map{{"name", "Produto " + std::to_string(n)}, {"stock", 10 * n}}));
    }
    for (int n = 0; n < 10; ++n) {
        BoxStore::find(boxes::kStockLog)
            ->write("log_" + std::to_string(n), Value(Map{{"change", n}, {"reason", "Compra"}}));
    }
    for (int n = 0; n < 3; ++n) {
        BoxStore::find(boxes::kExpenses)
            ->write("exp_" + std::to_string(n), Value(Map{{"amount", 100.0 * n}}));
    }
    // A product changed and one removed: the copy must hold the live values only.
    BoxStore::find(boxes::kProducts)->write("p_1", Value(Map{{"name", "Produto 1"}, {"stock", 3}}));
    BoxStore::find(boxes::kProducts)->write("p_9", Value(Map{{"name", "Apagado"}}));
    BoxStore::find(boxes::kProducts)->remove("p_9");
    addSales(30);
}

ShopBoxes::~ShopBoxes() {
    BoxStore::closeAll();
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

void ShopBoxes::addSales(int count) {
    const auto kv = BoxStore::find(boxes::kKv);
    const auto seq = kv->read("sale_seq");
    const int first = seq ? static_cast<int>(seq->whole()) : 0;
    for (int n = first + 1; n <= first + count; ++n) {
        BoxStore::find(boxes::kSales)
            ->write("s_" + std::to_string(n),
                    Value(Map{{"receiptNo", n}, {"total", 12.5 * n}, {"paymentMethod", "mpesa"}}));
        kv->write("sale_seq", n);
    }
}

std::map<std::string, Value> ShopBoxes::contents(const char* box) {
    std::map<std::string, Value> all;
    BoxStore::find(box)->forEachValue([&](const store::Key& key, Value value) {
        all.emplace(key.text(), std::move(value));
        return true;
    });
    return all;
}

void ShopBoxes::reopen() const {
    BoxStore::closeAll();
    BoxStore::initialize(_directory.toStdString());
    for (const char* name : boxes::kStartupOrder) {
        BoxStore::open(name);
    }
}

}  // namespace velastra::test
