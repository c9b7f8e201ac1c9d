// A receipt number as every screen, receipt and report shows it.
#include <gtest/gtest.h>

#include "common/labels.h"
#include "common/record_access.h"

namespace velastra {
namespace {

TEST(ReceiptLabel, ALinkedTillsReceiptCarriesItsCode) {
    struct Case {
        const char* name;
        Record sale;
        const char* shown;
    };
    const Case cases[] = {
        {"unlinked", Record{{"receiptNo", Value(123)}}, "123"},
        {"linked", Record{{"receiptNo", Value(12)}, {"till", Value("A")}}, "A-12"},
        // Shown as every screen shows a stored number, as before the till's code.
        {"number stored as a real", Record{{"receiptNo", Value(7.0)}, {"till", Value("CX2")}},
         "CX2-7.0"},
        {"empty code", Record{{"receiptNo", Value(5)}, {"till", Value("")}}, "5"},
        {"no number", Record{{"till", Value("B")}}, "B-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receiptLabel(c.sale), QString::fromUtf8(c.shown)) << c.name;
    }
}

}  // namespace
}  // namespace velastra
