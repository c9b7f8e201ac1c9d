/*
 * Turns the sales and products of a shop into the figures of the reports. Loading fills two
 * indexes: `_order`, whose positions lead through `facts()` to a few facts per sale, and
 * `_datedLots`, the dated lots sorted by day. The sales figures pick positions by day and chosen
 * till and add up facts; a whole sale is fetched only where a record is handed out. The payment
 * and till facts are indexes into `_payments` and `_tills`, so these tables must come from the
 * same load as the facts. The recent sales are picked ahead, and so again after each load or
 * change of till.
 */
#include "report_figures.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string_view>

#include "common/dated_records.h"
#include "products/products_repo.h"
#include "till/sale_void.h"
#include "till/sales_repo.h"

namespace velastra {
namespace {

constexpr std::size_t kRecentSales = 20;

// The moment is made local before its date is taken: at two hours ahead of UTC, 22:30 UTC on the
// 4th already counts as the 5th.
qint64 todayOf(const QDateTime& now) {
    return dayNumber(now.toLocalTime().date());
}

[[noreturn]] void notANumber(const QString& id, const Value& value, const char* field) {
    throw std::runtime_error(std::string("The record ") + ss(id) + " holds a " + value.typeName() +
                             " in " + field + ", not a number.");
}

// A number field that must be a number when present; null counts as missing.
const Value* numberField(const Record& record, const char* field) {
    const Value* value = record.get(field);
    if (value == nullptr || value->isNull()) {
        return nullptr;
    }
    if (!value->isNumber()) {
        // A record without an id is still refused, with an empty id in the message.
        notANumber(reportText(record, "id"), *value, field);
    }
    return value;
}

// Days far beyond any date stay at the end of the range instead of wrapping around.
qint64 saturatingAdd(qint64 a, qint64 b) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // The room left is compared instead of the sum, since a signed overflow is undefined. With a =
    // 20000 and b = kMax, kMax - b is 0 and 20000 exceeds it, so kMax is given.
    if (b > 0 && a > kMax - b) {
        return kMax;
    }
    if (b < 0 && a < kMin - b) {
        return kMin;
    }
    return a + b;
}

}  // namespace

QString reportText(const Record& record, const char* field) {
    const Value* value = record.get(field);
    return value == nullptr || value->isNull() ? QString() : qs(value->toText());
}

ReportFigures::ReportFigures(std::vector<Record> sales, std::vector<Record> products,
                             ReportThresholds thresholds)
    : _givenSales(std::move(sales)), _products(std::move(products)), _thresholds(thresholds) {
    auto facts = std::make_shared<SaleItems>();
    facts->reserve(_givenSales.size());
    for (const Record& sale : _givenSales) {
        SaleFacts fact;
        if (const std::optional<WallMicros> moment = saleWallMoment(sale)) {
            fact.wallMoment = *moment;
            fact.hasMoment = true;
        }
        // Throws when the total is not a number, so such a sale refuses the whole list here, as it
        // does in `loadSales`.
        fact.total = saleTotal(sale);
        fact.payment =
            static_cast<std::uint32_t>(_payments.indexOf(reportText(sale, "paymentMethod")));
        fact.voided = isVoided(sale);
        if (const Value* number = sale.get("receiptNo")) {
            fact.receiptNo = receiptNumber(*number);
        }
        fact.till = static_cast<std::uint32_t>(_tills.indexOf(fieldText(sale, "till")));
        // The offset and the date key stay 0 because neither is used for given sales: `wholeSale`
        // and `readSale` take the record from `_givenSales`, and the order is the one given.
        facts->push_back({0, {fact, 0}});
    }
    _sales = std::move(facts);
    _order.resize(_givenSales.size());
    // Position i is the i-th given sale. `wholeSale` and `readSale` index `_givenSales` by
    // position and rely on this.
    std::iota(_order.begin(), _order.end(), std::size_t{0});
    pickRecentSales();
    indexProducts();
}

ReportFigures ReportFigures::load(Shop& shop) {
    ReportFigures figures;
    // Set before `reload`, which reads both lists through this pointer.
    figures._shop = &shop;
    figures._thresholds = readReportThresholds(shop);
    figures.reload();
    return figures;
}

// Needs the shop that `load` sets; figures built from given records have none to read from. The
// chosen till is left as it is, and `loadSales` picks the recent sales by it.
void ReportFigures::reload() {
    loadSales();
    _products = ProductsRepo::list(*_shop);
    indexProducts();
}

