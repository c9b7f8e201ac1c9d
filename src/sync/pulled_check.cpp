/*
 * Tests pulled records field by field and stops at the first thing wrong, passing an optional text
 * along in which empty means "go on". recordProblem picks the check by box name, and the per-box
 * checks are built from checkField and the small helpers over it. The other public functions weigh
 * a record against something outside its own fields: its size in bytes, the branch the server
 * placed it in, the copy held here, this till's code, or the facts sent beside it. They do not
 * call one another, so a pass from one says nothing about the rest. Nothing is kept here between
 * calls, though the FactsReader handed to factsAgree has caches of its own.
 */
#include "pulled_check.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <initializer_list>

#include "accounts/auth.h"
#include "accounts/password_digest.h"
#include "common/box_names.h"
#include "common/labels.h"
#include "common/shared_edits.h"
#include "common/voided_sale.h"
#include "products/lots.h"
#include "products/products_repo.h"
#include "record_facts.h"
#include "reports/sale_moment.h"
#include "server_link.h"
#include "shared_boxes.h"
#include "store/settings_keys.h"
#include "till/cart.h"
#include "till/cash_sessions.h"
#include "till/sale_void.h"

namespace velastra::sync {

namespace {

using Problem = std::optional<std::string>;

// A trillion meticais: far above any shop's amount, and far below where cents stop fitting.
constexpr double kLargestAmount = 1e12;
// Whole numbers kept as reals by older versions are exact up to here.
constexpr double kLargestExactWhole = 9007199254740992.0;  // 2^53

// Number takes whole and real values alike, while Whole takes a real only when it has no fraction.
// The split matters for stock and quantities, where 2.5 must be refused, against prices, where it
// is normal.
enum class Kind { Text, Number, Whole, Bool, List, Map };
enum class Need { Required, Optional };  // an optional field may be absent or null

// The wording completes the sentence begun in checkField and settingProblem, "is not a text" for
// example, so each entry carries its own article.
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Text:
            return "a text";
        case Kind::Number:
            return "a number";
        case Kind::Whole:
            return "a whole number";
        case Kind::Bool:
            return "true or false";
        case Kind::List:
            return "a list";
        case Kind::Map:
            return "a record";
    }
    return "";
}

// A real passes when it is finite, within 2^53 either way and unchanged by trunc: 12.0 passes,
// 12.5 does not. Beyond 2^53 neighbouring whole numbers share one double, so the value read could
// differ from the one meant.
bool isWholeNumber(const Value& value) {
    if (value.isWhole()) {
        return true;
    }
    return value.isReal() && std::isfinite(value.real()) &&
           std::abs(value.real()) <= kLargestExactWhole && std::trunc(value.real()) == value.real();
}

bool isKind(const Value& value, Kind kind) {
    switch (kind) {
        case Kind::Text:
            return value.isText();
        case Kind::Number:
            // Infinities and NaN are refused at this point because NaN compares false with
            // everything, and the range test in checkAmounts would let it through.
            return value.isWhole() || (value.isReal() && std::isfinite(value.real()));
        case Kind::Whole:
            return isWholeNumber(value);
        case Kind::Bool:
            return value.isBool();
        case Kind::List:
            return value.isList();
        case Kind::Map:
            return value.isMap();
    }
    return false;
}

// Every text made here starts with "its ", four characters that checkLots cuts off again when it
// nests one problem inside another. Changing the prefix means changing that cut too.
std::string fieldProblem(const char* field, const std::string& what) {
    return std::string("its ") + field + " " + what;
}

// The field's value when it has the kind asked for; a problem when it has another, or is
// missing and required. `present` is null for an optional field absent or null.
Problem checkField(const Record& record, const char* field, Kind kind, Need need,
                   const Value** present = nullptr) {
    const Value* value = record.get(field);
    // Cleared before any test, so a caller that reads the pointer after a refusal or an absent
    // field finds null and not something left from earlier.
    if (present != nullptr) {
        *present = nullptr;
    }
    // A null counts as absent only for an optional field. A required field holding null goes on to
    // the kind test and is refused there as being of the wrong kind, not as missing.
    if (value == nullptr || (need == Need::Optional && value->isNull())) {
        if (need == Need::Required) {
            return fieldProblem(field, "is missing");
        }
        return std::nullopt;
    }
    if (!isKind(*value, kind)) {
        return fieldProblem(field, std::string("is not ") + kindName(kind));
    }
    // Set only once the kind is proved, so the caller may read the value as that kind without
    // asking again. It points into the record and is good only while the record lives unchanged.
    if (present != nullptr) {
        *present = value;
    }
    return std::nullopt;
}

