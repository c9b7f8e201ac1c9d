// A sale and its stock changes as one unit: whichever write fails or is cut short by a
// crash, the sale is stored at most once, and once stored its stock changes are made exactly
// once, then or at the next start.
#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include <map>
#include <memory>
#include <string>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/shop.h"
#include "common/voided_sale.h"
#include "faulty_file_system.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "store/memory_file_system.h"
#include "store/store_error.h"
#include "till/cart.h"
#include "till/receipt_numbers.h"
#include "till/sale_completion.h"
#include "till/sale_void.h"
#include "till/sales_repo.h"
#include "till/stock_journal.h"

namespace velastra::test {
namespace {

using store::FileSystem;
using store::MemoryFileSystem;
using store::test::Fault;
using store::test::FaultyFileSystem;
using store::test::FileCall;

const QString kHome = QStringLiteral("/pharmacy");
const QString kUser = QStringLiteral("u_caixa");

// Units each product sells in the cart below: Benuron 2 units and a box of 10, Brufen 1,
// Aspirina 3.
const std::map<QString, qint64> kSold = {{"Benuron", 12}, {"Brufen", 1}, {"Aspirina", 3}};
const std::map<QString, qint64> kInitial = {{"Benuron", 40}, {"Brufen", 10}, {"Aspirina", 5}};

void openBoxes(Shop& shop) {
    shop.part<ReceiptNumbers>();
    for (const char* name : boxes::kStartupOrder) {
        shop.store().open(name);
    }
}

// What a product's movements add up to, and the part of it logged as sold, by product name.
struct Ledger {
    std::map<QString, qint64> stock;
    std::map<QString, qint64> movementSum;
    std::map<QString, qint64> sold;
    std::map<QString, qint64> returned;
    std::size_t sales = 0;
    std::size_t voided = 0;
};

Ledger ledgerOf(Shop& shop) {
    Ledger ledger;
    std::map<QString, QString> names;
    for (const Record& product : ProductsRepo::list(shop)) {
        names[fieldText(product, "id")] = fieldText(product, "name");
        ledger.stock[fieldText(product, "name")] = fieldWhole(product, "stock", -1);
    }
    for (const Record& movement : StockLogRepo::list(shop)) {
        const QString name = names.at(fieldText(movement, "productId"));
        const qint64 change = fieldWhole(movement, "quantityChange");
        ledger.movementSum[name] += change;
        if (fieldText(movement, "reason") == QStringLiteral("Venda")) {
            ledger.sold[name] -= change;
        } else if (fieldText(movement, "reason") == QString::fromUtf8(kReturnReason)) {
            ledger.returned[name] += change;
        }
    }
    for (const Record& sale : SalesRepo::list(shop)) {
        ++ledger.sales;
        ledger.voided += isVoided(sale) ? 1 : 0;
    }
    return ledger;
}

// The invariants that hold at every moment a start-up has completed: each product's stock is
// the sum of its movements, and the stored sale has exactly its units logged as sold.
void expectWhole(const Ledger& ledger, const std::string& where) {
    ASSERT_LE(ledger.sales, 1u) << where;
    for (const auto& [name, initial] : kInitial) {
        EXPECT_EQ(ledger.stock.at(name), ledger.movementSum.at(name))
            << where << ": " << name.toStdString();
        const qint64 sold = ledger.sales == 1 ? kSold.at(name) : 0;
        EXPECT_EQ(ledger.sold.count(name) ? ledger.sold.at(name) : 0, sold)
            << where << ": " << name.toStdString();
        const qint64 returned = ledger.voided == 1 ? kSold.at(name) : 0;
        EXPECT_EQ(ledger.returned.count(name) ? ledger.returned.at(name) : 0, returned)
            << where << ": " << name.toStdString();
    }
}

class SaleUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock::setSource([this] { return now; });
        files = std::make_shared<MemoryFileSystem>();
        disk = std::make_shared<FaultyFileSystem>(files);
        shop = std::make_unique<Shop>(kHome, disk);
        shop->store().setConsole([](const std::string&) {});
        openBoxes(*shop);
        for (const auto& [name, stock] : kInitial) {
            ids[name] = ProductsRepo::create(*shop, name, stock, QDate(2030, 1, 1), 10.0, 90.0,
                                             name == QStringLiteral("Benuron") ? 10 : 0, kUser);
        }
        cart.clearCart();
        cart.setProducts(ProductsRepo::list(*shop));
    }
    void TearDown() override { clock::setSource({}); }

