/*
 * Checks that amounts held as doubles, their whole cents and their displayed text agree, and that
 * typed amounts are read strictly. The first two tests set toCents() against the two-decimal
 * display, including values that binary cannot hold exactly. The last runs a table of typed texts
 * through readTypedAmount(), where anything not valid must come with a value of 0.
 */
#include "common/money.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/utils.h"

namespace velastra {
namespace {

using Status = money::TypedAmount::Status;

TEST(Money, CentsAreTheCentsTheScreensShow) {
    // Sums of prices with cents are not exact in binary; their cents are.
    EXPECT_EQ(money::toCents(17.85 + 17.85 + 17.85), 5355);
    EXPECT_EQ(money::toCents(0.1 + 0.2), 30);
    // Stored just below the half cent, shown rounded down: the cents follow the display.
    EXPECT_EQ(Utils::money(1.115), "MZN 1.11");
    // Multiplying by 100 first would give exactly 111.5 as a double, which rounds up to 112, a
    // cent more than the display.
    EXPECT_EQ(money::toCents(1.115), 111);
    EXPECT_EQ(money::toCents(-2.5), -250);
    EXPECT_EQ(money::toCents(std::numeric_limits<double>::quiet_NaN()), 0);
    // Too large for a qint64, so the result must stop at the maximum; a plain cast would be
    // undefined behaviour.
    EXPECT_EQ(money::toCents(1e300), std::numeric_limits<qint64>::max());
    // Every amount of whole cents up to 1000.00 and its display agree.
    for (qint64 cents = 0; cents <= 100000; ++cents) {
        const double amount = static_cast<double>(cents) / 100.0;
        ASSERT_EQ(money::toCents(amount), cents);
        // The same amount by way of its two-decimal text must give the same cents.
        ASSERT_EQ(money::toCents(QString::number(amount, 'f', 2).toDouble()), cents);
    }
}

TEST(Money, ZeroNeverShowsASign) {
    EXPECT_EQ(Utils::money(-0.0), "MZN 0.00");
    EXPECT_EQ(Utils::money(-0.004), "MZN 0.00");
    EXPECT_EQ(Utils::money(53.55 - (17.85 + 17.85 + 17.85)), "MZN 0.00");
    // The sign follows the rounded amount: -0.004 rounds to zero and loses it, -0.006 rounds to
    // -0.01 and keeps it.
    EXPECT_EQ(Utils::money(-0.006), "MZN -0.01");
    EXPECT_EQ(Utils::money(2.5), "MZN 2.50");
}

TEST(Money, ReadsATypedAmountWithACommaOrAPoint) {
    const struct {
        const char* text;
        Status status;
        double value;
    } cases[] = {
        {"30,50", Status::Valid, 30.5},
        {" 17,85 ", Status::Valid, 17.85},
        {"53.55", Status::Valid, 53.55},
        {"12.", Status::Valid, 12.0},
        {",5", Status::Valid, 0.5},
        {"0", Status::Valid, 0.0},
        {"", Status::Empty, 0.0},
        {"   ", Status::Empty, 0.0},
        {"1.250,00", Status::TwoSeparators, 0.0},
        {"1,250.00", Status::TwoSeparators, 0.0},
        {"1.2.3", Status::TwoSeparators, 0.0},
        {"1,,5", Status::TwoSeparators, 0.0},
        {".", Status::Invalid, 0.0},
        {",", Status::Invalid, 0.0},
        {"-5", Status::Invalid, 0.0},
        {"12a", Status::Invalid, 0.0},
        {"1e3", Status::Invalid, 0.0},
        {"1 000", Status::Invalid, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const money::TypedAmount read = money::readTypedAmount(QString::fromUtf8(c.text));
        EXPECT_EQ(read.status, c.status);
        // Compared without tolerance: "17,85" must give the very double that the literal 17.85
        // gives.
        EXPECT_EQ(read.value, c.value);
    }
    // 400 nines are all digits, but exceed the largest double, about 1.8e308.
    EXPECT_EQ(money::readTypedAmount(QString(400, QLatin1Char('9'))).status, Status::Invalid);
    EXPECT_EQ(money::twoSeparatorsMessage(" 1.250,00 "),
              "Valor inválido: \"1.250,00\". Use uma só vírgula (ou ponto) antes dos cêntimos.");
}

}  // namespace
}  // namespace velastra
