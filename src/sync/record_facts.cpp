#include "record_facts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/box_names.h"
#include "common/money.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "reports/period_figures.h"
#include "reports/sale_moment.h"
#include "till/sale_lines.h"

namespace velastra::sync {

namespace {

std::string dayText(qint64 day) {
    return dateOfDay(day).toString(Qt::ISODate).toStdString();
}

std::string compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A sale's facts, without its day.
QJsonObject saleFactsObject(Shop& shop, const Record& sale) {
    QJsonArray items;
    if (const Value* list = sale.get("items"); list != nullptr && list->isList()) {
        const auto products = shop.box(boxes::kProducts);
        for (const Value& element : list->list()) {
            if (!element.isMap()) {
                continue;
            }
            const Record& item = element.map();
            const QString id = fieldText(item, "productId");
            const std::optional<Record> product = asRecord(products->read(ss(id)));
            const QString productName = product ? fieldText(*product, "name") : QString();
            const qint64 perBox =
                product ? std::max<qint64>(fieldWhole(*product, "unitsPerBox", 0), 1) : 1;
            QString name = fieldText(item, "name");
            if (isBoxItem(item, productName)) {
                name.chop(QLatin1String(kBoxLineSuffix).size());
            }
            items.append(QJsonObject{
                {"id", id},
                {"name", name},
                {"units", itemUnits(item, productName, perBox)},
                {"cents", money::toCents(fieldReal(item, "lineTotal"))},
            });
        }
    }
    // What the server checks the sale by: items adding up to the total, the payment to the
    // total, the day to the moment, the till to the one pushing it.
    QJsonObject facts{{"cents", money::toCents(fieldReal(sale, "total"))},
                      {"pay", fieldText(sale, "paymentMethod")},
                      {"items", items},
                      {"received", money::toCents(fieldReal(sale, "received"))},
                      {"change", money::toCents(fieldReal(sale, "change"))}};
    if (const QString till = fieldText(sale, kTillField); !till.isEmpty()) {
        facts.insert("till", till);
        facts.insert("receiptNo", fieldWhole(sale, "receiptNo", 0));
    }
    if (saleWallMoment(sale)) {
        if (const std::optional<QDateTime> at = saleMoment(sale)) {
            facts.insert("at", at->toSecsSinceEpoch());
        }
    }
    return facts;
}

RecordFacts saleFacts(Shop& shop, const Record& sale) {
    const std::optional<WallMicros> moment = saleWallMoment(sale);
    const QJsonObject facts = saleFactsObject(shop, sale);
    return {moment ? dayText(wallDay(*moment)) : std::string(), compact(facts)};
}

RecordFacts expenseFacts(const Record& expense) {
    const std::optional<qint64> day = expenseDay(expense);
    if (!day) {
        return {};
    }
    return {dayText(*day),
            compact(QJsonObject{{"cents", money::toCents(fieldReal(expense, "amount"))}})};
}

}  // namespace

RecordFacts recordFacts(Shop& shop, std::string_view box, store::ByteView value) {
    if (box != boxes::kSales && box != boxes::kExpenses) {
        return {};
    }
    const Value decoded = store::decodeValue(value);
    if (!decoded.isMap()) {
        return {};
    }
    return box == boxes::kSales ? saleFacts(shop, decoded.map()) : expenseFacts(decoded.map());
}

QJsonObject recordFactsObject(Shop& shop, std::string_view box, const Record& record) {
    if (box == boxes::kSales) {
        return saleFactsObject(shop, record);
    }
    if (box == boxes::kExpenses && expenseDay(record)) {
        return QJsonObject{{"cents", money::toCents(fieldReal(record, "amount"))}};
    }
    return {};
}

std::string userFacts(Shop& shop, const Value& user) {
    if (!user.isMap()) {
        return {};
    }
    if (const QString branch = fieldText(user.map(), kBranchField); !branch.isEmpty()) {
        return compact(QJsonObject{{"branch", branch}});
    }
    if (chainEditRefusal(shop)) {
        return compact(QJsonObject{{"digest", fieldText(user.map(), "passwordHash")}});
    }
    return {};
}

}  // namespace velastra::sync
