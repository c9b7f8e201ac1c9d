/*
 * Checks in one table how a typed NUIT is cleaned and when it is refused. Each case runs both
 * functions on the same text, so the cleaned digits and the refusal are tested together.
 */
#include "documents/nuit.h"

#include <gtest/gtest.h>

#include "case_label.h"

namespace velastra::test {
namespace {

struct NuitCase {
    const char* label;
    const char* typed;
    const char* digits;
    bool refused;
};

class NuitTest : public ::testing::TestWithParam<NuitCase> {};

TEST_P(NuitTest, NineDigitsOrNone) {
    const NuitCase& c = GetParam();
    // Refused text is still returned: "40012345X" comes back whole, letter included.
    EXPECT_EQ(nuitDigits(QString::fromUtf8(c.typed)), QString::fromUtf8(c.digits));
    const std::optional<QString> refusal = nuitRefusal(QString::fromUtf8(c.typed));
    EXPECT_EQ(refusal.has_value(), c.refused);
    if (refusal) {
        // The message quotes the text as typed, without outer blanks, rather than the cleaned
        // digits.
        EXPECT_EQ(*refusal, QStringLiteral("NUIT inválido: \"") +
                                QString::fromUtf8(c.typed).trimmed() +
                                QStringLiteral("\". O NUIT tem 9 algarismos."));
    }
}

// Blanks are dropped but dashes are not, so "400-123-456" is refused. Empty input passes, as the
// number is optional.
INSTANTIATE_TEST_SUITE_P(
    Shop, NuitTest,
    ::testing::Values(NuitCase{"None", "", "", false}, NuitCase{"Blanks", "   ", "", false},
                      NuitCase{"Nine", "400123456", "400123456", false},
                      NuitCase{"InGroups", " 400 123 456 ", "400123456", false},
                      NuitCase{"Eight", "40012345", "40012345", true},
                      NuitCase{"Ten", "4001234567", "4001234567", true},
                      NuitCase{"ALetter", "40012345X", "40012345X", true},
                      NuitCase{"Dashes", "400-123-456", "400-123-456", true}),
    CaseLabel());

}  // namespace
}  // namespace velastra::test
