/*
 * Checks how stock movements are stored in their box and in which order they are read back. The
 * tests run on RepoFixture, whose clock stands still at `now`, so the date of a movement is known
 * in advance and moves only when a test assigns `now`. Movements are mostly logged through the
 * repository, and the boxes are reopened where the test is about what the files hold. The ordering
 * tests also write values straight into the box, to get undated records, odd dates and values that
 * are not records.
 */
#include "products/stock_log_repo.h"

#include <QRegularExpression>

#include "repo_fixture.h"

namespace velastra::test {
namespace {

using store::Value;

using StockLogRepoTest = RepoFixture;

TEST_F(StockLogRepoTest, LogStoresTheSevenFieldsInOrder) {
    StockLogRepo::log(shop(), "p_1", QStringLiteral("Ácido fólico"), -23, "Venda", "u_caixa");
    reopen();
    const auto keys = box(boxes::kStockLog)->keys();
    ASSERT_EQ(keys.size(), 1U);
    const QString id = qs(keys[0].text());
    // The key is `log_`, the milliseconds of the clock and a random suffix without leading zeros.
    // The pattern alone would let 99999 through, so the range is checked separately below.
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
    // The record repeats its own box key as `id`, so a movement taken from a list can be traced
    // back to its key.
    EXPECT_EQ(*movement.get("id"), Value(ss(id)));
    // The milliseconds are kept, and the text has a fixed width, so comparing two dates as text
    // gives their order in time.
    EXPECT_EQ(*movement.get("date"), Value("2025-07-04T09:30:00.250"));
    EXPECT_EQ(*movement.get("productId"), Value("p_1"));
    EXPECT_EQ(*movement.get("productName"), Value("Ácido fólico"));
    // The type is checked apart from the number: the change must come back as a whole number, sign
    // included, not as a real or as text.
    EXPECT_EQ(movement.get("quantityChange")->type(), Value::Type::Whole);
    EXPECT_EQ(movement.get("quantityChange")->whole(), -23);
    EXPECT_EQ(*movement.get("reason"), Value("Venda"));
    EXPECT_EQ(*movement.get("userId"), Value("u_caixa"));
}

// The clock stands still, as it seems to when a sale of several products is logged within one
// millisecond: with 3,000 movements some random suffixes repeat, and none may overwrite another.
TEST_F(StockLogRepoTest, MovementsLoggedWithinOneMillisecondAreAllKept) {
    // With 99,999 possible suffixes drawn evenly, 3,000 movements make about 4.5 million pairs, so
    // some 45 pairs would share a suffix. A log that did not look for a taken key would lose those
    // movements.
    constexpr int kMovements = 3'000;
    for (int i = 0; i < kMovements; ++i) {
        StockLogRepo::log(shop(), "p_1", "Benuron", -1, "Venda", "u1");
    }
    reopen();
    EXPECT_EQ(box(boxes::kStockLog)->count(), std::size_t{kMovements});
}

TEST_F(StockLogRepoTest, ListGivesNewestFirstAndSkipsOtherValues) {
    EXPECT_TRUE(StockLogRepo::list(shop()).empty());
    now = QDateTime(QDate(2025, 7, 4), QTime(9, 0));
    StockLogRepo::log(shop(), "p_1", "Benuron", 5, "Compra", "u1");
    now = QDateTime(QDate(2025, 7, 4), QTime(10, 0));
    StockLogRepo::log(shop(), "p_2", "Aspirina", -1, "Venda", "u1");
    // Logged last but dated first: the list must follow the date, not the order of logging.
    now = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999));
    StockLogRepo::log(shop(), "p_3", "Zinco", 2, "Compra", "u1");
    // A record without a date stays in the list, at its end. The plain text written next is not a
    // record and must be left out.
    box(boxes::kStockLog)->write("log_undated", Record{{"productName", "Sem data"}});
    box(boxes::kStockLog)->write("log_text", "not a record");

    std::vector<QString> names;
    for (const Record& movement : StockLogRepo::list(shop())) {
        names.push_back(fieldText(movement, "productName"));
    }
    EXPECT_EQ(names, (std::vector<QString>{"Aspirina", "Benuron", "Zinco", "Sem data"}));
}

