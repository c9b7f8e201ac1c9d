/*
 * Reads the report's settings and the users' names from the shop, and stores the two alert
 * thresholds. Nothing is kept between calls, so each read gives what is stored at that moment.
 */
#include "report_settings.h"

#include <stdexcept>

#include "accounts/auth.h"
#include "common/record_access.h"
#include "common/settings_values.h"
#include "common/shared_edits.h"
#include "documents/shop_settings.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

// The report's own default: written without a space after the comma, unlike the receipt's.
const QString kReportShopName = QStringLiteral("Farmácia Tovane,E.I");

}  // namespace

ReportThresholds readReportThresholds(Shop& shop) {
    // Filled by position: both fields are whole numbers, so a changed order here or in the struct
    // would swap them without a compile error.
    return ReportThresholds{
        settingWhole(shop, settings::kLowStockThreshold, kDefaultLowStockThreshold),
        settingWhole(shop, settings::kExpiryWarnDays, kDefaultExpiryWarnDays),
    };
}

void writeReportThresholds(Shop& shop, const ReportThresholds& thresholds) {
    const auto kv = shop.box(settings::kBox);
    noteSharedEdit(shop, settings::kBox, {settings::kLowStockThreshold, settings::kExpiryWarnDays});
    // When this write throws, the second threshold is not written.
    kv->write(settings::kLowStockThreshold, store::Value(thresholds.lowStock));
    kv->write(settings::kExpiryWarnDays, store::Value(thresholds.expiryWarnDays));
}

ReportShop readReportShop(Shop& shop) {
    // Also filled by position, with four texts that the compiler cannot tell apart.
    return ReportShop{
        settingText(shop, settings::kShopName, kReportShopName),
        settingText(shop, settings::kShopAddress, QString()),
        settingText(shop, settings::kShopPhone, QString()),
        settingText(shop, settings::kShopNuit, QString()),
    };
}

UserNames readUserNames(Shop& shop) {
    UserNames names;
    for (const Record& user : Auth::listUsers(shop)) {
        names.insert(fieldText(user, "id"), fieldText(user, "name"));
    }
    return names;
}

QString saleUserName(const UserNames& names, const QString& userId) {
    const auto found = names.constFind(userId);
    // Only an unknown id gives "N/A"; a known user with an empty name gives the empty text.
    return found == names.constEnd() ? QStringLiteral("N/A") : *found;
}

}  // namespace velastra
