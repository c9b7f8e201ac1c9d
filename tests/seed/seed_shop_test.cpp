/*
 * Checks seedShop by what it leaves on disk. Each test seeds temporary directories with a small
 * shop, then contents() opens a directory again and turns its records into lines of text. The
 * tests compare those lines: equal for equal seeds, different for different ones, and unchanged
 * after a refused seed.
 */
#include "seed_shop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/box_names.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "expenses/expenses_repo.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "store/box_store.h"
#include "till/sales_repo.h"

namespace velastra::seed {
namespace {

SeedOptions smallShop(std::uint64_t seed) {
    SeedOptions options;
    options.products = 60;
    options.days = 4;
    options.salesPerDay = 12;
    options.seed = seed;
    // A fixed last day keeps the shop from depending on the day of the run.
    options.lastDay = QDate(2026, 3, 10);
    return options;
}

// What a shop holds, without the ids, whose random parts are drawn as the application draws
// them.
std::vector<std::string> contents(const QString& directory) {
    Shop shop(directory);
    // The boxes are opened by hand before the lists below are read from them.
    for (const char* name : boxes::kStartupOrder) {
        shop.store().open(name);
    }
    std::vector<std::string> lines;
    for (const Record& product : ProductsRepo::list(shop)) {
        lines.push_back(ss(fieldText(product, "name") + ' ' + fieldText(product, "stock") + ' ' +
                           fieldText(product, "priceUnit") + ' ' + fieldText(product, "priceBox") +
                           ' ' + fieldText(product, "expiry")));
    }
    for (const Record& sale : SalesRepo::list(shop)) {
        lines.push_back(ss(fieldText(sale, "receiptNo") + ' ' + fieldText(sale, "date") + ' ' +
                           fieldText(sale, "total") + ' ' + fieldText(sale, "paymentMethod") + ' ' +
                           fieldText(sale, "received")));
    }
    // Movements and expenses are compared by number only, one line each: the 2U in the size check
    // of the first test.
    lines.push_back("movements " + std::to_string(StockLogRepo::list(shop).size()));
    lines.push_back("expenses " + std::to_string(ExpensesRepo::list(shop).size()));
    return lines;
}

TEST(SeedShop, TheSameSeedGivesTheSameShopAndAnotherSeedAnother) {
    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir other;
    const SeedSummary summary = seedShop(first.path(), smallShop(7));
    seedShop(second.path(), smallShop(7));
    seedShop(other.path(), smallShop(8));

    EXPECT_EQ(summary.users, 4U);
    EXPECT_EQ(summary.products, 60U);
    // Four days at 12 sales ask for 48, so the bound leaves room for fewer.
    EXPECT_GT(summary.sales, 40U);
    // Every sale takes stock off, and every product with stock was bought in first.
    EXPECT_GT(summary.movements, summary.sales);

    const std::vector<std::string> shop = contents(first.path());
    EXPECT_EQ(shop.size(), 60U + summary.sales + 2U);
    EXPECT_EQ(contents(second.path()), shop);
    EXPECT_NE(contents(other.path()), shop);
}

TEST(SeedShop, RefusesADirectoryThatHoldsBoxesUnlessToldToReplaceTheShop) {
    QTemporaryDir dir;
    QTemporaryDir fresh;
    seedShop(dir.path(), smallShop(1));
    const std::vector<std::string> before = contents(dir.path());
    // Uses another seed than the first, so anything it wrote would show as changed lines.
    EXPECT_THROW(seedShop(dir.path(), smallShop(2)), std::runtime_error);
    EXPECT_EQ(contents(dir.path()), before) << "a refused seed writes nothing";

    SeedOptions replace = smallShop(2);
    replace.overwrite = true;
    seedShop(dir.path(), replace);
    seedShop(fresh.path(), smallShop(2));
    // Compared with a shop seeded into an empty directory, so a product or sale left over from
    // seed 1 would show.
    EXPECT_EQ(contents(dir.path()), contents(fresh.path()));
}

}  // namespace
}  // namespace velastra::seed