// The movements screen reads only the order of the keys; it must be exactly the order of the
// full list, whether the keys come already dated in order (the application's own movements),
// out of order (a movement written with an older date), with equal dates, or without a date.
TEST_F(StockLogRepoTest, KeysNewestFirstFollowTheOrderOfTheList) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Value>> stored;  // key, `date`
        std::vector<std::string> expected;                  // keys, newest first
    };
    // More movements in one millisecond than the screen walks row by row.
    Case longRun{"a long run of equal dates", {}, {"log_late"}};
    // Three-digit numbers keep the order of the keys as text equal to the order of the loop, which
    // is the order expected among equal dates.
    for (int i = 100; i < 200; ++i) {
        const std::string key = "log_" + std::to_string(i);
        longRun.stored.emplace_back(key, "2025-07-01T08:00:00.000");
        longRun.expected.push_back(key);
    }
    // The newest movement has the last key, since `l` sorts after the digits, so it must come out
    // ahead of the hundred before it.
    longRun.stored.emplace_back("log_late", "2025-07-02T08:00:00.000");
    // Newest date first, equal dates in key order, undated last. In the last case the number is
    // compared as the text "20250703": its fifth character `0` sorts after the `-` of
    // "2025-07-05", so log_5 comes first.
    const std::vector<Case> cases = {
        longRun,
        {"equal dates at both ends, and undated first",
         {{"log_0", Value()},
          {"log_1", "2025-07-01T08:00:00.000"},
          {"log_2", "2025-07-01T08:00:00.000"},
          {"log_3", "2025-07-02T08:00:00.000"},
          {"log_4", "2025-07-03T08:00:00.000"},
          {"log_5", "2025-07-03T08:00:00.000"}},
         {"log_4", "log_5", "log_3", "log_1", "log_2", "log_0"}},
        {"in key order",
         {{"log_1", "2025-07-01T08:00:00.000"},
          {"log_2", "2025-07-02T08:00:00.000"},
          {"log_3", "2025-07-03T08:00:00.000"}},
         {"log_3", "log_2", "log_1"}},
        {"equal dates keep key order",
         {{"log_1", "2025-07-01T08:00:00.000"},
          {"log_2", "2025-07-02T08:00:00.000"},
          {"log_3", "2025-07-02T08:00:00.000"},
          {"log_4", "2025-07-03T08:00:00.000"}},
         {"log_4", "log_2", "log_3", "log_1"}},
        {"out of order, undated and not text (a number sorts as its digits)",
         {{"log_1", "2025-07-05T08:00:00.000"},
          {"log_2", "2025-07-02T08:00:00.000"},
          {"log_3", Value()},
          {"log_4", "2025-07-05T08:00:00.000"},
          {"log_5", 20250703}},
         {"log_5", "log_1", "log_4", "log_2", "log_3"}},
    };
    for (const Case& c : cases) {
        // The cases share one box, so what the previous case stored has to go first.
        box(boxes::kStockLog)->removeAll(box(boxes::kStockLog)->keys());
        for (const auto& [key, date] : c.stored) {
            Record movement{{"id", key}};
            // A null in the table means that the record has no `date` field at all, not a field
            // holding null.
            if (!date.isNull()) {
                movement.set("date", date);
            }
            box(boxes::kStockLog)->write(key, movement);
        }
        box(boxes::kStockLog)->write("log_6_text", "not a record");

        std::vector<std::string> fromOffsets;
        const StockLogRepo::Offsets offsets = StockLogRepo::offsetsNewestFirst(shop());
        for (std::size_t row = 0; row < offsets.size(); ++row) {
            // An offset is good only if reading at it gives back the movement, so the ids are
            // compared and not the offsets themselves.
            fromOffsets.push_back(
                ss(fieldText(StockLogRepo::readAt(shop(), offsets[row]).value(), "id")));
        }
        std::vector<std::string> fromList;
        for (const Record& movement : StockLogRepo::list(shop())) {
            fromList.push_back(ss(fieldText(movement, "id")));
        }
        // Both orders are held to the expected keys and not just to each other, so that a mistake
        // common to the two still shows.
        EXPECT_EQ(fromOffsets, c.expected) << c.name;
        EXPECT_EQ(fromList, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace velastra::test