// Several fields of one kind and need: the first problem.
Problem checkFields(const Record& record, std::initializer_list<const char*> fields, Kind kind,
                    Need need) {
    for (const char* field : fields) {
        if (Problem problem = checkField(record, field, kind, need)) {
            return problem;
        }
    }
    return std::nullopt;
}

// Expects a value already checked as Number or Whole, since anything that is not whole is read as
// a real.
double numberOf(const Value& value) {
    return value.isWhole() ? static_cast<double>(value.whole()) : value.real();
}

// Amounts of money: numbers within what a shop counts, not below 0 unless `signedAmount`.
Problem checkAmounts(const Record& record, std::initializer_list<const char*> fields, Need need,
                     bool signedAmount = false) {
    for (const char* field : fields) {
        const Value* value = nullptr;
        if (Problem problem = checkField(record, field, Kind::Number, need, &value)) {
            return problem;
        }
        if (value != nullptr) {
            const double amount = numberOf(*value);
            // Both ends are allowed: 0 and exactly 1e12 pass, while -0.01 is refused unless the
            // amount is signed. The size is tested on the absolute value, so a signed amount is
            // bounded below as well, at -1e12.
            if (std::abs(amount) > kLargestAmount || (!signedAmount && amount < 0)) {
                return fieldProblem(field, "is out of range");
            }
        }
    }
    return std::nullopt;
}

// The record's id, which is its key everywhere.
Problem checkId(const Record& record, std::string_view key) {
    const Value* id = nullptr;
    if (Problem problem = checkField(record, "id", Kind::Text, Need::Required, &id)) {
        return problem;
    }
    // The match is exact. Were the two allowed to differ, code that finds a record by its key and
    // code that follows its id would be speaking of different records.
    if (id->text() != key) {
        return std::string("its id is not its key");
    }
    return std::nullopt;
}

// Length is counted on the QString, in UTF-16 units and not in UTF-8 bytes, so an accented letter
// such as "ã" counts once although it takes two bytes in the stored text.
Problem checkTextBound(const Value& text, const char* field, qsizetype longest) {
    if (qs(text.text()).size() > longest) {
        return fieldProblem(field, "is longer than " + std::to_string(longest) + " characters");
    }
    return std::nullopt;
}

// A list of lots (lots.h): records whose units are whole numbers.
Problem checkLots(const Record& record) {
    const Value* lots = nullptr;
    if (Problem problem = checkField(record, kLotsField, Kind::List, Need::Optional, &lots)) {
        return problem;
    }
    // No lots at all is a valid state, and so is an empty list, which passes the loop untouched.
    if (lots == nullptr) {
        return std::nullopt;
    }
    for (const Value& lot : lots->list()) {
        if (!lot.isMap()) {
            return fieldProblem(kLotsField, "hold something that is not a lot");
        }
        if (Problem problem = checkField(lot.map(), "units", Kind::Whole, Need::Optional)) {
            // The inner text loses its leading "its " to read on inside the outer one: "its units
            // is not a whole number" becomes "hold a lot whose units is not a whole number".
            return fieldProblem(kLotsField, "hold a lot whose " + problem->substr(4));
        }
    }
    return std::nullopt;
}

// Shared by sales, expenses and drawer records. The till code is optional but must be well formed
// when given; the branch beside it is held only to being a text.
Problem checkTillCode(const Record& record) {
    const Value* till = nullptr;
    if (Problem problem = checkField(record, kTillField, Kind::Text, Need::Optional, &till)) {
        return problem;
    }
    if (till != nullptr && !isValidTillCode(qs(till->text()))) {
        return fieldProblem(kTillField, "is no till's code");
    }
    return checkField(record, kBranchField, Kind::Text, Need::Optional);
}

