/*
 * Keeps the product records and moves their stock. adjustStock and takeFromLots both end in
 * _changeStock, which limits the change, moves it through the lots, notes it as pending, writes
 * the product and then logs the movement; create keeps the same order for an initial stock.
 * applyStockStep instead takes a stock already worked out and notes nothing. create, createMany,
 * update and remove pass their keys to noteSharedEdit before they write; the stock changes do not.
 * The checks that refuse run before the first write, so a refusal leaves the box as it was.
 */
#include "products_repo.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_ids.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "common/utils.h"
#include "products/lots.h"
#include "products/pending_movement.h"
#include "products/stock_log_repo.h"
#include "products/text_trim.h"

namespace velastra {
namespace {

using store::RecordBox;

const char* const kNotFound = "Produto não encontrado.";
const char* const kStockMoved =
    "Stock should not be updated directly. Use the stock movement screen.";
// Stored in the movement itself, so a new wording would reach later movements only.
const char* const kInitialStockReason = "Entrada Inicial";
const char* const kExpiryOfLots =
    "A validade deste produto é a dos seus lotes: cada lote tem a da sua entrada.";
const char* const kBadBarcode = "Código de barras inválido: use 4 a 32 letras ou dígitos.";

std::shared_ptr<RecordBox> productsBox(const Shop& shop) {
    return shop.box(boxes::kProducts);
}

// A stock stored as a real counts by its whole part; a missing one counts as 0.
qint64 storedStock(const Record& product) {
    return fieldWhole(product, "stock", 0);
}

// Both limits are tested by subtraction before anything is added, since a signed overflow is
// undefined. A sum past the largest qint64 stays at that largest value and one below zero becomes
// 0: stock 3 with change -5 gives 0.
qint64 addWithFloor(qint64 stock, qint64 change) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    if (change > 0 && stock > kMax - change) {
        return kMax;
    }
    if (change < 0 && stock < kMin - change) {
        return 0;
    }
    return std::max<qint64>(stock + change, 0);
}

// A value that is neither a whole number nor a real never equals the stock, so a text "5" does not
// match 5.
bool sameStock(const Value& given, qint64 current) {
    if (given.isWhole()) {
        return given.whole() == current;
    }
    return given.isReal() && given.real() == static_cast<double>(current);
}

Record readProduct(const RecordBox& box, const QString& id) {
    std::optional<Record> product = asRecord(box.read(ss(id)));
    if (!product) {
        throw RepoError(QString::fromUtf8(kNotFound));
    }
    return std::move(*product);
}

// `now` comes from the caller, so that createdAt and updatedAt start equal and one call of
// createMany stamps all its products alike.
Record newProduct(const QString& id, const QString& name, qint64 stock, const QDate& expiry,
                  double priceUnit, double priceBox, qint64 unitsPerBox, const QString& now) {
    return Record{
        {"id", textValue(id)},
        {"name", textValue(name)},
        {"stock", Value(stock)},
        {"expiry", textValue(Utils::dateYmd(expiry))},
        {"priceUnit", Value(priceUnit)},
        {"priceBox", Value(priceBox)},
        {"unitsPerBox", Value(unitsPerBox)},
        {"createdAt", textValue(now)},
        {"updatedAt", textValue(now)},
    };
}

// Civil date to days since 1970-01-01 on the proleptic Gregorian calendar with a year 0, so
// that any year, month and day roll over the way calendar arithmetic does.
qint64 daysFromCivil(qint64 year, qint64 month, qint64 day) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before. 1970-01-01 becomes year 1969, era 4, year 369 of the era and day
    // 306 of the year, and comes out as 0.
    year -= month <= 2 ? 1 : 0;
    // An era is 400 years. Division truncates towards zero, so a negative year is shifted by 399
    // first to round down: year -1 falls in era -1, not 0.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // The days before a month counted from March as 0: April gives (153 + 2) / 5 = 31 and May (306
    // + 2) / 5 = 61.
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 Gregorian years have 146097 days; 719468 is the count at 1970-01-01, taken off so that
    // this day is 0.
    return era * 146097 + dayOfEra - 719468;
}

// A part of ASCII digits; nothing for anything else or for a number beyond any usable date.
std::optional<qint64> datePart(QStringView part) {
    constexpr qint64 kLimit = 1'000'000'000;
    if (part.isEmpty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
        // Tested after each digit, so that a long run of digits is refused before the
        // multiplication can overflow; parseDate's arithmetic also relies on parts this small.
        if (value > kLimit) {
            return std::nullopt;
        }
    }
    return value;
}