    void fillCart() {
        cart.addToCart(*cart.product(ids["Benuron"]), false);
        cart.addToCart(*cart.product(ids["Benuron"]), false);
        cart.addToCart(*cart.product(ids["Benuron"]), true);
        cart.addToCart(*cart.product(ids["Brufen"]), false);
        for (int i = 0; i < 3; ++i) {
            cart.addToCart(*cart.product(ids["Aspirina"]), false);
        }
        cart.choosePayment(QStringLiteral("mpesa"));
        now = now.addMSecs(1);
    }

    // The shop as the next start finds it on `after`: its boxes opened and the stock changes
    // of a sale cut short completed.
    static Ledger restartOn(const std::shared_ptr<FileSystem>& after) {
        Shop restarted(kHome, after);
        restarted.store().setConsole([](const std::string&) {});
        openBoxes(restarted);
        settleStockJournal(restarted);
        return ledgerOf(restarted);
    }

    QDateTime now{QDate(2026, 12, 16), QTime(10, 0)};
    std::shared_ptr<MemoryFileSystem> files;
    std::shared_ptr<FaultyFileSystem> disk;
    std::unique_ptr<Shop> shop;
    std::map<QString, QString> ids;
    Cart cart;
};

// Every write of the stock changes that follow the stored sale fails in turn, as on a disk
// that fills up: the sale is stored once, said to be stored, and the cart emptied, so that
// pressing F12 again stores nothing; the next start completes the stock.
TEST_F(SaleUnitTest, AFailureAfterTheSaleIsStoredIsReportedAndCompletedAtTheNextStart) {
    const auto stockWrites = [](std::string_view path) {
        return path.ends_with("products.box") || path.ends_with("stock_log.box");
    };
    // Three products: three stock writes and three movements.
    for (std::size_t nth = 1; nth <= 6; ++nth) {
        SCOPED_TRACE("failing stock write " + std::to_string(nth));
        SetUp();
        SaleCompletion completion(
            *shop, cart, [](const Record&) { return QString(); }, [] { return kUser; });
        fillCart();
        disk->arm(
            Fault{.call = FileCall::write, .nth = nth, .lasting = true, .onPath = stockWrites});
        const SaleOutcome outcome = completion.finishSale();
        ASSERT_EQ(outcome.messages.size(), 1);
        EXPECT_TRUE(outcome.messages[0].startsWith(
            QStringLiteral("Venda Nº 1 registada, mas o stock não foi actualizado: ")))
            << outcome.messages[0].toStdString();
        EXPECT_TRUE(outcome.completed);
        EXPECT_TRUE(cart.lines().empty());
        EXPECT_EQ(completion.finishSale().messages, QStringList{QStringLiteral("Carrinho vazio.")});
        EXPECT_EQ(SalesRepo::list(*shop).size(), 1u);

        disk->disarm();
        const Ledger ledger = restartOn(files->afterCrash());
        EXPECT_EQ(ledger.sales, 1u);
        expectWhole(ledger, "after the restart");
        shop.reset();
    }
}

// A crash at each write of finishing a sale, and then of voiding it: the next start finds the
// sale not stored and nothing taken, or stored with exactly its stock changes, never a sale
// twice or a change twice.
TEST_F(SaleUnitTest, ACrashAtAnyWriteOfASaleOrAVoidLeavesItWholeAfterTheNextStart) {
    for (const bool voiding : {false, true}) {
        for (std::size_t nth = 1;; ++nth) {
            SCOPED_TRACE((voiding ? "void, crash at write " : "sale, crash at write ") +
                         std::to_string(nth));
            SetUp();
            SaleCompletion completion(
                *shop, cart, [](const Record&) { return QString(); }, [] { return kUser; });
            fillCart();
            if (voiding) {
                ASSERT_TRUE(completion.finishSale().completed);
            }
            std::shared_ptr<MemoryFileSystem> crashed;
            disk->onFailure([&](FileCall, const std::string&) { crashed = files->afterCrash(); });
            disk->arm(Fault{.call = FileCall::write, .nth = nth, .lasting = true, .onPath = {}});
            try {
                if (voiding) {
                    voidSale(*shop, fieldText(SalesRepo::list(*shop).front(), "id"),
                             QStringLiteral("Engano"), kUser);
                } else {
                    completion.finishSale();
                }
            } catch (const store::StoreError&) {
            }
            disk->disarm();
            if (!crashed) {
                EXPECT_GT(nth, 5u) << "the crash never reached the stock changes";
                break;  // every write of it has had its crash
            }
            const Ledger ledger = restartOn(crashed);
            expectWhole(ledger, "after the restart");
            if (voiding) {
                EXPECT_EQ(ledger.sales, 1u);
            }
            // A second start changes nothing more.
            const Ledger again = restartOn(crashed);
            EXPECT_EQ(again.stock, ledger.stock);
            EXPECT_EQ(again.movementSum, ledger.movementSum);
            shop.reset();
        }
    }
}

}  // namespace
}  // namespace velastra::test
