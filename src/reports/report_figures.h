#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/record_access.h"
#include "reports/report_settings.h"
#include "reports/sale_moment.h"

namespace velastra {

// A field as text, numbers in their text form; the empty text when missing or null.
QString reportText(const Record& record, const char* field);

// Totals per payment code, in the order in which each code first occurs.
using PaymentTotals = std::vector<std::pair<QString, double>>;

// The figures of the reports, derived from every sale and every product as last loaded and
// from the two alert thresholds. Every figure is computed again on each call against the
// moment given (the clock's now by default); only what each record says of itself (a sale's
// moment, a product's expiry date) is read once, when the lists are loaded.
//
// Records come back as pointers into the loaded lists: they stay valid until the figures are
// loaded again or destroyed. Sales may be loaded with only the fields that the figures read;
// the recent sales, which are shown in full, are then fetched whole through a lookup.
//
// A `total` or `stock` that is present but not a number is refused with std::runtime_error
// naming the record; a sale whose moment cannot be read is left out of today's figures.
class ReportFigures final {
public:
    // The whole sale of one read in part; nothing when it can no longer be found.
    using SaleLookup = std::function<std::optional<Record>(const Record& partial)>;

    ReportFigures() = default;
    // `sales` oldest first and `products` by name, as their repositories list them. Without a
    // lookup the recent sales are the records as given.
    ReportFigures(std::vector<Record> sales, std::vector<Record> products,
                  ReportThresholds thresholds = {}, SaleLookup wholeSale = {});

    // Every sale and every product from their repositories, with the stored thresholds.
    static ReportFigures load();
    // Reads the two lists again, keeping the thresholds.
    void reload();

    const std::vector<Record>& sales() const { return _sales; }
    const std::vector<Record>& products() const { return _products; }
    qint64 lowStockThreshold() const { return _thresholds.lowStock; }
    qint64 expiryWarnDays() const { return _thresholds.expiryWarnDays; }
    const ReportThresholds& thresholds() const { return _thresholds; }
    void setThresholds(const ReportThresholds& thresholds) { _thresholds = thresholds; }

    // The sales whose moment falls on the local date of `now`, in list order.
    std::vector<const Record*> _todaySales(const QDateTime& now = clock::now()) const;
    // The sum of their totals; a missing total counts 0.
    double _todayTotal(const QDateTime& now = clock::now()) const;
    // Their totals per `paymentMethod` as text (missing: the empty text).
    PaymentTotals _todayByPay(const QDateTime& now = clock::now()) const;
    // Products whose expiry date is before the local date of `now`, earliest first.
    std::vector<const Record*> _expired(const QDateTime& now = clock::now()) const;
    // Products whose expiry date lies from the local date of `now` to that date plus the
    // warning days, both ends included, earliest first.
    std::vector<const Record*> _expiringSoon(const QDateTime& now = clock::now()) const;
    // Products whose whole stock is at or below the threshold, lowest first.
    std::vector<const Record*> _lowStock() const;
    // The 20 newest sales (all when fewer), newest first, whole; a sale without a moment
    // counts as sold at 1970-01-01 00:00.
    std::vector<const Record*> _recentSales() const;

    // The moment by which a sale is placed among the recent ones.
    static QDateTime recentMoment(const Record& sale);
    // `total` as a real; 0 when missing.
    static double saleTotal(const Record& sale);
    // `stock` as a whole number, any fraction dropped toward zero; 0 when missing.
    static qint64 wholeStock(const Record& product);
    // The expiry date of a product: `expiry` as text read by ProductsRepo::parseDate.
    static std::optional<QDate> expiryDate(const Record& product);

    // The whole days from the local date of `now` to the expiry date: 0 when the product
    // expires that day, negative once it has expired. Nothing without an expiry date.
    static std::optional<qint64> daysToExpiry(const Record& product, const QDateTime& now);

private:
    void index();
    void pickRecentSales();
    std::vector<const Record*> productsByExpiry(qint64 firstDay, qint64 lastDay) const;

    std::vector<Record> _sales;
    std::vector<Record> _products;
    ReportThresholds _thresholds;
    SaleLookup _wholeSale;
    std::vector<Record> _recent;                          // newest first
    std::vector<std::optional<WallMicros>> _saleMoments;  // one per sale
    std::vector<std::optional<qint64>> _expiryDays;       // one per product: its day number
};

}  // namespace velastra