// The unnamed lot's expiry when it has gone: the product's own.
std::optional<QDate> productExpiry(const Record& product) {
    return ProductsRepo::parseDate(fieldText(product, "expiry"));
}

// Moves a stock change of `change` units (never 0) through the product's lots, when it keeps
// them or the delivery names a lot or a cost: into the delivery's lot, out of the lots in
// `chosen` (positive units) or else first expired first out. Must run before the new stock
// is set. Gives the movement's fields after its own: the lots moved and the delivery.
Record moveThroughLots(Record& product, qint64 change, const Delivery& delivery,
                       const std::vector<LotUnits>& chosen) {
    Record extra;
    const bool delivered = change > 0;
    // A cost counts by being given, whatever its amount. Only units coming in can name a lot; a
    // delivery that comes with units taken out is ignored.
    const bool namesLot = delivered && (!delivery.lot.isEmpty() || delivery.unitCost);
    if (keepsLots(product) || namesLot || !chosen.empty()) {
        std::vector<Lot> lots = lotsOf(product);
        std::vector<LotUnits> parts;
        if (!chosen.empty()) {
            // The caller gives positive units while moveLotUnits works with signed ones, so each
            // part is copied and turned: 3 units taken become -3.
            for (LotUnits part : chosen) {
                part.units = -part.units;
                parts.push_back(std::move(part));
            }
        } else if (namesLot) {
            // With a cost but no lot number the parts are those lotPartsOf gives; a lot number
            // replaces them with one part for the whole change. The cost is then put on the first
            // part, so there must be one.
            parts = lotPartsOf(lots, change, clock::now().date(), productExpiry(product));
            if (!delivery.lot.isEmpty()) {
                parts = {LotUnits{delivery.lot, delivery.expiry, change, delivery.unitCost}};
            }
            parts.front().unitCost = delivery.unitCost;
        } else {
            parts = lotPartsOf(lots, change, clock::now().date(), productExpiry(product));
        }
        moveLotUnits(lots, parts);
        setProductLots(product, std::move(lots));
        // The signed parts go into the movement as well, so that it tells which lots the units
        // went into or came out of.
        extra.set(kLotsField, lotsValue(parts));
    }
    // Cost, supplier and invoice are kept even for a product without lots. A supplier or invoice
    // of blanks alone leaves no field in the movement.
    if (delivered) {
        if (delivery.unitCost) {
            extra.set(kUnitCostField, Value(*delivery.unitCost));
        }
        if (!delivery.supplier.trimmed().isEmpty()) {
            extra.set(kSupplierField, textValue(trimmedText(delivery.supplier)));
        }
        if (!delivery.invoiceNo.trimmed().isEmpty()) {
            extra.set(kInvoiceField, textValue(trimmedText(delivery.invoiceNo)));
        }
    }
    return extra;
}

}  // namespace

// The ranges are spelled out to keep to ASCII: an accented letter or a digit of another script is
// refused, and so is a space, which is why create and update trim the code first.
bool isBarcodeText(const QString& code) {
    if (code.size() < 4 || code.size() > 32) {
        return false;
    }
    return std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
}

std::optional<Record> ProductsRepo::get(Shop& shop, const QString& id) {
    return asRecord(productsBox(shop)->read(ss(id)));
}

// The lower-cased name is made once per product rather than at each comparison, and before the
// record is moved from. The sort is not stable, so products whose lower-cased names are equal come
// in no promised order.
std::vector<Record> ProductsRepo::list(Shop& shop) {
    std::vector<std::pair<QString, Record>> keyed;
    productsBox(shop)->forEachValue([&keyed](const store::Key&, Value value) {
        if (value.isMap()) {
            Record& product = value.map();
            QString key = fieldText(product, "name").toLower();
            keyed.emplace_back(std::move(key), std::move(product));
        }
        return true;
    });
    // QString's operator< compares UTF-16 code units, not any locale's collation.
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Record> products;
    products.reserve(keyed.size());
    for (auto& entry : keyed) {
        products.push_back(std::move(entry.second));
    }
    return products;
}