void ReportFigures::loadSales() {
    // An empty `_givenSales` is what sends `wholeSale` and `readSale` to the shop. The sales built
    // so far go too, as a position may mean another sale after the load; pointers handed out
    // earlier end here.
    _givenSales.clear();
    _wholeSales.clear();
    RecordDigest<SaleGatherer>& digest = saleDigest(*_shop);
    _sales = digest.items();
    const SaleGatherer& gathered = digest.gatherer();
    _payments = gathered.payments();
    _tills = gathered.tills();
    using Sale = SaleItems::value_type;
    for (const Sale& sale : *_sales) {
        // The digest only marks a total that is not a number; the refusal happens here. The sale
        // is read whole just to name it and its value in the message.
        if (sale.fact.sale.totalNotANumber) {
            const Record record = SalesRepo::readAt(*_shop, sale.offset).value_or(Record());
            const Value* total = record.get("total");
            notANumber(reportText(record, "id"), total ? *total : Value(), "total");
        }
    }
    // In the order of their dates, as the sales list has them.
    const PackedDates& dates = gathered.dates();
    // `_order` receives positions within `_sales`, which itself is shared with the digest and not
    // rearranged.
    _order = positionsByDate(
        std::span<const Sale>(*_sales),
        [&dates](const Sale& a, const Sale& b) { return dates.less(a.fact.date, b.fact.date); },
        DateOrder::OldestFirst);
    pickRecentSales();
}

void ReportFigures::indexProducts() {
    _datedLots.clear();
    _datedLots.reserve(_products.size());
    for (std::size_t i = 0; i < _products.size(); ++i) {
        const Record& product = _products[i];
        if (!keepsLots(product)) {
            // Its expiry as the lists have always read it, whatever its type.
            if (const auto date = expiryDate(product)) {
                // A product without lots of its own is entered even with a stock of 0, while a
                // kept lot of 0 units is left out below.
                _datedLots.push_back(
                    {i, Lot{QString(), date, fieldWhole(product, "stock"), std::nullopt},
                     dayNumber(*date)});
            }
            continue;
        }
        for (Lot& lot : lotsOf(product)) {
            // Only what is on the shelf, or missing from it.
            if (lot.expiry && lot.units != 0) {
                // Taken before the lot is moved into the list on the next line.
                const qint64 day = dayNumber(*lot.expiry);
                _datedLots.push_back({i, std::move(lot), day});
            }
        }
    }
    // `lotsByExpiry` searches by halves and needs this order. Being stable, the sort leaves lots
    // of the same day in the order of the products.
    std::stable_sort(_datedLots.begin(), _datedLots.end(),
                     [](const DatedLot& a, const DatedLot& b) { return a.day < b.day; });
}

// Fills `_wholeSales` on first use, so asking again for a position gives the same pointer without
// another read. A sale that cannot be read gives an empty record, not a null pointer.
const Record* ReportFigures::wholeSale(std::size_t position) const {
    if (!_givenSales.empty()) {
        return &_givenSales[position];
    }
    auto built = _wholeSales.find(position);
    if (built == _wholeSales.end()) {
        // A sale is never removed, and its voiding reloads the figures, so it is still there.
        built = _wholeSales
                    .emplace(position, SalesRepo::readAt(*_shop, (*_sales)[_order[position]].offset)
                                           .value_or(Record()))
                    .first;
    }
    return &built->second;
}

std::vector<std::size_t> ReportFigures::todayPositions(const QDateTime& now) const {
    const qint64 today = todayOf(now);
    return positionsBetween(today, today, false);
}

std::vector<std::size_t> ReportFigures::positionsBetween(qint64 firstDay, qint64 lastDay,
                                                         bool withVoided) const {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < _order.size(); ++i) {
        const SaleFacts& fact = facts(i);
        // The moment is tested first, since the day below means nothing without one. The list is
        // only nearly in time order, so it is walked to its end: stopping at the first later day
        // could miss sales.
        if (!fact.hasMoment || (fact.voided && !withVoided) || !ofChosenTill(i)) {
            continue;
        }
        const qint64 day = wallDay(fact.wallMoment);
        if (day >= firstDay && day <= lastDay) {
            positions.push_back(i);
        }
    }
    return positions;
}