// Each step runs only while no problem is found. That gives the first refusal and also guards the
// pointers: name may be dereferenced below only because its required check has passed.
Problem productProblem(const Record& product, std::string_view key) {
    const Value* name = nullptr;
    const Value* expiry = nullptr;
    const Value* barcode = nullptr;
    Problem problem = checkId(product, key);
    if (!problem) {
        problem = checkField(product, "name", Kind::Text, Need::Required, &name);
    }
    if (!problem) {
        problem = checkTextBound(*name, "name", kMaxProductNameLength);
    }
    if (!problem) {
        problem = checkFields(product, {"stock"}, Kind::Whole, Need::Required);
    }
    if (!problem) {
        problem = checkFields(product, {"unitsPerBox"}, Kind::Whole, Need::Optional);
    }
    if (!problem) {
        problem = checkAmounts(product, {"priceUnit"}, Need::Required);
    }
    if (!problem) {
        problem = checkAmounts(product, {"priceBox"}, Need::Optional);
    }
    if (!problem) {
        problem = checkAmounts(product, {kUnitCostField}, Need::Optional);
    }
    if (!problem) {
        problem = checkField(product, "expiry", Kind::Text, Need::Optional, &expiry);
    }
    // An empty expiry means the product has none and is let through; any other text must parse by
    // the same function the products repository offers. The null test comes first because the
    // field may be absent.
    if (!problem && expiry != nullptr && !expiry->text().empty() &&
        !ProductsRepo::parseDate(qs(expiry->text()))) {
        problem = fieldProblem("expiry", "is not a date");
    }
    if (!problem) {
        problem = checkField(product, kBarcodeField, Kind::Text, Need::Optional, &barcode);
    }
    // Only an absent or null barcode skips this test. A text that is present is judged by
    // isBarcodeText, whatever its length.
    if (!problem && barcode != nullptr && !isBarcodeText(qs(barcode->text()))) {
        problem = fieldProblem(kBarcodeField, "is not 4 to 32 letters or digits");
    }
    if (!problem) {
        problem = checkFields(product, {"createdAt", "updatedAt"}, Kind::Text, Need::Optional);
    }
    return problem ? problem : checkLots(product);
}

// Covers the user's own fields only. The branch is left to userBranchProblem, which needs the
// server's facts and this till's branch as well.
Problem userProblem(const Record& user, std::string_view key) {
    const Value* role = nullptr;
    const Value* digest = nullptr;
    Problem problem = checkId(user, key);
    if (!problem) {
        problem =
            checkFields(user, {userfield::kName, userfield::kUsername}, Kind::Text, Need::Required);
    }
    // The get cannot give null at this point, because the step before has proved the username
    // present and a text. Trimming makes a name of spaces alone count as empty.
    if (!problem && qs(user.get(userfield::kUsername)->text()).trimmed().isEmpty()) {
        problem = fieldProblem(userfield::kUsername, "is empty");
    }
    if (!problem) {
        problem = checkField(user, userfield::kRole, Kind::Text, Need::Required, &role);
    }
    if (!problem) {
        // The role must equal one of the codes in kRoles exactly, so a role added to that table is
        // accepted here with no change to this check.
        bool known = false;
        for (const CodeLabel& each : kRoles) {
            known = known || role->text() == each.code;
        }
        if (!known) {
            problem = fieldProblem(userfield::kRole, "is no role of this program");
        }
    }
    if (!problem) {
        // A user without it is switched off, as the sign-in reads it.
        problem = checkField(user, userfield::kActive, Kind::Bool, Need::Optional);
    }
    if (!problem) {
        problem = checkField(user, userfield::kPasswordHash, Kind::Text, Need::Required, &digest);
    }
    if (!problem && !isPasswordDigest(qs(digest->text()))) {
        problem = fieldProblem(userfield::kPasswordHash, "is no password digest");
    }
    if (!problem) {
        problem = checkFields(user, {userfield::kSalt, userfield::kCreatedAt}, Kind::Text,
                              Need::Optional);
    }
    return problem;
}

