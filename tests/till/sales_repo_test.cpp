/*
 * Stores sales through SalesRepo::createSale and reads them back to check the record's fields, the
 * order of listing and, above all, the receipt number. That number is one above the larger of two
 * values: the counter under settings::kSaleSeq and the highest receiptNo in the sales box; the
 * counter is then set to the number given. Tests set up awkward states by writing straight to the
 * boxes, and call reopen() where the answer must come from the files. Sale ids contain the clock's
 * milliseconds, so tests move `now` between sales.
 */
#include "till/receipt_numbers.h"
#include "till/sales_repo.h"

#include <QRegularExpression>

#include <limits>

#include "case_label.h"
#include "common/repo_error.h"
#include "common/utils.h"
#include "shop_fixture.h"
#include "store/settings_keys.h"

namespace velastra::test {
namespace {

using Type = Value::Type;
using test::PrintTo;

// Names come out in the record's own order, which lets a test pin down the order of the stored
// fields.
std::vector<std::string> fieldNames(const Record& record) {
    std::vector<std::string> names;
    for (const auto& entry : record) {
        names.push_back(entry.first.toText());
    }
    return names;
}

// Three boxes at 250.0 make the 750.0 that the first test passes as the total.
store::ValueList oneItem() {
    return {Value(Record{{"productId", "p_1"},
                         {"name", "Benuron (Caixa)"},
                         {"price", 250.0},
                         {"qty", 3},
                         {"lineTotal", 750.0}})};
}

class SalesRepoTest : public ShopFixture {
protected:
    // An id that is absent, or whose value is no record, fails the test here with the id in the
    // message.
    Record stored(const QString& id) {
        const auto record = asRecord(box(boxes::kSales)->read(ss(id)));
        EXPECT_TRUE(record.has_value()) << id.toStdString();
        return record.value_or(Record{});
    }

