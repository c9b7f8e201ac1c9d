/*
 * Checks that writing the report thresholds puts both in the kv box as whole numbers, leaves other
 * settings alone and can replace a stored value that does not read as a number. The tests write
 * through writeReportThresholds and then look at the raw box or at what readReportThresholds gives
 * back.
 */
#include <gtest/gtest.h>

#include "common/box_names.h"
#include "reports/report_settings.h"
#include "shop_fixture.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

using ReportThresholdsWrite = test::ShopFixture;

TEST_F(ReportThresholdsWrite, StoresBothAsWholeNumbersAndNothingElse) {
    writeReportThresholds(shop(), ReportThresholds{12, 45});

    const auto kv = box(boxes::kKv);
    const std::optional<Value> low = kv->read(settings::kLowStockThreshold);
    const std::optional<Value> days = kv->read(settings::kExpiryWarnDays);
    ASSERT_TRUE(low.has_value());
    ASSERT_TRUE(days.has_value());
    EXPECT_TRUE(low->isWhole());
    EXPECT_TRUE(days->isWhole());
    EXPECT_EQ(low->toWhole(), 12);
    EXPECT_EQ(days->toWhole(), 45);
    // Counting the keys catches a write that stores a further setting along with the two.
    EXPECT_EQ(kv->keys().size(), 2U);
}

TEST_F(ReportThresholdsWrite, ReadBackAfterTheStoreOpensAgain) {
    putSetting(settings::kShopName, Value("Farmácia Central"));
    writeReportThresholds(shop(), ReportThresholds{0, 7});
    // The boxes are closed and opened again so that the read is not answered by the box that took
    // the write.
    shop().store().closeAll();
    for (const char* name : boxes::kStartupOrder) {
        shop().store().open(name);
    }

    const ReportThresholds read = readReportThresholds(shop());
    EXPECT_EQ(read.lowStock, 0);
    EXPECT_EQ(read.expiryWarnDays, 7);
    // Other settings are left as they were.
    EXPECT_EQ(qs(box(boxes::kKv)->read(settings::kShopName)->text()),
              QStringLiteral("Farmácia Central"));
}

TEST_F(ReportThresholdsWrite, ReplacesAStoredValueThatWasNotANumber) {
    putSetting(settings::kLowStockThreshold, Value("muitos"));
    EXPECT_THROW(readReportThresholds(shop()), std::runtime_error);

    writeReportThresholds(shop(), ReportThresholds{3, kDefaultExpiryWarnDays});

    EXPECT_EQ(readReportThresholds(shop()).lowStock, 3);
}

}  // namespace
}  // namespace velastra