// Takes the raw list element, as a list may hold anything, and proves it a record before looking
// inside.
Problem saleItemProblem(const Value& element) {
    if (!element.isMap()) {
        return std::string("its items hold something that is not a line");
    }
    const Record& item = element.map();
    const Value* name = nullptr;
    Problem problem = checkFields(item, {"productId"}, Kind::Text, Need::Required);
    if (!problem) {
        problem = checkField(item, "name", Kind::Text, Need::Required, &name);
    }
    if (!problem) {
        // A box line is named as its product with the box line's mark added.
        problem =
            checkTextBound(*name, "name", kMaxProductNameLength + QString(kBoxLineSuffix).size());
    }
    if (!problem) {
        problem = checkFields(item, {"qty"}, Kind::Whole, Need::Required);
    }
    if (!problem) {
        // Units are optional, so a line without them passes; how many such a line stands for is
        // worked out later by itemUnits, in the facts.
        problem = checkFields(item, {"units"}, Kind::Whole, Need::Optional);
    }
    if (!problem) {
        problem = checkAmounts(item, {"price", "lineTotal"}, Need::Required);
    }
    if (!problem) {
        problem = checkLots(item);
    }
    // Says that the fault lies in a line, since "its name is missing" alone would read as if it
    // spoke of the sale.
    return problem ? "a line of its items: " + *problem : problem;
}

Problem saleProblem(const Record& sale, std::string_view key) {
    const Value* number = nullptr;
    const Value* items = nullptr;
    const Value* payment = nullptr;
    Problem problem = checkId(sale, key);
    if (!problem) {
        problem = checkField(sale, "receiptNo", Kind::Whole, Need::Required, &number);
    }
    // The kind test lets 2^53 itself through, so the upper end is closed here: 9007199254740991
    // passes and 9007199254740992 does not. A stored whole of 9007199254740993 rounds to the
    // latter as a double and is refused too.
    if (!problem && (numberOf(*number) < 1 || numberOf(*number) >= kLargestExactWhole)) {
        problem = fieldProblem("receiptNo", "is out of range");
    }
    if (!problem) {
        problem = checkFields(sale, {"date", "userId"}, Kind::Text, Need::Required);
    }
    // Run after the date is known to be a text, this asks whether the reports' own reader can make
    // a moment of it. A sale it cannot read would have no day to be counted under.
    if (!problem && !saleWallMoment(sale)) {
        problem = fieldProblem("date", "is not a date and time");
    }
    if (!problem) {
        problem = checkField(sale, "items", Kind::List, Need::Required, &items);
    }
    // The test of problem must stay first in the condition: when an earlier step failed, items is
    // still null and may not be touched. The loop ends at the first bad line, and an empty list
    // passes.
    for (std::size_t i = 0; !problem && i < items->list().size(); ++i) {
        problem = saleItemProblem(items->list()[i]);
    }
    if (!problem) {
        problem = checkAmounts(sale, {"total"}, Need::Required);
    }
    if (!problem) {
        problem = checkAmounts(sale, {"received", "change"}, Need::Optional);
    }
    if (!problem) {
        problem = checkField(sale, "paymentMethod", Kind::Text, Need::Required, &payment);
    }
    if (!problem) {
        // As with roles, the table decides: the code must match an entry of kPaymentMethods
        // exactly.
        bool known = false;
        for (const CodeLabel& method : kPaymentMethods) {
            known = known || payment->text() == method.code;
        }
        if (!known) {
            problem = fieldProblem("paymentMethod", "is no payment method of this program");
        }
    }
    if (!problem) {
        problem = checkTillCode(sale);
    }
    if (!problem) {
        problem = checkFields(
            sale,
            {voidfield::kVoidedAt, voidfield::kVoidedBy, voidfield::kVoidReason, "paymentRef"},
            Kind::Text, Need::Optional);
    }
    return problem;
}

// The change in quantity must be whole but may have either sign, since stock goes out as well as
// in. Only the product, the date and the change are required besides the id.
Problem movementProblem(const Record& movement, std::string_view key) {
    Problem problem = checkId(movement, key);
    if (!problem) {
        problem = checkFields(movement, {"productId", "date"}, Kind::Text, Need::Required);
    }
    if (!problem) {
        problem = checkFields(movement, {"quantityChange"}, Kind::Whole, Need::Required);
    }
    if (!problem) {
        problem =
            checkFields(movement, {"productName", "reason", "userId"}, Kind::Text, Need::Optional);
    }
    if (!problem) {
        problem = checkAmounts(movement, {kUnitCostField}, Need::Optional);
    }
    return problem ? problem : checkLots(movement);
}

Problem expenseProblem(const Record& expense, std::string_view key) {
    Problem problem = checkId(expense, key);
    if (!problem) {
        problem = checkFields(expense, {"date", "description"}, Kind::Text, Need::Required);
    }
    if (!problem) {
        problem = checkAmounts(expense, {"amount"}, Need::Required);
    }
    if (!problem) {
        problem = checkFields(expense, {"userId"}, Kind::Text, Need::Optional);
    }
    return problem ? problem : checkTillCode(expense);
}

