#include "report_settings.h"

#include <stdexcept>

#include "accounts/auth.h"
#include "common/record_access.h"
#include "documents/shop_settings.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

// The report's own default: written without a space after the comma, unlike the receipt's.
const QString kReportShopName = QStringLiteral("Farmácia Tovane,E.I");

qint64 wholeSetting(const char* key, qint64 whenAbsent) {
    const std::optional<Value> value = store::BoxStore::find(settings::kBox)->read(key);
    if (!value || value->isNull()) {
        return whenAbsent;
    }
    if (!value->isNumber()) {
        throw std::runtime_error(std::string("The setting ") + key + " holds a " +
                                 value->typeName() + ", not a whole number.");
    }
    return value->toWhole();
}

}  // namespace

ReportThresholds readReportThresholds() {
    return ReportThresholds{
        wholeSetting(settings::kLowStockThreshold, kDefaultLowStockThreshold),
        wholeSetting(settings::kExpiryWarnDays, kDefaultExpiryWarnDays),
    };
}

ReportShop readReportShop() {
    return ReportShop{
        settingText(settings::kShopName, kReportShopName),
        settingText(settings::kShopAddress, QString()),
        settingText(settings::kShopPhone, QString()),
    };
}

UserNames readUserNames() {
    UserNames names;
    for (const Record& user : Auth::listUsers()) {
        names.insert(fieldText(user, "id"), fieldText(user, "name"));
    }
    return names;
}

QString saleUserName(const UserNames& names, const QString& userId) {
    const auto found = names.constFind(userId);
    return found == names.constEnd() ? QStringLiteral("N/A") : *found;
}

}  // namespace velastra
