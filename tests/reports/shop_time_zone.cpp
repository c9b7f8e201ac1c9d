#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <time.h>

namespace {

// Every test here runs in the shop's own zone, Africa/Maputo (UTC+2, no daylight saving),
// so that zoned dates and cloud timestamps are read two hours away from UTC whatever the
// machine's zone.
class ShopTimeZone final : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("TZ", QByteArrayLiteral("Africa/Maputo"));
        tzset();
    }
};

[[maybe_unused]] const ::testing::Environment* const kShopTimeZone =
    ::testing::AddGlobalTestEnvironment(new ShopTimeZone);

}  // namespace
