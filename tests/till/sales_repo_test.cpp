#include "till/sales_repo.h"

#include <QRegularExpression>

#include "common/utils.h"
#include "shop_fixture.h"
#include "store/settings_keys.h"

namespace velastra::test {
namespace {

using Type = Value::Type;

std::vector<std::string> fieldNames(const Record& record) {
    std::vector<std::string> names;
    for (const auto& entry : record) {
        names.push_back(entry.first.toText());
    }
    return names;
}

store::ValueList oneItem() {
    return {Value(Record{{"productId", "p_1"},
                         {"name", "Benuron (Caixa)"},
                         {"price", 250.0},
                         {"qty", 3},
                         {"lineTotal", 750.0}})};
}

class SalesRepoTest : public ShopFixture {
protected:
    static Record stored(const QString& id) {
        const auto record = asRecord(box(boxes::kSales)->read(ss(id)));
        EXPECT_TRUE(record.has_value()) << id.toStdString();
        return record.value_or(Record{});
    }

    // Closes and opens every box, so that what follows reads the files.
    static void reopen() {
        store::BoxStore::closeAll();
        for (const char* name : boxes::kStartupOrder) {
            store::BoxStore::open(name);
        }
    }
};

TEST_F(SalesRepoTest, StoresTheRecordFieldByFieldWithoutTimestamp) {
    const QString id = SalesRepo::createSale(oneItem(), QStringLiteral("dinheiro"),
                                             QStringLiteral("u_ana"), 750.0, 800.0, 50.0);
    const auto match = QRegularExpression(QStringLiteral("^s_(\\d+)_(\\d+)$")).match(id);
    ASSERT_TRUE(match.hasMatch()) << id.toStdString();
    EXPECT_EQ(match.captured(1).toLongLong(), now.toMSecsSinceEpoch());
    EXPECT_LE(match.captured(2).toInt(), 99998);

    reopen();
    const Record sale = stored(id);
    EXPECT_EQ(fieldNames(sale),
              (std::vector<std::string>{"id", "receiptNo", "date", "items", "total",
                                        "paymentMethod", "received", "change", "userId"}));
    EXPECT_EQ(*sale.get("id"), Value(ss(id)));
    EXPECT_EQ(*sale.get("receiptNo"), Value(1));
    EXPECT_EQ(*sale.get("date"), Value("2025-07-04T09:30:00.250"));
    EXPECT_EQ(*sale.get("items"), Value(oneItem()));
    EXPECT_EQ(*sale.get("total"), Value(750.0));
    EXPECT_EQ(*sale.get("paymentMethod"), Value("dinheiro"));
    EXPECT_EQ(*sale.get("received"), Value(800.0));
    EXPECT_EQ(*sale.get("change"), Value(50.0));
    EXPECT_EQ(*sale.get("userId"), Value("u_ana"));
    EXPECT_EQ(sale.get("total")->type(), Type::Real);
    EXPECT_EQ(sale.get("receiptNo")->type(), Type::Whole);
}

TEST_F(SalesRepoTest, ReceiptNumbersCountUpFromTheSettingsBox) {
    const QString first =
        SalesRepo::createSale({}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    now = now.addMSecs(1);
    const QString second =
        SalesRepo::createSale({}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    EXPECT_EQ(*stored(first).get("receiptNo"), Value(1));
    EXPECT_EQ(*stored(second).get("receiptNo"), Value(2));
    reopen();
    EXPECT_EQ(box(boxes::kKv)->read(settings::kSaleSeq), std::optional<Value>(Value(2)));

    putSetting(settings::kSaleSeq, 41);
    now = now.addMSecs(1);
    const QString next =
        SalesRepo::createSale({}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    EXPECT_EQ(*stored(next).get("receiptNo"), Value(42));
}

TEST_F(SalesRepoTest, ListsCopiesOldestFirstSkippingWhatIsNotASale) {
    EXPECT_TRUE(SalesRepo::list().empty());
    now = QDateTime(QDate(2025, 7, 4), QTime(15, 0));
    SalesRepo::createSale({}, QStringLiteral("mpesa"), QStringLiteral("u_ana"), 10, 10, 0);
    now = QDateTime(QDate(2025, 7, 3), QTime(8, 0));
    SalesRepo::createSale({}, QStringLiteral("emola"), QStringLiteral("u_ana"), 20, 20, 0);
    box(boxes::kSales)->write("s_0_undated", Record{{"id", "s_0_undated"}});
    box(boxes::kSales)->write("zz_not_a_record", Value("stray"));

    const std::vector<Record> sales = SalesRepo::list();
    ASSERT_EQ(sales.size(), 3u);
    EXPECT_EQ(fieldText(sales[0], "id"), QStringLiteral("s_0_undated"));
    EXPECT_EQ(fieldText(sales[1], "date"), QStringLiteral("2025-07-03T08:00:00.000"));
    EXPECT_EQ(fieldText(sales[2], "date"), QStringLiteral("2025-07-04T15:00:00.000"));
}

}  // namespace
}  // namespace velastra::test