Problem drawerProblem(const Record& drawer, std::string_view key) {
    const Value* kind = nullptr;
    const Value* byPayment = nullptr;
    Problem problem = checkId(drawer, key);
    if (!problem) {
        problem = checkField(drawer, cashfield::kKind, Kind::Text, Need::Required, &kind);
    }
    // Just two kinds exist, and an exact match is asked for, so an empty or differently cased text
    // is refused.
    if (!problem && kind->text() != cashfield::kOpening && kind->text() != cashfield::kClosing) {
        problem = fieldProblem(cashfield::kKind, "is neither an opening nor a closing");
    }
    if (!problem) {
        problem =
            checkFields(drawer, {cashfield::kUserId, cashfield::kDate}, Kind::Text, Need::Required);
    }
    if (!problem) {
        problem = checkFields(drawer, {cashfield::kOpeningId, cashfield::kOpenedAt}, Kind::Text,
                              Need::Optional);
    }
    if (!problem) {
        problem = checkAmounts(drawer, {cashfield::kFloat}, Need::Required);
    }
    if (!problem) {
        problem = checkAmounts(drawer,
                               {cashfield::kCashReceived, cashfield::kChangeGiven,
                                cashfield::kVoidedCash, cashfield::kExpected, cashfield::kCounted},
                               Need::Optional);
    }
    if (!problem) {
        // The one amount of a drawer record that may be negative, hence the signed flag: -20
        // passes here, while the same figure as counted cash is refused.
        problem = checkAmounts(drawer, {cashfield::kDifference}, Need::Optional, true);
    }
    if (!problem) {
        problem = checkFields(drawer, {cashfield::kSalesCount}, Kind::Whole, Need::Optional);
    }
    if (!problem) {
        problem = checkField(drawer, cashfield::kByPayment, Kind::Map, Need::Optional, &byPayment);
    }
    if (!problem && byPayment != nullptr) {
        // Keys are checked as well as totals, because a map's key need not be a text. An empty map
        // passes, as does a record without the field.
        for (const auto& [method, total] : byPayment->map()) {
            if (!method.isText() || !isKind(total, Kind::Number)) {
                return fieldProblem(cashfield::kByPayment, "hold something that is no total");
            }
        }
    }
    return problem ? problem : checkTillCode(drawer);
}

Problem settingProblem(std::string_view key, const Value& value) {
    if (value.isNull()) {
        // A null is accepted for any shared setting before its kind is looked at, so the kind test
        // below sees only settings that hold something.
        return std::nullopt;
    }
    const bool whole = key == settings::kLowStockThreshold || key == settings::kExpiryWarnDays;
    if (whole ? !isKind(value, Kind::Number) : !value.isText()) {
        return std::string("it is not ") + kindName(whole ? Kind::Number : Kind::Text);
    }
    return std::nullopt;
}

}  // namespace

bool isFeedInRange(std::int64_t feed) {
    // The lower end is included and the upper is not: 1 is in range, 2^53 is out, and so are 0 and
    // negative numbers.
    return feed >= kFirstFeed && feed < kFeedBound;
}

std::optional<std::string> entrySizeProblem(std::size_t bytes) {
    // Exactly 262144 bytes still pass and 262145 do not. The shift by 10 only turns the limit into
    // KiB for the message, giving 256.
    if (bytes > kLargestPulledEntry) {
        return "it is larger than " + std::to_string(kLargestPulledEntry >> 10) + " KiB";
    }
    return std::nullopt;
}

std::optional<std::string> recordProblem(std::string_view box, std::string_view key,
                                         const Value& value) {
    // Settings are handled before the record test below because their values are plain texts and
    // numbers, which that test would refuse.
    if (box == boxes::kKv) {
        // A till's own settings are never taken from the server, whatever they hold.
        return isSharedSetting(key) ? settingProblem(key, value) : std::nullopt;
    }
    if (!value.isMap()) {
        return std::string("it is not a record");
    }
    const Record& record = value.map();
    if (box == boxes::kProducts) {
        return productProblem(record, key);
    }
    if (box == boxes::kUsers) {
        return userProblem(record, key);
    }
    if (box == boxes::kSales) {
        return saleProblem(record, key);
    }
    if (box == boxes::kStockLog) {
        return movementProblem(record, key);
    }
    if (box == boxes::kExpenses) {
        return expenseProblem(record, key);
    }
    if (box == boxes::kCashSessions) {
        return drawerProblem(record, key);
    }
    // A box with no check of its own is refused, not let through, so a newly shared box needs a
    // branch above before its records are taken.
    return std::string("its box is not one this till takes");
}

