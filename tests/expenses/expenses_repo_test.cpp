/*
 * Exercises the creation and listing of expenses against a store in a temporary directory, with
 * the clock replaced by a settable time. Each test writes through the repository or straight into
 * the box, then checks what is read back. The time matters because it goes into both the id and
 * the date of an expense, and the list is ordered by it.
 */
#include "expenses/expenses_repo.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/shop.h"
#include "store/box_store.h"
#include "store/settings_keys.h"
#include "store/store_error.h"

namespace velastra::store {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Value;
// elsewhere failed comparisons would not print the type and text.
void PrintTo(const Value& value, std::ostream* out) {
    *out << value.typeName() << ' ' << value.toText();
}

}  // namespace velastra::store

namespace velastra::test {
namespace {

using store::Value;

class ExpensesRepoTest : public ::testing::Test {
protected:
    Shop& shop() const { return *_shop; }

    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _shop = std::make_unique<Shop>(_dir.path());
        shop().store().open(boxes::kExpenses);
        // Read for the till's code when linked.
        shop().store().open(settings::kBox);
        // The source captures this fixture and reads the time at each call, so a test moves the
        // clock by assigning to now. TearDown must replace it before the fixture is destroyed.
        clock::setSource([this] { return now; });
    }

    void TearDown() override {
        shop().store().closeAll();
        clock::setSource({});
    }

    // Looked up afresh on each call, because a test may close and reopen the store in between.
    std::shared_ptr<store::RecordBox> box() { return shop().store().find(boxes::kExpenses); }

    QDateTime now{QDate(2025, 7, 4), QTime(14, 5, 9, 7)};

private:
    // Declared before the shop so that it is destroyed after it: the directory outlives the store
    // that uses it.
    QTemporaryDir _dir;
    std::unique_ptr<Shop> _shop;
};

TEST_F(ExpensesRepoTest, CreateStoresTheFiveFieldsInOrder) {
    const struct {
        double amount;
        const char* date;
    } cases[] = {{12.5, "2025-07-04T14:05:09.007"},
                 {40, "2025-07-04T14:05:09.008"},
                 {0.01, "2025-07-04T14:05:09.009"}};
    for (const auto& c : cases) {
        const QString id =
            ExpensesRepo::create(shop(), QStringLiteral("Água e luz"), "u_admin", c.amount);
        // The middle part is the creation time in milliseconds. The last part has no leading zeros
        // and stays below 99999, a value the pattern alone would let through.
        const QRegularExpression idForm(QStringLiteral("^exp_(\\d+)_(0|[1-9]\\d{0,4})$"));
        const auto match = idForm.match(id);
        ASSERT_TRUE(match.hasMatch()) << id.toStdString();
        EXPECT_EQ(match.captured(1).toLongLong(), now.toMSecsSinceEpoch());
        EXPECT_LT(match.captured(2).toInt(), 99999);

        // Reopening makes the record come back through the store's files instead of from the box
        // that was just written.
        shop().store().closeAll();
        shop().store().open(boxes::kExpenses);
        shop().store().open(settings::kBox);
        const std::optional<Record> expense = asRecord(box()->read(ss(id)));
        ASSERT_TRUE(expense);
        // No `timestamp`: that field exists only for the mirror.
        std::vector<std::string> fields;
        for (const auto& entry : *expense) {
            fields.push_back(entry.first.toText());
        }
        EXPECT_EQ(fields,
                  (std::vector<std::string>{"id", "date", "description", "amount", "userId"}));
        EXPECT_EQ(*expense->get("id"), Value(ss(id)));
        EXPECT_EQ(*expense->get("date"), Value(c.date));
        EXPECT_EQ(*expense->get("description"), Value("Água e luz"));
        // The whole amount 40 must come back as a real too, not as an integer.
        EXPECT_EQ(expense->get("amount")->type(), Value::Type::Real);
        EXPECT_EQ(expense->get("amount")->real(), c.amount);
        EXPECT_EQ(*expense->get("userId"), Value("u_admin"));
        now = now.addMSecs(1);
    }
}

TEST_F(ExpensesRepoTest, ListGivesNewestFirstAndSkipsOtherValues) {
    EXPECT_TRUE(ExpensesRepo::list(shop()).empty());
    now = QDateTime(QDate(2025, 7, 4), QTime(9, 0));
    ExpensesRepo::create(shop(), "Renda", "u1", 40);
    now = QDateTime(QDate(2025, 7, 4), QTime(10, 0));
    ExpensesRepo::create(shop(), "Transporte", "u1", 2.5);
    now = QDateTime(QDate(2024, 1, 2), QTime(23, 0));
    ExpensesRepo::create(shop(), "Limpeza", "u1", 7);
    // Written past the repository to get a record without a date, which sorts last. The plain text
    // under key 7 is no record and must be left out of the list.
    box()->write("exp_undated", Record{{"description", "Sem data"}, {"amount", 1.0}});
    box()->write(7U, "not a record");

    std::vector<QString> descriptions;
    for (const Record& expense : ExpensesRepo::list(shop())) {
        descriptions.push_back(fieldText(expense, "description"));
    }
    EXPECT_EQ(descriptions, (std::vector<QString>{"Transporte", "Renda", "Limpeza", "Sem data"}));
}

TEST_F(ExpensesRepoTest, StoreFailuresReachTheCaller) {
    box()->close();
    EXPECT_THROW(ExpensesRepo::create(shop(), "Renda", "u1", 40), store::StoreError);
    EXPECT_THROW(ExpensesRepo::list(shop()), store::StoreError);
}

}  // namespace
}  // namespace velastra::test