// The barcode is checked before an id is drawn or anything is noted, so a refused one leaves no
// trace. An initial stock of 0 writes the product alone, with no note and no movement.
QString ProductsRepo::create(Shop& shop, const QString& name, qint64 initialStock,
                             const QDate& expiry, double priceUnit, double priceBox,
                             qint64 unitsPerBox, const QString& userId, const QString& barcode,
                             const Delivery& delivery) {
    const QString code = barcode.trimmed();
    if (!code.isEmpty()) {
        checkBarcode(shop, code);
    }
    const auto box = productsBox(shop);
    QString id = _newId();
    // Two products made in one millisecond may draw the same suffix: draw again rather than
    // replace the earlier product.
    while (box->containsKey(ss(id))) {
        id = _newId();
    }
    const QString trimmedName = trimmedText(name);
    Record product = newProduct(id, trimmedName, initialStock, expiry, priceUnit, priceBox,
                                unitsPerBox, Utils::timestamp(clock::now()));
    if (!code.isEmpty()) {
        product.set(kBarcodeField, textValue(code));
    }
    PendingMovement initial{
        id,     trimmedName, initialStock, initialStock, QString::fromUtf8(kInitialStockReason),
        userId, QString(),   Record()};
    if (initialStock > 0) {
        // The lot's own expiry is the product's, which is asked already.
        Delivery first = delivery;
        first.expiry = expiry.isValid() ? std::optional<QDate>(expiry) : std::nullopt;
        // The lots must be moved against the stock before the delivery, which for a new product is
        // 0; the real stock is set only afterwards.
        product.set("stock", Value(qint64{0}));
        initial.extra = moveThroughLots(product, initialStock, first, {});
        product.set("stock", Value(initialStock));
        // The id is drawn before the note, so that the note names the very movement logged below.
        // The note must precede the product's write, or a stop between the two writes would leave
        // a stock that no movement explains.
        initial.movementId = StockLogRepo::newId(shop);
        notePendingMovement(shop, initial);
    }
    noteSharedEdit(shop, boxes::kProducts, {ss(id)});
    // The record is moved away here, so the log below takes its values from trimmedName and
    // `initial`.
    box->write(ss(id), std::move(product));
    mirror([] { _firestoreProducts(); }, "Failed to sync new product to Firestore: ");
    if (initialStock > 0) {
        StockLogRepo::log(shop, id, trimmedName, initialStock, initial.reason, userId,
                          initial.movementId, initial.extra);
    }
    return id;
}

// Equal names are not merged: each gets a product and an id of its own, and the ids follow the
// order of the names.
QStringList ProductsRepo::createMany(Shop& shop, const QStringList& names, const QDate& expiry) {
    const auto box = productsBox(shop);
    const QString now = Utils::timestamp(clock::now());
    QStringList ids;
    ids.reserve(names.size());
    // The ids drawn in this call are not in the box until the single write at the end, so
    // containsKey cannot see them; this set keeps two entries from sharing one.
    QSet<QString> taken;
    std::vector<std::pair<store::Key, Value>> entries;
    entries.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        QString id = _newId();
        while (taken.contains(id) || box->containsKey(ss(id))) {
            id = _newId();
        }
        taken.insert(id);
        entries.emplace_back(ss(id),
                             newProduct(id, trimmedText(name), 0, expiry, 0.0, 0.0, 0, now));
        ids.append(id);
    }
    // No names: leaves before any edit is noted or an empty batch is written.
    if (entries.empty()) {
        return ids;
    }
    // The keys are copied out first, because the entries are moved into the write.
    std::vector<std::string> keys;
    for (const auto& [key, value] : entries) {
        keys.push_back(key.text());
    }
    noteSharedEdit(shop, boxes::kProducts, keys);
    box->writeAll(std::move(entries));
    // One local write, but one mirror call per product, as the same number of create calls would
    // make.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        mirror([] { _firestoreProducts(); }, "Failed to sync new product to Firestore: ");
    }
    return ids;
}