std::optional<std::string> userBranchProblem(const Record& user, const std::string& facts,
                                             std::string_view branch) {
    // An empty name stands for a user of no single branch and passes this first test; only a user
    // naming a branch other than this till's stops here.
    const std::string named = ss(fieldText(user, kBranchField));
    if (!named.empty() && named != branch) {
        return "it is the user of another branch (" + named + ")";
    }
    std::string placed;
    // Empty facts, facts that do not parse and facts without a branch all leave placed empty. A
    // user naming branch "A" then fails the comparison below, as does a user naming none whose
    // facts say "A".
    if (!facts.empty()) {
        const QJsonDocument sent = QJsonDocument::fromJson(QByteArray::fromStdString(facts));
        placed = sent.object().value("branch").toString().toStdString();
    }
    if (placed != named) {
        return std::string("its branch differs from the one the server stored it in");
    }
    return std::nullopt;
}

std::optional<std::string> appendedChangeProblem(std::string_view box,
                                                 const std::optional<Value>& held,
                                                 const std::optional<Value>& incoming) {
    // Comes before the look at held, so a removal is refused even for a key not held here.
    if (!incoming) {
        return std::string("a record written once is never removed");
    }
    // A first arrival has nothing to contradict, and a record identical to the held one may come
    // again without harm, which lets a pull be repeated.
    if (!held || *held == *incoming) {
        return std::nullopt;
    }
    if (box == boxes::kSales && held->isMap() && incoming->isMap()) {
        // A void adds its fields to the sale as sold: with them set aside, the two are one.
        const auto asSold = [](Record sale) {
            for (const char* field :
                 {voidfield::kVoidedAt, voidfield::kVoidedBy, voidfield::kVoidReason}) {
                sale.remove(field);
            }
            return sale;
        };
        const Record& mine = held->map();
        const Record& theirs = incoming->map();
        const bool raised = !isVoided(mine) && isVoided(theirs);
        // Both halves are needed. A held sale of 500 may take the same sale with a void added, but
        // not one voided and now totalling 450, since the totals still differ once the void fields
        // are set aside.
        if ((raised || isLostVoid(mine, theirs)) && asSold(mine) == asSold(theirs)) {
            return std::nullopt;
        }
        return std::string("it changes a sale held here otherwise than by voiding it");
    }
    return std::string("it changes a record written once, held here with other contents");
}

std::optional<std::string> ownSaleProblem(const Record& sale, bool heldHere,
                                          std::string_view tillCode, bool fillingOwnPast) {
    const Value* till = sale.get(kTillField);
    // An empty tillCode means this till has no code that a sale could carry, and a sale with no
    // till code, or another's, cannot touch this till's numbering. Dropping heldHere would refuse
    // this till's own sales whenever they came back.
    if (heldHere || fillingOwnPast || tillCode.empty() || till == nullptr || !till->isText() ||
        till->text() != tillCode) {
        return std::nullopt;
    }
    // The number serves the message alone. It is tested again because this function does not rely
    // on recordProblem having run, and a sale without a usable number is refused all the same.
    const Value* number = sale.get("receiptNo");
    return "it carries this till's code (receipt " +
           (number != nullptr && number->isNumber() ? std::to_string(number->toWhole())
                                                    : std::string("without a number")) +
           ") and was not made here";
}

bool factsAgree(FactsReader& reader, std::string_view box, const Record& record,
                const std::string& facts) {
    if (facts.empty()) {
        return true;
    }
    QJsonParseError error{};
    const QJsonDocument sent = QJsonDocument::fromJson(QByteArray::fromStdString(facts), &error);
    // Text that does not parse, or parses to something other than an object, counts as
    // disagreement, unlike empty facts. The object test comes before agrees, which looks its
    // values up by name.
    return error.error == QJsonParseError::NoError && sent.isObject() &&
           reader.agrees(box, record, sent.object());
}

}  // namespace velastra::sync
