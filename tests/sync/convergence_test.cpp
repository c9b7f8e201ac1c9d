// Three tills doing hundreds of random things, each syncing now and then (the others' changes
// reach it late, or after a restart), until all are connected again: they then hold the same
// records, stock is the sum of movements everywhere, and receipts are numbered per till
// without a repeat or a gap. Seeded: a failure names its seed, and VELASTRA_SYNC_SEED replays it.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cstdlib>
#include <map>
#include <set>

#include "accounts/auth.h"
#include "common/box_names.h"
#include "common/labels.h"
#include "expenses/expenses_repo.h"
#include "products/products_repo.h"
#include "server_fixture.h"
#include "till/cash_sessions.h"
#include "till/sale_void.h"

namespace velastra::test {
namespace {

// Runs a seeded random simulation on three linked tills, then checks what their boxes hold. The
// test links the tills, creates the accounts at one of them and spreads these by a sync; each of
// 400 steps then lets operate() change one till, which may afterwards sync or restart. Closing
// rounds of syncs come before any comparison, because until then the tills may rightly differ.
// Till A serves as the reference for the others, and its sales for the receipt numbers. Products
// are compared through this helper, which drops updatedAt, so that a differing time of change does
// not count as a difference.
std::map<std::string, Value> withoutUpdatedAt(std::map<std::string, Value> products) {
    for (auto& [key, value] : products) {
        Record record = value.map();
        record.remove("updatedAt");
        value = Value(std::move(record));
    }
    return products;
}

class Convergence : public SeededServerTest {
protected:
    // The list must not be empty, so callers check first. The result refers into the caller's
    // vector and lasts no longer than it does.
    template <typename T>
    const T& pick(const std::vector<T>& from) {
        return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
    }

    std::vector<QString> keysOf(TestTill& till, const char* box) {
        std::vector<QString> keys;
        for (const auto& [key, value] : boxContents(till.shop(), box)) {
            keys.push_back(qs(key));
        }
        return keys;
    }

    // One random operation at the till; refusals (no stock left, a sale already voided) are
    // part of the game.
    void operate(TestTill& till) {
        Shop& shop = till.shop();
        const std::vector<QString> products = keysOf(till, boxes::kProducts);
        // Shares out of 100: 5 new product, 40 sale, 7 void, 10 delivery, 6 write-off, 10 price
        // change, 2 removal, 6 user switched on or off, 7 expense, 7 cash drawer.
        const int kind = below(100);
        try {
            // Must stay the first branch: later ones pick from products, so with none left at this
            // till any kind turns into adding one.
            if (products.empty() || kind < 5) {
                till.addProduct(QStringLiteral("Produto %1").arg(_random.bounded(100000)), 20);
            } else if (kind < 45) {
                till.sell(pick(products), 1 + below(3));
            } else if (kind < 52) {
                const std::vector<QString> sales = keysOf(till, boxes::kSales);
                if (!sales.empty()) {
                    voidSale(shop, pick(sales), "Engano", "u_admin");
                }
            } else if (kind < 62) {
                // Half the deliveries name one of three lots, each with its own expiry and a
                // cost that averages exactly, whichever till receives it first.
                Delivery delivery;
                // Lot 0 gives L-0, expiry 2030-06-30, cost 2.5; lot 2 gives L-2, 2032-06-30, 4.5.
                // From 3 up the delivery keeps its defaults.
                if (const int lot = below(6); lot < 3) {
                    delivery.lot = QStringLiteral("L-%1").arg(lot);
                    delivery.expiry = QDate(2030 + lot, 6, 30);
                    delivery.unitCost = 2.5 + lot;
                }
                ProductsRepo::adjustStock(shop, pick(products), 1 + below(10), "Entrada", "u_admin",
                                          delivery);
            } else if (kind < 68) {
                const QString product = pick(products);
                const qint64 stock = fieldWhole(*ProductsRepo::get(shop, product), "stock", 0);
                // Writes off only what this till believes it has; another till may have sold the
                // same units without this one knowing yet.
                if (stock >= 2) {
                    ProductsRepo::adjustStock(shop, product, -2, "Abate", "u_admin");
                }
            } else if (kind < 78) {
                ProductsRepo::update(shop, pick(products),
                                     Record{{"priceUnit", Value(5.0 + below(50))}});
            } else if (kind < 80) {
                ProductsRepo::remove(shop, pick(products));
            } else if (kind < 86) {
                const std::vector<QString> users = keysOf(till, boxes::kUsers);
                if (!users.empty()) {
                    const QString user = pick(users);
                    // The first admin is left alone; only the other accounts are switched.
                    if (user != _admin) {
                        Auth::setActive(shop, user, below(2) == 0);
                    }
                }
            } else if (kind < 93) {
                ExpensesRepo::create(shop, QStringLiteral("Despesa %1").arg(below(1000)), "u_admin",
                                     10.0 + below(500));
            } else if (const auto opening = CashSessions::openSession(shop, "u_admin")) {
                CashSessions::close(shop, *opening, QString::number(below(1000)));
            } else {
                CashSessions::open(shop, "u_admin", QString::number(below(500)));
            }
        } catch (const std::exception&) {
        }
    }

