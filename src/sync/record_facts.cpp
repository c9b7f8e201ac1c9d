/*
 * Reduces a sale or an expense to a day and a short JSON text that travel beside the entry, and
 * tests such a JSON against a record. Writing and testing both go through saleLines and the same
 * conversion to cents, so a change in how a line is read must hold for both. A FactsReader
 * remembers product traits and clock offsets for as long as it lives, which spares repeated reads
 * over many sales. userFacts stands apart: it describes a user by branch, or by password material
 * when no branch is named.
 */
#include "record_facts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "accounts/password_proof.h"
#include "common/box_names.h"
#include "common/money.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "reports/period_figures.h"
#include "reports/sale_moment.h"
#include "till/sale_lines.h"

namespace velastra::sync {

namespace {

// ISODate gives year, month and day in that order with leading zeros, so the texts sort in the
// order of the days.
std::string dayText(qint64 day) {
    return dateOfDay(day).toString(Qt::ISODate).toStdString();
}

std::string compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

RecordFacts expenseFacts(const Record& expense) {
    const std::optional<qint64> day = expenseDay(expense);
    // Without a readable day both parts stay empty, the JSON too, so no expense facts go out with
    // an amount but no day.
    if (!day) {
        return {};
    }
    return {dayText(*day),
            compact(QJsonObject{{"cents", money::toCents(fieldReal(expense, "amount"))}})};
}

}  // namespace

// A product is looked up once for each id, and one that is not found is remembered as well, with
// its default traits. A change to a product during the reader's life is therefore not seen.
const FactsReader::ProductTraits& FactsReader::product(const QString& id) {
    const auto known = _products.find(id);
    if (known != _products.end()) {
        return known->second;
    }
    ProductTraits traits;
    if (const std::optional<Record> product = asRecord(_shop.box(boxes::kProducts)->read(ss(id)))) {
        traits.name = fieldText(*product, "name");
        // A missing, zero or negative box size becomes 1, so a box counts as at least one unit; 12
        // stays 12.
        traits.perBox = std::max<qint64>(fieldWhole(*product, "unitsPerBox", 0), 1);
    }
    return _products.emplace(id, std::move(traits)).first->second;
}

std::vector<FactsReader::SaleLine> FactsReader::saleLines(const Record& sale) {
    std::vector<SaleLine> lines;
    if (const Value* list = sale.get("items"); list != nullptr && list->isList()) {
        for (const Value& element : list->list()) {
            // Elements that are not records are passed over, so the result can be shorter than the
            // stored list. The count compared in agrees is that of these lines.
            if (!element.isMap()) {
                continue;
            }
            const Record& item = element.map();
            SaleLine line;
            line.id = fieldText(item, "productId");
            const ProductTraits& product = this->product(line.id);
            line.name = fieldText(item, "name");
            // The item is compared with the product's present name to tell a box line, which is
            // why the product is fetched first. The mark is then cut off, so box and unit lines of
            // one product carry the same name in the facts.
            if (isBoxItem(item, product.name)) {
                line.name.chop(QLatin1String(kBoxLineSuffix).size());
            }
            line.units = itemUnits(item, product.name, product.perBox);
            line.cents = money::toCents(fieldReal(item, "lineTotal"));
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// A sale's facts, without its day.
QJsonObject FactsReader::saleFactsObject(const Record& sale,
                                         const std::optional<WallMicros>& moment) {
    QJsonArray items;
    for (const SaleLine& line : saleLines(sale)) {
        items.append(QJsonObject{
            {"id", line.id},
            {"name", line.name},
            {"units", line.units},
            {"cents", line.cents},
        });
    }
    // What the server checks the sale by: items adding up to the total, the payment to the
    // total, the day to the moment, the till to the one pushing it.
    QJsonObject facts{{"cents", money::toCents(fieldReal(sale, "total"))},
                      {"pay", fieldText(sale, "paymentMethod")},
                      {"items", items},
                      {"received", money::toCents(fieldReal(sale, "received"))},
                      {"change", money::toCents(fieldReal(sale, "change"))}};
    // The receipt number is sent only together with a till code, since it counts within one till's
    // sales and says little without it.
    if (const QString till = fieldText(sale, kTillField); !till.isEmpty()) {
        facts.insert("till", till);
        facts.insert("receiptNo", fieldWhole(sale, "receiptNo", 0));
    }
    if (moment) {
        facts.insert("at", epochSeconds(*moment));
    }
    return facts;
}

// Turns wall time into seconds since the epoch, asking the time zone only once per hour of the
// clock. With an offset of 7200, wall hour 10 is 36000000000 micros, and 36000 - 7200 gives 28800.
qint64 FactsReader::epochSeconds(WallMicros moment) {
    constexpr qint64 kMicrosPerHour = 3'600'000'000;
    const qint64 hour = moment / kMicrosPerHour;
    auto known = _hourOffsets.find(hour);
    if (known == _hourOffsets.end()) {
        const int here = wallToDateTime(hour * kMicrosPerHour).offsetFromUtc();
        const int next = wallToDateTime((hour + 1) * kMicrosPerHour).offsetFromUtc();
        // An hour whose start and end have different offsets holds a clock change, so no single
        // offset fits it. It is remembered as nothing, and each moment in it takes the full
        // conversion below.
        known = _hourOffsets.emplace(hour, here == next ? std::optional<int>(here) : std::nullopt)
                    .first;
    }
    // Negative moments take the slow way too, because division rounds toward zero: -1 would fall
    // in hour 0 instead of the hour before it.
    if (!known->second || moment < 0) {
        return wallToDateTime(moment).toSecsSinceEpoch();
    }
    return moment / 1'000'000 - *known->second;
}

RecordFacts FactsReader::facts(std::string_view box, store::ByteView value) {
    if (box != boxes::kSales && box != boxes::kExpenses) {
        return {};
    }
    const Value decoded = store::decodeValue(value);
    if (!decoded.isMap()) {
        return {};
    }
    if (box == boxes::kExpenses) {
        return expenseFacts(decoded.map());
    }
    const Record& sale = decoded.map();
    const std::optional<WallMicros> moment = saleWallMoment(sale);
    // A sale whose moment cannot be read still gets its JSON, with an empty day and no "at",
    // whereas an expense without a day gets nothing.
    return {moment ? dayText(wallDay(*moment)) : std::string(),
            compact(saleFactsObject(sale, moment))};
}

RecordFacts recordFacts(Shop& shop, std::string_view box, store::ByteView value) {
    // The reader lives for this one call, so its caches save nothing between entries. For many
    // entries, keep one FactsReader and call facts on it.
    return FactsReader(shop).facts(box, value);
}

namespace {

bool sameWhole(const QJsonValue& sent, qint64 own) {
    // JSON numbers are read as doubles, so both sides are compared as such, exactly for values
    // within 2^53. A missing field or a number sent as text is no match.
    return sent.isDouble() && sent.toDouble() == static_cast<double>(own);
}

bool sameText(const QJsonValue& sent, const QString& own) {
    return sent.isString() && sent.toString() == own;
}

}  // namespace

bool FactsReader::agrees(std::string_view box, const Record& record, const QJsonObject& sent) {
    if (box == boxes::kExpenses) {
        // The entry must have a readable day, as expenseFacts writes nothing without one. Facts
        // with a payment or items describe a sale and are refused even if the cents agree.
        return expenseDay(record) &&
               sameWhole(sent.value("cents"), money::toCents(fieldReal(record, "amount"))) &&
               !sent.contains("pay") && !sent.contains("items");
    }
    if (box != boxes::kSales ||
        !sameWhole(sent.value("cents"), money::toCents(fieldReal(record, "total"))) ||
        !sameText(sent.value("pay"), fieldText(record, "paymentMethod"))) {
        return false;
    }
    const std::vector<SaleLine> lines = saleLines(record);
    const QJsonArray items = sent.value("items").toArray();
    // toArray gives an empty array for a missing or wrongly typed field, so the type is asked
    // separately; otherwise a sale without lines would match facts that have no items.
    if (!sent.value("items").isArray() || items.size() != static_cast<qsizetype>(lines.size())) {
        return false;
    }
    // Lines are matched by position, so the same lines in another order disagree. An element that
    // is not an object turns into an empty one and fails at its id.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const SaleLine& line = lines[static_cast<std::size_t>(i)];
        if (!sameText(item.value("id"), line.id) || !sameWhole(item.value("units"), line.units) ||
            !sameWhole(item.value("cents"), line.cents)) {
            return false;
        }
    }
    return true;
}

std::string userFacts(Shop& shop, const Value& user) {
    if (!user.isMap()) {
        return {};
    }
    // A user who names a branch is described by that alone, and the digest and proof below are
    // left out. userBranchProblem reads this same field back on the pulling side.
    if (const QString branch = fieldText(user.map(), kBranchField); !branch.isEmpty()) {
        return compact(QJsonObject{{"branch", branch}});
    }
    QJsonObject facts;
    if (chainEditRefusal(shop)) {
        facts.insert("digest", fieldText(user.map(), "passwordHash"));
    }
    if (const std::optional<PasswordProofNote> proof =
            notedPasswordProof(shop, ss(fieldText(user.map(), "id")))) {
        // The verifier is sent whenever a proof is noted, the proof itself only when it is not
        // empty.
        if (!proof->proof.isEmpty()) {
            facts.insert("proof", proof->proof);
        }
        facts.insert("verifier", proof->verifier);
    }
    // No facts become an empty text and not "{}", which keeps "nothing sent" distinct for whoever
    // tests for emptiness.
    return facts.isEmpty() ? std::string() : compact(facts);
}

}  // namespace velastra::sync
