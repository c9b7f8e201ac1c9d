#pragma once

#include <QString>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velastra {
class Shop;
}

namespace velastra::crash {

struct StoredSale {
    qint64 receiptNo = 0;
    // Units sold per product, in the order in which completion takes them off the stock: the
    // order of the products' first lines.
    std::vector<std::pair<QString, qint64>> reduction;
};

// What the boxes hold, as far as the crash checks look.
struct StoreState {
    std::map<QString, StoredSale> sales;  // by sale id
    qint64 saleSeq = 0;                   // the settings box's receipt counter
    std::map<QString, qint64> stock;      // by product id
    std::map<QString, QString> productNames;
    std::set<QString> movementIds;
    std::map<QString, qint64> unitsLoggedAsSold;  // minus the sum of a product's "Venda" changes
    std::map<QString, qint64> unitsDelivered;     // the sum of a product's "Compra" changes
    std::map<QString, qint64> movementSum;        // the sum of all of a product's changes
    // Broken by the stored data alone: values that are not records, keys that are not their
    // record's id, receipt numbers used twice.
    std::vector<std::string> problems;
};

// Reads the shop's open boxes "kv", "products", "sales" and "stock_log".
StoreState readStore(const Shop& shop);

}  // namespace velastra::crash