// The changes are laid over a copy and checked there; the box is written only at the end, so an
// exception on the way drops the copy and stores nothing.
void ProductsRepo::update(Shop& shop, const QString& id, const Record& changes) {
    const auto box = productsBox(shop);
    Record product = readProduct(*box, id);
    // Kept because the loop below may overwrite the expiry, which is compared further down, and
    // because the lots are read from the record as it was stored.
    const Record original = product;
    const qint64 current = storedStock(product);
    for (const auto& [field, value] : changes) {
        product.set(field, value);
    }
    // Set after the loop, so that an updatedAt among the changes does not survive.
    product.set("updatedAt", textValue(Utils::timestamp(clock::now())));
    // A form may send the whole record back with its stock untouched; only a different stock is
    // refused. With 5 stored, 6 throws, and so does a text.
    if (const Value* stock = changes.get("stock");
        stock != nullptr && !sameStock(*stock, current)) {
        throw RepoError(QString::fromUtf8(kStockMoved));
    }
    // A product with lots of its own expires with them: a changed date is its unnamed lot's,
    // the units received without a lot number, and the product's is the earliest again.
    if (const Value* expiry = changes.get("expiry");
        expiry != nullptr && keepsLots(product) &&
        fieldText(original, "expiry") != qs(expiry->toText())) {
        std::vector<Lot> lots = lotsOf(original);
        const auto unnamed = std::find_if(lots.begin(), lots.end(),
                                          [](const Lot& lot) { return lot.code.isEmpty(); });
        // With no unnamed lot there is nothing a date for the whole product could apply to, as the
        // named lots keep those of their entries.
        if (unnamed == lots.end()) {
            throw RepoError(QString::fromUtf8(kExpiryOfLots));
        }
        // An empty or unreadable date leaves the unnamed lot without an expiry.
        unnamed->expiry = parseDate(qs(expiry->toText()));
        setProductLots(product, std::move(lots));
    }
    // The loop above has already copied the barcode as given; here it is replaced by its trimmed
    // form or taken out. A value that is not text counts as empty. Passing `id` lets the product
    // keep its own code.
    if (const Value* barcode = changes.get(kBarcodeField)) {
        const QString code = barcode->isText() ? qs(barcode->text()).trimmed() : QString();
        if (code.isEmpty()) {
            product.remove(kBarcodeField);
        } else {
            checkBarcode(shop, code, id);
            product.set(kBarcodeField, textValue(code));
        }
    }
    noteSharedEdit(shop, boxes::kProducts, {ss(id)});
    box->write(ss(id), std::move(product));
    mirror([] { _firestoreProducts(); }, "Failed to sync product update to Firestore: ");
}

// With no lots chosen, units taken out of a product that keeps lots leave them in order of expiry.
void ProductsRepo::adjustStock(Shop& shop, const QString& id, qint64 change, const QString& reason,
                               const QString& userId, const Delivery& delivery) {
    _changeStock(shop, id, change, reason, userId, delivery, {});
}

void ProductsRepo::takeFromLots(Shop& shop, const QString& id, const std::vector<LotUnits>& lots,
                                const QString& reason, const QString& userId) {
    // The lots together make one change and so one movement: 2 units of one lot and 3 of another
    // give -5.
    qint64 units = 0;
    for (const LotUnits& lot : lots) {
        units += lot.units;
    }
    _changeStock(shop, id, -units, reason, userId, {}, lots);
}

// The one path for a stock change outside a planned step. Its order matters: lots before the new
// stock, the note before the product, the product before the movement.
void ProductsRepo::_changeStock(Shop& shop, const QString& id, qint64 change, const QString& reason,
                                const QString& userId, const Delivery& delivery,
                                const std::vector<LotUnits>& lots) {
    const auto box = productsBox(shop);
    Record product = readProduct(*box, id);
    const qint64 before = storedStock(product);
    // Stock 3 with change -5 gives 0, so -3 is what gets logged. The chosen lots add up to the
    // change asked for, so they are used only when it was made in full; otherwise the units leave
    // in order of expiry.
    const qint64 after = addWithFloor(before, change);
    // The change made, not the one asked for: the stock stays the sum of its movements.
    const Record extra =
        after != before ? moveThroughLots(product, after - before, delivery,
                                          after - before == change ? lots : std::vector<LotUnits>{})
                        : Record();
    product.set("stock", Value(after));
    product.set("updatedAt", textValue(Utils::timestamp(clock::now())));
    // Built while the product is still whole: the write below moves the record away, and the log
    // then takes the name from here.
    const PendingMovement made{id,
                               fieldText(product, "name"),
                               after,
                               after - before,
                               reason,
                               userId,
                               after != before ? StockLogRepo::newId(shop) : QString(),
                               extra};
    // A change that moves nothing, such as taking from a stock of 0, still writes the product with
    // a new updatedAt, but draws no id, notes nothing and logs nothing.
    if (after != before) {
        notePendingMovement(shop, made);
    }
    box->write(ss(id), std::move(product));
    mirror([] { _firestoreProducts(); }, "Failed to sync stock adjustment to Firestore: ");
    if (after != before) {
        // Logged under the id in the note, so that settling the note later can find the movement
        // already there. The note is not taken out here; noting the next change settles it first.
        StockLogRepo::log(shop, id, made.productName, made.change, reason, userId, made.movementId,
                          extra);
    }
}

// Gives whoever plans a change the same limits as _changeStock, the upper one included, so that a
// planned stock agrees with one made directly.
qint64 ProductsRepo::stockAfter(qint64 stock, qint64 change) {
    return addWithFloor(stock, change);
}

