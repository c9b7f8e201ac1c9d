#include "products/write_off.h"

#include "common/repo_error.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "repo_fixture.h"

namespace velastra::test {
namespace {

class WriteOffTest : public RepoFixture {
protected:
    void SetUp() override {
        RepoFixture::SetUp();
        id = ProductsRepo::create(shop(), QStringLiteral("Benuron"), 12, QDate(2025, 6, 1), 25.0,
                                  0.0, 0, QStringLiteral("u_admin"));
    }

    qint64 stock() const { return fieldWhole(stored(boxes::kProducts, id), "stock", -1); }

    QString id;
};

struct Taken {
    qint64 units;
    const char* reason;
    qint64 stockAfter;
};

class WriteOffTakenTest : public WriteOffTest, public ::testing::WithParamInterface<Taken> {};

TEST_P(WriteOffTakenTest, TakesTheUnitsOutAndLogsThemWithTheReason) {
    const Taken& taken = GetParam();
    now = now.addSecs(60);
    writeOffStock(shop(), id, taken.units, QString::fromUtf8(taken.reason),
                  QStringLiteral("u_farm"));
    reopen();
    EXPECT_EQ(stock(), taken.stockAfter);
    const std::vector<Record> movements = StockLogRepo::list(shop());
    ASSERT_EQ(movements.size(), 2u);
    const Record& newest = movements.front();
    EXPECT_EQ(fieldText(newest, "productId"), id);
    EXPECT_EQ(fieldText(newest, "productName"), QStringLiteral("Benuron"));
    EXPECT_EQ(fieldWhole(newest, "quantityChange"), -taken.units);
    EXPECT_EQ(fieldText(newest, "reason"), QString::fromUtf8(taken.reason));
    EXPECT_EQ(fieldText(newest, "userId"), QStringLiteral("u_farm"));
}

INSTANTIATE_TEST_SUITE_P(Reasons, WriteOffTakenTest,
                         ::testing::Values(Taken{3, "Expirado", 9}, Taken{1, "Danificado", 11},
                                           Taken{12, "Ajuste de inventário", 0}));

TEST_F(WriteOffTest, RefusesMoreThanTheStockAndStoresNothing) {
    try {
        writeOffStock(shop(), id, 13, QStringLiteral("Expirado"), QStringLiteral("u_farm"));
        FAIL() << "13 units were taken out of 12";
    } catch (const RepoError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("Quantidade superior ao stock (12)."));
    }
    EXPECT_EQ(stock(), 12);
    EXPECT_EQ(StockLogRepo::list(shop()).size(), 1u);
}

TEST_F(WriteOffTest, RefusesAMissingProduct) {
    try {
        writeOffStock(shop(), QStringLiteral("p_none"), 1, QStringLiteral("Danificado"),
                      QStringLiteral("u_farm"));
        FAIL() << "a missing product was written off";
    } catch (const RepoError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("Produto não encontrado."));
    }
    EXPECT_EQ(StockLogRepo::list(shop()).size(), 1u);
}

TEST(WriteOffReasons, AreTheThreeOfferedInOrder) {
    EXPECT_STREQ(kWriteOffReasons[0], "Expirado");
    EXPECT_STREQ(kWriteOffReasons[1], "Danificado");
    EXPECT_STREQ(kWriteOffReasons[2], "Ajuste de inventário");
}

}  // namespace
}  // namespace velastra::test
