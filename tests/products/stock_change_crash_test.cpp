// A change of stock outside a sale is two writes, the product and its movement: a crash at any
// write leaves, once the next start has completed, the change made with its movement or not
// made at all, never stock that is not the sum of its movements.
#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/shop.h"
#include "faulty_file_system.h"
#include "products/pending_movement.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "products/write_off.h"
#include "store/memory_file_system.h"
#include "store/settings_keys.h"
#include "store/store_error.h"

namespace velastra::test {
namespace {

using store::FileSystem;
using store::MemoryFileSystem;
using store::test::Fault;
using store::test::FaultyFileSystem;
using store::test::FileCall;

const QString kHome = QStringLiteral("/pharmacy");
const QString kUser = QStringLiteral("u_gerente");
const QString kName = QStringLiteral("Benuron");

// Used for the shop under test and for the restarted one. The crash loop calls it before arming
// the fault, so a write made while opening the boxes cannot be the one that fails.
void openBoxes(Shop& shop) {
    shop.store().setConsole([](const std::string&) {});
    for (const char* name : boxes::kStartupOrder) {
        shop.store().open(name);
    }
}

struct Outcome {
    std::optional<qint64> stock;  // of the product, when it exists
    qint64 movementSum = 0;
    std::size_t movements = 0;
};

// The shop as the next start finds it on `after`, once the start has completed the last change.
Outcome restartOn(const std::shared_ptr<FileSystem>& after) {
    Shop restarted(kHome, after);
    openBoxes(restarted);
    // The boxes must be open by now, and the product and movements are read only afterwards, so
    // that the outcome shows the change as completed by the start.
    settlePendingMovement(restarted, true);
    Outcome outcome;
    // No case makes more than one product, so the last one assigned is the one under test. A
    // missing `stock` reads as -1, which matches no expected stock.
    for (const Record& product : ProductsRepo::list(restarted)) {
        outcome.stock = fieldWhole(product, "stock", -1);
    }
    for (const Record& movement : StockLogRepo::list(restarted)) {
        outcome.movementSum += fieldWhole(movement, "quantityChange");
        ++outcome.movements;
    }
    EXPECT_FALSE(restarted.box(settings::kBox)->containsKey(settings::kMovementPending))
        << "the note outlives the start that settled it";
    return outcome;
}

TEST(StockChangeCrashTest, ACrashAtAnyWriteLeavesTheChangeWholeOrNotMade) {
    struct Case {
        const char* name;
        qint64 initial;  // stock the product is made with before the crashes begin, or -1
        std::function<void(Shop&, const QString& productId)> change;
        qint64 stockAfter;  // when made
    };
    const std::vector<Case> cases = {
        {"a product made with its initial stock", -1,
         [](Shop& shop, const QString&) {
             ProductsRepo::create(shop, kName, 40, QDate(2030, 1, 1), 10.0, 90.0, 10, kUser);
         },
         40},
        {"a delivery", 40,
         [](Shop& shop, const QString& id) {
             ProductsRepo::adjustStock(shop, id, 25, QStringLiteral("Compra"), kUser);
         },
         65},
        {"a write-off", 40,
         [](Shop& shop, const QString& id) {
             writeOffStock(shop, id, 15, QStringLiteral("Danificado"), kUser);
         },
         25},
        {"a change that meets the floor at 0", 40,
         [](Shop& shop, const QString& id) {
             // 40 - 55 would be -15, so the stock stops at 0. The movements must add up to 0 too,
             // which holds when the logged change is -40 and not the -55 asked for.
             ProductsRepo::adjustStock(shop, id, -55, QStringLiteral("Ajuste"), kUser);
         },
         0},
    };
    for (const Case& c : cases) {
        // Starts over on fresh files with the crash at write 1, 2, 3 and so on. The loop has no
        // bound: it ends when the change finishes before reaching its nth write.
        for (std::size_t nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(c.name) + ", crash at write " + std::to_string(nth));
            clock::setSource([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0)); });
            const auto files = std::make_shared<MemoryFileSystem>();
            const auto disk = std::make_shared<FaultyFileSystem>(files);
            auto shop = std::make_unique<Shop>(kHome, disk);
            openBoxes(*shop);
            QString productId;
            if (c.initial >= 0) {
                productId = ProductsRepo::create(*shop, kName, c.initial, QDate(2030, 1, 1), 10.0,
                                                 90.0, 10, kUser);
            }
            std::shared_ptr<MemoryFileSystem> crashed;
            // The surviving files are captured at the moment of the failure, so nothing the shop
            // does afterwards, its destruction included, gets into what the restart reads.
            disk->onFailure([&](FileCall, const std::string&) { crashed = files->afterCrash(); });
            disk->arm(Fault{.call = FileCall::write, .nth = nth, .lasting = true, .onPath = {}});
            try {
                c.change(*shop, productId);
            } catch (const store::StoreError&) {
            }
            // Disarmed before the shop is destroyed: a failed write while closing would otherwise
            // set `crashed` and pass for a crash within the change.
            disk->disarm();
            shop.reset();
            if (!crashed) {
                // Ending at nth 3 or later means that writes 1 and 2 both crashed, enough to cover
                // the product and its movement.
                EXPECT_GT(nth, 2u) << "the crash never reached the change";
                break;
            }
            const Outcome outcome = restartOn(crashed);
            // A product that existed before must still exist. One that the change itself creates
            // is found together with its movement, or neither is found.
            ASSERT_EQ(outcome.stock.has_value(), c.initial >= 0 || outcome.movements > 0);
            if (outcome.stock) {
                EXPECT_EQ(*outcome.stock, outcome.movementSum);
                // The -1 of the creation case counts as a stock of 0. For the delivery the two
                // accepted values are 40 and 65.
                const qint64 before = std::max<qint64>(c.initial, 0);
                EXPECT_TRUE(*outcome.stock == before || *outcome.stock == c.stockAfter)
                    << *outcome.stock;
            }
            // A second start changes nothing more.
            const Outcome again = restartOn(crashed);
            // The first restart has already settled these same files, so completing the change
            // twice would show here as one more movement or a different stock.
            EXPECT_EQ(again.stock, outcome.stock);
            EXPECT_EQ(again.movements, outcome.movements);
        }
    }
    clock::setSource({});
}

}  // namespace
}  // namespace velastra::test
