#include "products/stock_log_repo.h"

#include <QRegularExpression>

#include "repo_fixture.h"

namespace velastra::test {
namespace {

using store::Value;

using StockLogRepoTest = RepoFixture;

TEST_F(StockLogRepoTest, LogStoresTheSevenFieldsInOrder) {
    StockLogRepo::log("p_1", QStringLiteral("Ácido fólico"), -23, "Venda", "u_caixa");
    reopen();
    const auto keys = box(boxes::kStockLog)->keys();
    ASSERT_EQ(keys.size(), 1U);
    const QString id = qs(keys[0].text());
    const QRegularExpression idForm(QStringLiteral("^log_(\\d+)_(0|[1-9]\\d{0,4})$"));
    const auto match = idForm.match(id);
    ASSERT_TRUE(match.hasMatch()) << id.toStdString();
    EXPECT_EQ(match.captured(1).toLongLong(), now.toMSecsSinceEpoch());
    EXPECT_LT(match.captured(2).toInt(), 99999);

    const Record movement = stored(boxes::kStockLog, id);
    // No `timestamp`: that field exists only for the mirror.
    EXPECT_EQ(fieldNames(movement),
              (std::vector<std::string>{"id", "date", "productId", "productName", "quantityChange",
                                        "reason", "userId"}));
    EXPECT_EQ(*movement.get("id"), Value(ss(id)));
    EXPECT_EQ(*movement.get("date"), Value("2025-07-04T09:30:00.250"));
    EXPECT_EQ(*movement.get("productId"), Value("p_1"));
    EXPECT_EQ(*movement.get("productName"), Value("Ácido fólico"));
    EXPECT_EQ(movement.get("quantityChange")->type(), Value::Type::Whole);
    EXPECT_EQ(movement.get("quantityChange")->whole(), -23);
    EXPECT_EQ(*movement.get("reason"), Value("Venda"));
    EXPECT_EQ(*movement.get("userId"), Value("u_caixa"));
}

// The clock stands still, as it seems to when a sale of several products is logged within one
// millisecond: with 3,000 movements some random suffixes repeat, and none may overwrite another.
TEST_F(StockLogRepoTest, MovementsLoggedWithinOneMillisecondAreAllKept) {
    constexpr int kMovements = 3'000;
    for (int i = 0; i < kMovements; ++i) {
        StockLogRepo::log("p_1", "Benuron", -1, "Venda", "u1");
    }
    reopen();
    EXPECT_EQ(box(boxes::kStockLog)->count(), std::size_t{kMovements});
}

TEST_F(StockLogRepoTest, ListGivesNewestFirstAndSkipsOtherValues) {
    EXPECT_TRUE(StockLogRepo::list().empty());
    now = QDateTime(QDate(2025, 7, 4), QTime(9, 0));
    StockLogRepo::log("p_1", "Benuron", 5, "Compra", "u1");
    now = QDateTime(QDate(2025, 7, 4), QTime(10, 0));
    StockLogRepo::log("p_2", "Aspirina", -1, "Venda", "u1");
    now = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999));
    StockLogRepo::log("p_3", "Zinco", 2, "Compra", "u1");
    box(boxes::kStockLog)->write("log_undated", Record{{"productName", "Sem data"}});
    box(boxes::kStockLog)->write("log_text", "not a record");

    std::vector<QString> names;
    for (const Record& movement : StockLogRepo::list()) {
        names.push_back(fieldText(movement, "productName"));
    }
    EXPECT_EQ(names, (std::vector<QString>{"Aspirina", "Benuron", "Zinco", "Sem data"}));
}

}  // namespace
}  // namespace velastra::test
