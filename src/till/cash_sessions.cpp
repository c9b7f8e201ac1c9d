/*
 * Keeps each cashier's drawer as separate opening and closing records, and works out from the
 * stored sales what the drawer should hold. No record carries an "open" flag: a drawer is open
 * when the user's latest opening at this till has no closing that names its id. Opening reads the
 * typed float, checks that nothing is open and writes; closing checks that the opening has not
 * been closed, computes the figures and stores them beside the cash counted. Sums are made in
 * whole cents and turned into amounts only when stored.
 */
#include "cash_sessions.h"

#include <algorithm>
#include <set>
#include <string>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/dated_records.h"
#include "common/labels.h"
#include "common/money.h"
#include "common/record_ids.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "common/utils.h"
#include "common/voided_sale.h"
#include "store/entry_codec.h"
#include "till/sales_repo.h"

namespace velastra {
namespace {

constexpr const char* kIdPrefix = "cx_";

// Returns only for a valid amount, so "500,50" gives 50050; the other statuses throw, which stops
// the caller before it writes anything. The sentence for an empty field comes from the caller,
// since it differs between the float and the count.
qint64 typedCents(const QString& text, const QString& whenEmpty) {
    const money::TypedAmount typed = money::readTypedAmount(text);
    switch (typed.status) {
        case money::TypedAmount::Status::Empty:
            throw RepoError(whenEmpty);
        case money::TypedAmount::Status::TwoSeparators:
            throw RepoError(money::twoSeparatorsMessage(text));
        case money::TypedAmount::Status::Invalid:
            throw RepoError(QStringLiteral("Valor inválido: %1").arg(text.trimmed()));
        case money::TypedAmount::Status::Valid:
            break;
    }
    return money::toCents(typed.value);
}

qint64 storedCents(const store::StoredRecord& record, const char* field) {
    const std::optional<Value> value = record.value(field);
    // A field that is absent or not a number counts as 0, so one incomplete sale does not stop the
    // whole count.
    return value && value->isNumber() ? money::toCents(value->toDouble()) : 0;
}

Value moneyValue(qint64 cents) {
    return Value(money::fromCents(cents));
}

bool isOfKind(const store::StoredRecord& record, const char* kind) {
    return record.text(cashfield::kKind) == std::string_view(kind);
}

// Writes a record of the drawer under a new id, with this till's code when linked.
Record writeDrawerRecord(Shop& shop, Record record) {
    const auto box = shop.box(boxes::kCashSessions);
    const QString id = ids::withPlainSuffix(kIdPrefix, *box);
    Record stored;
    stored.set(cashfield::kId, textValue(id));
    for (const auto& [field, value] : record) {
        stored.set(field, value);
    }
    // An unlinked till writes no till field at all. The readers here take a missing field as empty
    // text, which matches the empty code of an unlinked till.
    if (const QString till = linkedTillCode(shop); !till.isEmpty()) {
        stored.set(kTillField, textValue(till));
    }
    box->write(ss(id), stored);
    return stored;
}

bool isClosed(Shop& shop, const QString& openingId) {
    bool closed = false;
    const std::string id = ss(openingId);
    shop.box(boxes::kCashSessions)
        ->forEachStoredRecord([&](const store::KeyView&, const store::StoredRecord& record) {
            // Each record overwrites the flag, so the walk has to stop at the first match, or the
            // next record would reset it to false.
            closed = isOfKind(record, cashfield::kClosing) &&
                     record.text(cashfield::kOpeningId) == std::string_view(id);
            return !closed;
        });
    return closed;
}

}  // namespace

// One walk gathers both the ids that closings name and the user's latest opening. They are
// compared only after the walk, because the result must not depend on whether a closing is met
// before or after its opening.
std::optional<Record> CashSessions::openSession(Shop& shop, const QString& userId) {
    const std::string user = ss(userId);
    const std::string till = ss(linkedTillCode(shop));
    std::set<std::string> closed;
    std::optional<std::string> latestId;
    std::string latestDate;
    shop.box(boxes::kCashSessions)
        ->forEachStoredRecord([&](const store::KeyView&, const store::StoredRecord& record) {
            if (record.text(cashfield::kUserId) != std::string_view(user) ||
                record.text(kTillField).value_or(std::string_view()) != till) {
                return true;
            }
            if (isOfKind(record, cashfield::kClosing)) {
                closed.emplace(record.text(cashfield::kOpeningId).value_or(std::string_view()));
            } else if (isOfKind(record, cashfield::kOpening)) {
                const std::string_view date = record.text(cashfield::kDate).value_or("");
                // Dates are compared as text, which relies on timestamps sorting in time order. On
                // equal dates the record met later wins.
                if (!latestId || date >= latestDate) {
                    latestId = std::string(record.text(cashfield::kId).value_or(""));
                    latestDate = std::string(date);
                }
            }
            return true;
        });
    if (!latestId || closed.contains(*latestId)) {
        return std::nullopt;
    }
    return asRecord(shop.box(boxes::kCashSessions)->read(*latestId));
}

bool CashSessions::anyOpen(Shop& shop) {
    const std::string till = ss(linkedTillCode(shop));
    std::set<std::string> users;
    shop.box(boxes::kCashSessions)
        ->forEachStoredRecord([&](const store::KeyView&, const store::StoredRecord& record) {
            if (isOfKind(record, cashfield::kOpening) &&
                record.text(kTillField).value_or(std::string_view()) == till) {
                users.emplace(record.text(cashfield::kUserId).value_or(std::string_view()));
            }
            return true;
        });
    // Each user with an opening costs another walk of the box through openSession, until the first
    // open drawer is found. Collecting the users in a set asks about each of them once.
    return std::any_of(users.begin(), users.end(), [&](const std::string& user) {
        return openSession(shop, QString::fromStdString(user)).has_value();
    });
}

Record CashSessions::open(Shop& shop, const QString& userId, const QString& floatText) {
    if (userId.isEmpty()) {
        throw RepoError(QStringLiteral("Erro: não foi possível identificar o utilizador."));
    }
    // The amount is read before the drawer is checked, so a mistyped float is reported first, even
    // when the drawer is already open.
    const qint64 floatCents = typedCents(floatText, QStringLiteral("Indique o fundo de caixa."));
    if (openSession(shop, userId)) {
        throw RepoError(QStringLiteral("A caixa já está aberta."));
    }
    return writeDrawerRecord(shop,
                             Record{
                                 {cashfield::kKind, cashfield::kOpening},
                                 {cashfield::kUserId, textValue(userId)},
                                 {cashfield::kDate, textValue(Utils::timestamp(clock::now()))},
                                 {cashfield::kFloat, moneyValue(floatCents)},
                             });
}

DrawerFigures CashSessions::figures(Shop& shop, const Record& opening) {
    DrawerFigures figures;
    figures.floatCents = money::toCents(fieldReal(opening, cashfield::kFloat));
    const QString openedAt = fieldText(opening, cashfield::kDate);
    const std::string openedText = ss(openedAt);
    const std::string user = ss(fieldText(opening, cashfield::kUserId));
    // The till comes from the opening, not from the current link, so the sales counted are those
    // carrying the same code as the opening.
    const std::string till = ss(fieldText(opening, kTillField));
    // Sale ids begin with the time they were made: the walk starts at the opening's.
    const std::string firstKey =
        std::string(SalesRepo::kIdPrefix) +
        std::to_string(Utils::parseTimestamp(openedAt).toMSecsSinceEpoch());
    shop.box(boxes::kSales)
        ->forEachStoredRecordFrom(
            store::Key(firstKey), [&](const store::KeyView&, const store::StoredRecord& sale) {
                // The starting key only shortens the walk; these tests decide which sales count.
                // Returning true passes over a sale and goes on to the next.
                if (sale.text("userId") != std::string_view(user) ||
                    sale.text(kTillField).value_or(std::string_view()) != till ||
                    sale.text("date").value_or(std::string_view()) < openedText) {
                    return true;
                }
                const std::optional<Value> voidedAt = sale.value(voidfield::kVoidedAt);
                // A field that is present but null still means the sale stands.
                const bool voided = voidedAt && !voidedAt->isNull();
                const qint64 total = storedCents(sale, "total");
                const std::string_view payment = sale.text("paymentMethod").value_or("");
                // A voided cash sale keeps its cash received and change in the sums, and its total
                // is taken off separately. With a float of 500.00, a sale of 180.00 paid with
                // 200.00, and a voided sale of 50.00 paid with 100.00, the drawer should hold 500
                // + 300 - 70 - 50 = 680.00, the float plus the sale that stands.
                if (payment == kPaymentCash) {
                    figures.cashReceived += storedCents(sale, "received");
                    figures.changeGiven += storedCents(sale, "change");
                    if (voided) {
                        figures.voidedCash += total;
                    }
                }
                // Voided sales leave both the count and the totals by method, whatever the method.
                // A sale without a payment method is added under an empty code.
                if (!voided) {
                    ++figures.salesCount;
                    figures.byPayment[QString::fromUtf8(
                        payment.data(), static_cast<qsizetype>(payment.size()))] += total;
                }
                return true;
            });
    return figures;
}

Record CashSessions::close(Shop& shop, const Record& opening, const QString& countedText) {
    const qint64 counted = typedCents(countedText, QStringLiteral("Indique o dinheiro contado."));
    const QString openingId = fieldText(opening, cashfield::kId);
    // The caller passes its own copy of the opening, which may have been closed since it was read,
    // so the box is asked again. The search goes by the opening's id alone.
    if (isClosed(shop, openingId)) {
        throw RepoError(QStringLiteral("Esta caixa já foi fechada."));
    }
    // Computed anew at this moment, so sales made or voided since any earlier look at the figures
    // are included.
    const DrawerFigures figures = CashSessions::figures(shop, opening);
    Record byPayment;
    for (const auto& [code, cents] : figures.byPayment) {
        byPayment.set(ss(code), moneyValue(cents));
    }
    const qint64 expected = figures.expectedCents();
    // The closing repeats the opening's user because openSession passes over closings of other
    // users; under another user the drawer would still look open. A negative difference means cash
    // is missing: 675.00 counted against 680.00 expected stores -5.00.
    return writeDrawerRecord(
        shop, Record{
                  {cashfield::kKind, cashfield::kClosing},
                  {cashfield::kUserId, textValue(fieldText(opening, cashfield::kUserId))},
                  {cashfield::kDate, textValue(Utils::timestamp(clock::now()))},
                  {cashfield::kOpeningId, textValue(openingId)},
                  {cashfield::kOpenedAt, textValue(fieldText(opening, cashfield::kDate))},
                  {cashfield::kFloat, moneyValue(figures.floatCents)},
                  {cashfield::kSalesCount, figures.salesCount},
                  {cashfield::kByPayment, std::move(byPayment)},
                  {cashfield::kCashReceived, moneyValue(figures.cashReceived)},
                  {cashfield::kChangeGiven, moneyValue(figures.changeGiven)},
                  {cashfield::kVoidedCash, moneyValue(figures.voidedCash)},
                  {cashfield::kExpected, moneyValue(expected)},
                  {cashfield::kCounted, moneyValue(counted)},
                  {cashfield::kDifference, moneyValue(counted - expected)},
              });
}

std::vector<Record> CashSessions::closings(Shop& shop, const QString& userId, bool everybody) {
    std::vector<Record> shown;
    // The till is not compared, so closings of any till held in the box are listed. The order
    // comes from recordsByDate, and filtering keeps it.
    for (Record& record : recordsByDate(*shop.box(boxes::kCashSessions), DateOrder::NewestFirst)) {
        if (fieldText(record, cashfield::kKind) == QLatin1String(cashfield::kClosing) &&
            (everybody || fieldText(record, cashfield::kUserId) == userId)) {
            shown.push_back(std::move(record));
        }
    }
    return shown;
}

}  // namespace velastra
