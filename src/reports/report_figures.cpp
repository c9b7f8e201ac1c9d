#include "report_figures.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string_view>

#include "products/products_repo.h"
#include "till/sales_repo.h"

namespace velastra {
namespace {

constexpr std::size_t kRecentSales = 20;

// What the figures read of every sale; the rest (mostly its items) only for the recent ones.
constexpr std::string_view kFigureFields[] = {"id",    "receiptNo",     "date",  "timestamp",
                                              "total", "paymentMethod", "userId"};

std::vector<Record> salesForFigures() {
    return SalesRepo::listFields(kFigureFields);
}

std::optional<Record> wholeSale(const Record& partial) {
    return SalesRepo::get(reportText(partial, "id"));
}

qint64 todayOf(const QDateTime& now) {
    return dayNumber(now.toLocalTime().date());
}

// A number field that must be a number when present; null counts as missing.
const Value* numberField(const Record& record, const char* field) {
    const Value* value = record.get(field);
    if (value == nullptr || value->isNull()) {
        return nullptr;
    }
    if (!value->isNumber()) {
        throw std::runtime_error(std::string("The record ") + ss(reportText(record, "id")) +
                                 " holds a " + value->typeName() + " in " + field +
                                 ", not a number.");
    }
    return value;
}

// Days far beyond any date stay at the end of the range instead of wrapping around.
qint64 saturatingAdd(qint64 a, qint64 b) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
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
                             ReportThresholds thresholds, SaleLookup wholeSale)
    : _sales(std::move(sales)),
      _products(std::move(products)),
      _thresholds(thresholds),
      _wholeSale(std::move(wholeSale)) {
    index();
}

ReportFigures ReportFigures::load() {
    return ReportFigures(salesForFigures(), ProductsRepo::list(), readReportThresholds(),
                         wholeSale);
}

void ReportFigures::reload() {
    _sales = salesForFigures();
    _wholeSale = wholeSale;
    _products = ProductsRepo::list();
    index();
}

void ReportFigures::index() {
    _saleMoments.clear();
    _saleMoments.reserve(_sales.size());
    for (const Record& sale : _sales) {
        _saleMoments.push_back(saleWallMoment(sale));
    }
    _expiryDays.clear();
    _expiryDays.reserve(_products.size());
    for (const Record& product : _products) {
        const auto date = expiryDate(product);
        _expiryDays.push_back(date ? std::optional<qint64>(dayNumber(*date)) : std::nullopt);
    }
    pickRecentSales();
}

std::vector<const Record*> ReportFigures::_todaySales(const QDateTime& now) const {
    const qint64 today = todayOf(now);
    std::vector<const Record*> sales;
    for (std::size_t i = 0; i < _sales.size(); ++i) {
        if (_saleMoments[i] && wallDay(*_saleMoments[i]) == today) {
            sales.push_back(&_sales[i]);
        }
    }
    return sales;
}

double ReportFigures::_todayTotal(const QDateTime& now) const {
    double total = 0.0;
    for (const Record* sale : _todaySales(now)) {
        total += saleTotal(*sale);
    }
    return total;
}

PaymentTotals ReportFigures::_todayByPay(const QDateTime& now) const {
    PaymentTotals totals;
    for (const Record* sale : _todaySales(now)) {
        const QString code = reportText(*sale, "paymentMethod");
        const auto entry = std::find_if(totals.begin(), totals.end(),
                                        [&](const auto& e) { return e.first == code; });
        if (entry == totals.end()) {
            totals.emplace_back(code, saleTotal(*sale));
        } else {
            entry->second += saleTotal(*sale);
        }
    }
    return totals;
}

std::vector<const Record*> ReportFigures::productsByExpiry(qint64 firstDay, qint64 lastDay) const {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < _products.size(); ++i) {
        if (_expiryDays[i] && *_expiryDays[i] >= firstDay && *_expiryDays[i] <= lastDay) {
            kept.push_back(i);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [this](std::size_t a, std::size_t b) {
        return *_expiryDays[a] < *_expiryDays[b];
    });
    std::vector<const Record*> products;
    products.reserve(kept.size());
    for (const std::size_t i : kept) {
        products.push_back(&_products[i]);
    }
    return products;
}

std::vector<const Record*> ReportFigures::_expired(const QDateTime& now) const {
    return productsByExpiry(std::numeric_limits<qint64>::min(), todayOf(now) - 1);
}

std::vector<const Record*> ReportFigures::_expiringSoon(const QDateTime& now) const {
    // Counted in calendar days, so that the window always holds warning days + 1 dates.
    const qint64 today = todayOf(now);
    return productsByExpiry(today, saturatingAdd(today, _thresholds.expiryWarnDays));
}

std::vector<const Record*> ReportFigures::_lowStock() const {
    std::vector<std::pair<qint64, const Record*>> kept;
    for (const Record& product : _products) {
        const qint64 stock = wholeStock(product);
        if (stock <= _thresholds.lowStock) {
            kept.emplace_back(stock, &product);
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
    std::vector<std::size_t> order(_sales.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto key = [this](std::size_t i) { return _saleMoments[i].value_or(0); };
    // Of equal moments the one later in the list comes first, so the order is always the same.
    const auto newer = [&](std::size_t a, std::size_t b) {
        const WallMicros ka = key(a);
        const WallMicros kb = key(b);
        return ka != kb ? ka > kb : a > b;
    };
    const std::size_t count = std::min(kRecentSales, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
                      order.end(), newer);
    _recent.clear();
    _recent.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Record& sale = _sales[order[i]];
        std::optional<Record> whole = _wholeSale ? _wholeSale(sale) : std::nullopt;
        _recent.push_back(whole ? std::move(*whole) : sale);
    }
}

std::vector<const Record*> ReportFigures::_recentSales() const {
    std::vector<const Record*> sales;
    sales.reserve(_recent.size());
    for (const Record& sale : _recent) {
        sales.push_back(&sale);
    }
    return sales;
}

QDateTime ReportFigures::recentMoment(const Record& sale) {
    return wallToDateTime(saleWallMoment(sale).value_or(0));
}

double ReportFigures::saleTotal(const Record& sale) {
    const Value* total = numberField(sale, "total");
    return total == nullptr ? 0.0 : total->toDouble();
}

qint64 ReportFigures::wholeStock(const Record& product) {
    const Value* stock = numberField(product, "stock");
    return stock == nullptr ? 0 : stock->toWhole();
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
    return dayNumber(*date) - todayOf(now);
}

}  // namespace velastra