// `stock` is the final figure, so storing it twice does no harm, but `lots` are differences:
// repeating a step whose product was already written needs `onlyLog`, or its units would move
// through the lots twice.
void ProductsRepo::applyStockStep(Shop& shop, const QString& id, qint64 stock, qint64 change,
                                  const QString& reason, const QString& userId,
                                  const QString& movementId, bool onlyLog,
                                  const std::vector<LotUnits>& lots) {
    const auto box = productsBox(shop);
    Record product = readProduct(*box, id);
    // Read before the record is moved into the write, since the log needs it in both cases.
    const QString name = fieldText(product, "name");
    Record extra;
    if (!lots.empty()) {
        extra.set(kLotsField, lotsValue(lots));
    }
    if (!onlyLog) {
        if (!lots.empty()) {
            // The lots move while the product still holds its old stock, the same order as in
            // _changeStock.
            std::vector<Lot> held = lotsOf(product);
            moveLotUnits(held, lots);
            setProductLots(product, std::move(held));
        }
        product.set("stock", Value(stock));
        product.set("updatedAt", textValue(Utils::timestamp(clock::now())));
        box->write(ss(id), std::move(product));
        mirror([] { _firestoreProducts(); }, "Failed to sync stock adjustment to Firestore: ");
    }
    StockLogRepo::log(shop, id, name, change, reason, userId, movementId, extra);
}

// Expects a code already trimmed. update passes its own product's id, so keeping the code it has
// is no conflict; create passes none, so whichever product carries the code blocks it.
void ProductsRepo::checkBarcode(Shop& shop, const QString& barcode, const QString& ownerId) {
    if (!isBarcodeText(barcode)) {
        throw RepoError(QString::fromUtf8(kBadBarcode));
    }
    if (const std::optional<Record> holder = findByBarcode(shop, barcode);
        holder && fieldText(*holder, "id") != ownerId) {
        throw RepoError(QStringLiteral("Código de barras já usado por ") +
                        fieldText(*holder, "name") + QStringLiteral("."));
    }
}

// Walks the box until the first match, so the cost grows with the catalogue. The comparison is
// exact: case counts, and the caller must trim.
std::optional<Record> ProductsRepo::findByBarcode(Shop& shop, const QString& barcode) {
    const std::string wanted = ss(barcode);
    std::optional<store::Key> found;
    // Only the barcode of each product is read in place; the one found is built whole.
    productsBox(shop)->forEachStoredRecord(
        [&](const store::KeyView& key, const store::StoredRecord& product) {
            const std::optional<std::string_view> code = product.text(kBarcodeField);
            if (code && *code == wanted) {
                // The key is copied out and the record read after the walk, so that only the
                // product found is built.
                found = key.toKey();
                return false;
            }
            return true;
        });
    return found ? asRecord(productsBox(shop)->read(*found)) : std::nullopt;
}

// Stock still held by the product goes with it: no movement is logged for those units.
void ProductsRepo::remove(Shop& shop, const QString& id) {
    noteSharedEdit(shop, boxes::kProducts, {ss(id)});
    productsBox(shop)->remove(ss(id));
    mirror([] { _firestoreProducts(); }, "Failed to sync product deletion to Firestore: ");
}

std::optional<QDate> ProductsRepo::parseDate(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // A minus sign is itself a separator, so a negative part cannot occur: it makes a fourth or an
    // empty part, and both are refused.
    const QList<QStringView> parts = QStringView(text).split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const auto year = datePart(parts[0]);
    const auto month = datePart(parts[1]);
    const auto day = datePart(parts[2]);
    if (!year || !month || !day) {
        return std::nullopt;
    }
    // Months beyond 12 (or 0) carry into the year first; days then count from the 1st.
    const qint64 monthIndex = *month - 1;
    // Month 14 has index 13: carry 1, February of the next year. Month 0 has index -1, where
    // division would give 0, so the carry is set to -1 and the result is December of the year
    // before.
    const qint64 carry = monthIndex >= 0 ? monthIndex / 12 : -1;
    const qint64 days = daysFromCivil(*year + carry, monthIndex - carry * 12 + 1, 1) + *day - 1;
    const QDate date = QDate(1970, 1, 1).addDays(days);
    // Tested on the finished date, since a part that rolls over can cross either bound: 9999-13-01
    // falls in the year 10000 and is refused.
    if (date.year() < 1 || date.year() > 9999) {
        return std::nullopt;
    }
    return date;
}

QString ProductsRepo::_rand() {
    return ids::secureRandom(6, ids::kProductAlphabet);
}

// Does not look in the box: create and createMany draw again while the id is taken.
QString ProductsRepo::_newId() {
    return ids::make("p_", _rand());
}

CloudCollection ProductsRepo::_firestoreProducts() {
    return Cloud::col(boxes::kProducts);
}

}  // namespace velastra