    // Closes and opens every box, so that what follows reads the files.
    void reopen() {
        shop().store().closeAll();
        for (const char* name : boxes::kStartupOrder) {
            shop().store().open(name);
        }
    }
};

TEST_F(SalesRepoTest, StoresTheRecordFieldByFieldWithoutTimestamp) {
    const QString id = SalesRepo::createSale(shop(), oneItem(), QStringLiteral("dinheiro"),
                                             QStringLiteral("u_ana"), 750.0, 800.0, 50.0);
    // The id is "s_", the clock in milliseconds since the epoch, and a second number of at most
    // 99998.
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
    // Amounts stay real numbers even when they have no fraction, as 750.0 here, while the receipt
    // number is stored as a whole one.
    EXPECT_EQ(sale.get("total")->type(), Type::Real);
    EXPECT_EQ(sale.get("receiptNo")->type(), Type::Whole);
}

TEST_F(SalesRepoTest, ReceiptNumbersCountUpFromTheSettingsBox) {
    const QString first =
        SalesRepo::createSale(shop(), {}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    // One millisecond on, the two ids differ whatever their last part is, so the second sale can't
    // replace the first.
    now = now.addMSecs(1);
    const QString second =
        SalesRepo::createSale(shop(), {}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    EXPECT_EQ(*stored(first).get("receiptNo"), Value(1));
    EXPECT_EQ(*stored(second).get("receiptNo"), Value(2));
    reopen();
    // The counter holds the last number given, not the next one to give.
    EXPECT_EQ(box(boxes::kKv)->read(settings::kSaleSeq), std::optional<Value>(Value(2)));

    // With the highest stored sale at 2, a counter of 41 is the larger and gives 42.
    putSetting(settings::kSaleSeq, 41);
    now = now.addMSecs(1);
    const QString next =
        SalesRepo::createSale(shop(), {}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    EXPECT_EQ(*stored(next).get("receiptNo"), Value(42));
}

// One state of the shop before a sale: what the counter holds, the highest number among the stored
// sales, and the number the next sale must get.
struct CounterCase {
    const char* label;
    std::optional<Value> saleSeq;  // nothing: the key is absent
    qint64 highestStored;          // receiptNo of the newest stored sale; 0 for none
    qint64 next;
};

class ReceiptCounter : public SalesRepoTest, public ::testing::WithParamInterface<CounterCase> {};

// Receipt numbers never repeat, whatever became of the counter in the settings box.
TEST_P(ReceiptCounter, NextNumberIsAboveTheCounterAndEveryStoredSale) {
    const CounterCase& c = GetParam();
    // For 88 the sales are written as 1, 88, 87, so taking the number of the sale written last
    // would give 88 again instead of 89.
    if (c.highestStored > 0) {
        // Sales of an earlier life of the shop, written as the till writes them.
        for (const qint64 number : {qint64(1), c.highestStored, c.highestStored - 1}) {
            const std::string id = "s_17000000000" + std::to_string(number) + "_1";
            box(boxes::kSales)->write(id, Record{{"id", id}, {"receiptNo", Value(number)}});
        }
    }
    if (c.saleSeq) {
        box(boxes::kKv)->write(settings::kSaleSeq, *c.saleSeq);
    }
    reopen();  // the highest number is found in the files, not remembered
    const QString id =
        SalesRepo::createSale(shop(), {}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    EXPECT_EQ(*stored(id).get("receiptNo"), Value(c.next));
    // Whatever the counter held before, text or a negative number included, it is now a whole
    // number equal to the one just given.
    EXPECT_EQ(box(boxes::kKv)->read(settings::kSaleSeq), std::optional<Value>(Value(c.next)));
}

// A counter that isn't a whole number is ignored, not converted: the text "88" beside a highest
// sale of 40 gives 41, not 89, and 87.5 gives 41 as well. A negative counter counts as none, so -7
// in an empty shop gives 1. Otherwise the larger side wins: 3 against 88 gives 89, and 120 against
// 88 gives 121.
INSTANTIATE_TEST_SUITE_P(Sales, ReceiptCounter,
                         ::testing::Values(CounterCase{"FreshShop", std::nullopt, 0, 1},
                                           CounterCase{"SettingsLost", std::nullopt, 88, 89},
                                           CounterCase{"CounterBehindTheSales", Value(3), 88, 89},
                                           CounterCase{"CounterAhead", Value(120), 88, 121},
                                           CounterCase{"CounterIsText", Value("88"), 40, 41},
                                           CounterCase{"CounterIsAReal", Value(87.5), 40, 41},
                                           CounterCase{"CounterNegative", Value(-7), 0, 1},
                                           CounterCase{"CounterNegativeWithSales", Value(-7), 12,
                                                       13}),
                         CaseLabel());

// With start-up's note of the highest number taken while the sales box opens, the numbers
// are the same as with the walk over every sale that it spares.
TEST_F(SalesRepoTest, TheNoteTakenAtOpeningGivesTheSameNumbers) {
    // The part has to exist before reopen() opens the sales box, since its note is taken during
    // that opening.
    shop().part<ReceiptNumbers>();
    for (const qint64 number : {qint64(1), qint64(88), qint64(87)}) {
        const std::string id = "s_17000000000" + std::to_string(number) + "_1";
        box(boxes::kSales)->write(id, Record{{"id", id}, {"receiptNo", Value(number)}});
    }
    // Neither this sale, whose number is text, nor the stray value after it may count: reading
    // "900" as a number would make the next one 901.
    box(boxes::kSales)->write("s_17000000000500_1", Record{{"receiptNo", Value("900")}});
    box(boxes::kSales)->write("s_17000000000501_1", "not a record");
    // A counter of 3 lies well behind the sales, so the 89 below can only come from the highest
    // stored number.
    putSetting(settings::kSaleSeq, 3);
    reopen();
    const QString first =
        SalesRepo::createSale(shop(), {}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    EXPECT_EQ(*stored(first).get("receiptNo"), Value(89));

    // A sale written by another hand after the opening is not in its note.
    reopen();
    // Putting the counter back to 3 leaves 89 as the highest number seen at the opening. The sale
    // of 500, written after it, must still be noticed for the next number to be 501.
    putSetting(settings::kSaleSeq, 3);
    box(boxes::kSales)->write("s_1_1", Record{{"id", "s_1_1"}, {"receiptNo", Value(500)}});
    now = now.addMSecs(1);
    const QString second =
        SalesRepo::createSale(shop(), {}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    EXPECT_EQ(*stored(second).get("receiptNo"), Value(501));

    // Nor is a box that opened empty after the files were taken away.
    shop().store().closeAll();
    // Both boxes have to go, as either would carry the count on from 501. A number remembered from
    // before the files were removed would show here too, as 502 instead of 1.
    shop().store().destroy(boxes::kSales);
    shop().store().destroy(boxes::kKv);
    reopen();
    now = now.addMSecs(1);
    const QString third =
        SalesRepo::createSale(shop(), {}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    EXPECT_EQ(*stored(third).get("receiptNo"), Value(1));
}

TEST_F(SalesRepoTest, AtTheLastNumberTheSaleIsRefusedAndNothingIsStored) {
    // The last number that can be given is 2^53. The first counter lies far beyond it, at the top
    // of qint64 where adding one would overflow; the second stands exactly on it.
    for (const qint64 counter : {std::numeric_limits<qint64>::max(), qint64(1) << 53}) {
        SCOPED_TRACE(counter);
        putSetting(settings::kSaleSeq, counter);
        try {
            SalesRepo::createSale(shop(), {}, QStringLiteral("dinheiro"), QStringLiteral("u_ana"), 5, 5, 0);
            // ADD_FAILURE doesn't leave the test, so the checks on the boxes and the second
            // counter still run.
            ADD_FAILURE() << "a sale past the last receipt number was stored";
        } catch (const RepoError& refusal) {
            EXPECT_EQ(refusal.sentence(),
                      QStringLiteral("Não há mais números de recibo disponíveis. A venda não foi "
                                     "registada."));
        }
        // The refusal comes before anything is written: no sale is stored and the counter keeps
        // its value.
        EXPECT_TRUE(box(boxes::kSales)->isEmpty());
        EXPECT_EQ(box(boxes::kKv)->read(settings::kSaleSeq), std::optional<Value>(Value(counter)));
    }
    // One below the last number still gives the last one.
    putSetting(settings::kSaleSeq, (qint64(1) << 53) - 1);
    const QString id =
        SalesRepo::createSale(shop(), {}, QStringLiteral("dinheiro"), QStringLiteral("u_ana"), 5, 5, 0);
    // Reading from the file shows that 2^53 survives being stored without losing a digit.
    reopen();
    EXPECT_EQ(*stored(id).get("receiptNo"), Value(qint64(1) << 53));
}

TEST_F(SalesRepoTest, ASaleWrittenByAnotherHandIsSeenByTheNextNumber) {
    SalesRepo::createSale(shop(), {}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    // A sale that did not come through the repository, such as one brought back from a copy.
    box(boxes::kSales)->write("s_1_1", Record{{"id", "s_1_1"}, {"receiptNo", Value(500)}});
    now = now.addMSecs(1);
    const QString id =
        SalesRepo::createSale(shop(), {}, QStringLiteral("cartao"), QStringLiteral("u_ana"), 0, 0, 0);
    EXPECT_EQ(*stored(id).get("receiptNo"), Value(501));
}

TEST_F(SalesRepoTest, ListsCopiesOldestFirstSkippingWhatIsNotASale) {
    EXPECT_TRUE(SalesRepo::list(shop()).empty());
    now = QDateTime(QDate(2025, 7, 4), QTime(15, 0));
    SalesRepo::createSale(shop(), {}, QStringLiteral("mpesa"), QStringLiteral("u_ana"), 10, 10, 0);
    // The clock goes back a day, so the sale stored second is the older one and the list can't
    // simply follow the order of writing.
    now = QDateTime(QDate(2025, 7, 3), QTime(8, 0));
    SalesRepo::createSale(shop(), {}, QStringLiteral("emola"), QStringLiteral("u_ana"), 20, 20, 0);
    box(boxes::kSales)->write("s_0_undated", Record{{"id", "s_0_undated"}});
    box(boxes::kSales)->write("zz_not_a_record", Value("stray"));

    const std::vector<Record> sales = SalesRepo::list(shop());
    // Four values are in the box and three are listed: the text is skipped, while the record
    // without a date is kept and comes first.
    ASSERT_EQ(sales.size(), 3u);
    EXPECT_EQ(fieldText(sales[0], "id"), QStringLiteral("s_0_undated"));
    EXPECT_EQ(fieldText(sales[1], "date"), QStringLiteral("2025-07-03T08:00:00.000"));
    EXPECT_EQ(fieldText(sales[2], "date"), QStringLiteral("2025-07-04T15:00:00.000"));
}

}  // namespace
}  // namespace velastra::test