    QString _admin;
};

TEST_F(Convergence, ThreeTillsWithRandomCutsEndWithTheSameRecords) {
    const std::vector<QString> codes = {"A", "B", "C"};
    for (const QString& code : codes) {
        till(code).link();
    }
    TestTill& first = till("A");
    _admin = Auth::createFirstAdmin(first.shop(), "Dona", "senha-forte", "dona");
    Auth::createUser(first.shop(), "Caixa Um", "senha-forte", "caixa", "um");
    Auth::createUser(first.shop(), "Caixa Dois", "senha-forte", "caixa", "dois");
    // Every till needs the accounts before the random steps, since they were created at A alone.
    syncAll();

    for (int step = 0; step < 400; ++step) {
        TestTill& at = till(pick(codes));
        operate(at);
        // About 15 steps in 100 sync and 2 restart, so 400 steps bring some 60 syncs over the
        // three tills, and changes pile up unsent in between.
        const int event = below(100);
        if (event < 15) {
            at.sync();
        } else if (event < 17) {
            at.restart();
        }
    }
    // One round is not enough: a till that syncs early in it cannot yet receive what a later one
    // sends. The further rounds carry that back.
    for (int round = 0; round < 3; ++round) {
        syncAll();
    }

    SCOPED_TRACE("seed " + std::to_string(_seed));
    Shop& reference = first.shop();
    // Empty boxes would compare equal as well, so this shows the drawer branch did run.
    EXPECT_FALSE(reference.box(boxes::kCashSessions)->isEmpty()) << "drawers were opened";
    for (const QString& code : codes) {
        Shop& shop = till(code).shop();
        for (const char* box : {boxes::kUsers, boxes::kSales, boxes::kStockLog, boxes::kExpenses,
                                boxes::kCashSessions}) {
            EXPECT_EQ(boxContents(shop, box), boxContents(reference, box))
                << code.toStdString() << " " << box;
        }
        EXPECT_EQ(withoutUpdatedAt(boxContents(shop, boxes::kProducts)),
                  withoutUpdatedAt(boxContents(reference, boxes::kProducts)))
            << code.toStdString();
        // Sums start from 0, so the opening stock must be a movement too: 20 added, 3 sold, 5
        // delivered and 2 written off must leave 20. A product without movements must have stock
        // 0, and movements of a product no longer in the box are compared with nothing.
        std::map<QString, qint64> sums;
        for (const auto& [key, movement] : boxContents(shop, boxes::kStockLog)) {
            sums[fieldText(movement.map(), "productId")] +=
                fieldWhole(movement.map(), "quantityChange", 0);
        }
        for (const auto& [key, product] : boxContents(shop, boxes::kProducts)) {
            EXPECT_EQ(fieldWhole(product.map(), "stock", 0), sums[qs(key)])
                << code.toStdString() << " " << key;
        }
    }
    // Receipt numbers: per till, 1 to n, each once.
    std::map<QString, std::vector<qint64>> numbers;
    // Two tills may both have a receipt 1; their labels must still differ.
    std::set<QString> labels;
    for (const auto& [key, sale] : boxContents(reference, boxes::kSales)) {
        numbers[fieldText(sale.map(), "till")].push_back(fieldWhole(sale.map(), "receiptNo", 0));
        EXPECT_TRUE(labels.insert(receiptLabel(sale.map())).second) << "repeated " << key;
    }
    for (auto& [code, taken] : numbers) {
        EXPECT_FALSE(code.isEmpty()) << "a linked till's sale without its code";
        // Sales come in key order, not by number. Once sorted, 1, 2, 4 fails at the third place,
        // 1, 1 at the second, and a missing number, read as 0, at the first.
        std::sort(taken.begin(), taken.end());
        for (std::size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i], static_cast<qint64>(i + 1)) << code.toStdString();
        }
    }
    // With sales at a single till, numbering per till would not have been put to the test.
    EXPECT_GE(numbers.size(), 2u) << "sales at several tills";
}

}  // namespace
}  // namespace velastra::test