QString tillNamePart(const std::optional<QString>& till) {
    if (!till) {
        return {};
    }
    return till->isEmpty() ? QStringLiteral("sem_caixa_") : *till + QLatin1Char('_');
}

bool ReportFigures::ofChosenTill(std::size_t position) const {
    // No choice lets every sale pass, but a chosen empty text is a choice too: it keeps just the
    // sales whose till code is empty.
    return !_chosenTill || tillAt(position) == *_chosenTill;
}

std::vector<QString> ReportFigures::tillCodes() const {
    std::vector<QString> codes;
    // One mark per code in the table, so that a code is listed once however many sales carry it.
    // The chosen till is not consulted: the list stays complete while one till is shown.
    std::vector<bool> met(_tills.codes().size(), false);
    for (std::size_t i = 0; i < _order.size(); ++i) {
        met[facts(i).till] = true;
    }
    for (std::size_t code = 0; code < met.size(); ++code) {
        if (met[code]) {
            codes.push_back(_tills.code(code));
        }
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

void ReportFigures::chooseTill(std::optional<QString> code) {
    _chosenTill = std::move(code);
    // The other sales figures read the choice when they are called; the recent positions are
    // stored and would still show the former till.
    pickRecentSales();
}

qint64 ReportFigures::dayAt(std::size_t position) const {
    // A sale without a moment is put on the day of moment 0, although `positionsBetween` leaves it
    // out.
    return wallDay(facts(position).moment().value_or(0));
}

Record ReportFigures::readSale(std::size_t position) const {
    if (!_givenSales.empty()) {
        return _givenSales[position];
    }
    // Returns a copy and leaves `_wholeSales` alone, so a walk over years of sales does not keep
    // them all in memory.
    return SalesRepo::readAt(*_shop, (*_sales)[_order[position]].offset).value_or(Record());
}

std::vector<const Record*> ReportFigures::_todaySales(const QDateTime& now) const {
    std::vector<const Record*> sales;
    for (const std::size_t position : todayPositions(now)) {
        sales.push_back(wholeSale(position));
    }
    return sales;
}

double ReportFigures::_todayTotal(const QDateTime& now) const {
    double total = 0.0;
    for (const std::size_t position : todayPositions(now)) {
        total += facts(position).total;
    }
    return total;
}

PaymentTotals ReportFigures::_todayByPay(const QDateTime& now) const {
    PaymentTotals totals;
    for (const std::size_t position : todayPositions(now)) {
        const SaleFacts& fact = facts(position);
        const QString& code = _payments.code(fact.payment);
        // Sales of A 100, B 50 and A 30 give A 130, then B 50: a code keeps the place of its first
        // sale.
        const auto entry = std::find_if(totals.begin(), totals.end(),
                                        [&](const auto& e) { return e.first == code; });
        if (entry == totals.end()) {
            totals.emplace_back(code, fact.total);
        } else {
            entry->second += fact.total;
        }
    }
    return totals;
}

std::vector<ExpiringLot> ReportFigures::lotsByExpiry(qint64 firstDay, qint64 lastDay,
                                                     qint64 today) const {
    // With lots on days 10, 12, 12 and 15, a range from 11 to 12 starts at the first 12 and stops
    // before 15. A range whose end lies before its start gives nothing.
    const auto from =
        std::lower_bound(_datedLots.begin(), _datedLots.end(), firstDay,
                         [](const DatedLot& lot, qint64 day) { return lot.day < day; });
    std::vector<ExpiringLot> lots;
    for (auto it = from; it != _datedLots.end() && it->day <= lastDay; ++it) {
        lots.push_back({&_products[it->product], it->lot, it->day - today});
    }
    return lots;
}

std::vector<ExpiringLot> ReportFigures::_expired(const QDateTime& now) const {
    const qint64 today = todayOf(now);
    // Ends at yesterday: a lot that expires today is not expired yet and belongs to
    // `_expiringSoon`.
    return lotsByExpiry(std::numeric_limits<qint64>::min(), today - 1, today);
}

std::vector<ExpiringLot> ReportFigures::_expiringSoon(const QDateTime& now) const {
    // Counted in calendar days, so that the window always holds warning days + 1 dates.
    const qint64 today = todayOf(now);
    // With today as day 100 and 30 warning days the range is 100 to 130, 31 dates. A huge stored
    // number of days reaches the end of the range instead of overflowing.
    return lotsByExpiry(today, saturatingAdd(today, _thresholds.expiryWarnDays), today);
}

std::vector<const Record*> ReportFigures::_lowStock() const {
    std::vector<std::pair<qint64, const Record*>> kept;
    for (const Record& product : _products) {
        // A stock that cannot be read is shown first, for someone to correct it.
        const std::optional<qint64> stock = wholeStock(product);
        if (!stock || *stock <= _thresholds.lowStock) {
            // The smallest number stands in for an unreadable stock and sorts it first. With a
            // threshold of 5, the stocks 5, -2, 6 and an unreadable one come out as unreadable,
            // -2, 5.
            kept.emplace_back(stock.value_or(std::numeric_limits<qint64>::min()), &product);
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Record*> products;
    products.reserve(kept.size());
    for (const auto& entry : kept) {
        products.push_back(entry.second);
    }
    return products;
}

void ReportFigures::pickRecentSales() {
    const auto key = [this](std::size_t i) { return facts(i).moment().value_or(0); };
    // Of equal moments the one later in the list comes first, so the order is always the same.
    const auto newer = [&](std::size_t a, std::size_t b) {
        const WallMicros ka = key(a);
        const WallMicros kb = key(b);
        return ka != kb ? ka > kb : a > b;
    };
    // The list is nearly in time order: walked from its end, few sales after the first 20
    // are newer than the oldest kept.
    std::vector<std::size_t> kept;
    // One place more than is kept, because a sale is inserted before the oldest is dropped.
    kept.reserve(kRecentSales + 1);
    for (std::size_t i = _order.size(); i-- > 0;) {
        if (!ofChosenTill(i) || (kept.size() == kRecentSales && !newer(i, kept.back()))) {
            continue;
        }
        // Keeps the list newest first, so its back is the one to drop. Were the limit 2, moments 9
        // and 7 met by an 8 would become 9, 8, 7 and then lose the 7.
        kept.insert(std::upper_bound(kept.begin(), kept.end(), i, newer), i);
        if (kept.size() > kRecentSales) {
            kept.pop_back();
        }
    }
    _recent = std::move(kept);
}

std::vector<const Record*> ReportFigures::_recentSales() const {
    std::vector<const Record*> sales;
    sales.reserve(_recent.size());
    for (const std::size_t position : _recent) {
        sales.push_back(wholeSale(position));
    }
    return sales;
}

QDateTime ReportFigures::recentMoment(const Record& sale) {
    // Falls back to 0 as the key in `pickRecentSales` does, so the moment shown agrees with the
    // sale's place in the list.
    return wallToDateTime(saleWallMoment(sale).value_or(0));
}

double ReportFigures::saleTotal(const Record& sale) {
    const Value* total = numberField(sale, "total");
    return total == nullptr ? 0.0 : total->toDouble();
}

bool ReportFigures::needsCount(const Record& product) {
    const std::optional<qint64> stock = wholeStock(product);
    // False for an unreadable stock as well, which `stockText` marks in its own way.
    return stock && *stock < 0;
}

std::optional<qint64> ReportFigures::wholeStock(const Record& product) {
    const Value* stock = product.get("stock");
    if (stock == nullptr || stock->isNull()) {
        return 0;
    }
    // Unlike a total, a stock of another type is not thrown: `_lowStock` has to list the product.
    if (!stock->isNumber()) {
        return std::nullopt;
    }
    return stock->toWhole();
}

QString ReportFigures::stockText(const Record& product) {
    if (const std::optional<qint64> stock = wholeStock(product)) {
        return QString::number(*stock);
    }
    return QStringLiteral("ilegível (") + reportText(product, "stock") + QLatin1Char(')');
}

std::optional<QDate> ReportFigures::expiryDate(const Record& product) {
    const Value* expiry = product.get("expiry");
    if (expiry == nullptr || expiry->isNull()) {
        return std::nullopt;
    }
    return ProductsRepo::parseDate(qs(expiry->toText()));
}

std::optional<qint64> ReportFigures::daysToExpiry(const Record& product, const QDateTime& now) {
    const auto date = expiryDate(product);
    if (!date) {
        return std::nullopt;
    }
    // Whole dates are subtracted, not hours: at 23:00 on the 9th, an expiry on the 10th is 1 day
    // away.
    return dayNumber(*date) - todayOf(now);
}

}  // namespace velastra
