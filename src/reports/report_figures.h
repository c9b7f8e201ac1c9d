#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/record_access.h"
#include "products/lots.h"
#include "reports/payment_codes.h"
#include "reports/report_settings.h"
#include "reports/sale_digest.h"
#include "reports/sale_moment.h"

namespace velastra {

class Shop;

// What a file of one till's figures adds to its name: "A_", "sem_caixa_" for the sales made
// before the till was linked, nothing for the whole shop.
QString tillNamePart(const std::optional<QString>& till);

// Said of a product whose stock is below zero, in the lists and the daily report.
inline constexpr const char* kNeedsCount = "Contagem necessária";

// A field as text, numbers in their text form; the empty text when missing or null.
QString reportText(const Record& record, const char* field);

// Totals per payment code, in the order in which each code first occurs.
using PaymentTotals = std::vector<std::pair<QString, double>>;

// One lot of a product in the expiry lists: a product without lots of its own is its one
// lot, with its stock and expiry.
struct ExpiringLot {
    const Record* product = nullptr;
    Lot lot;
    // The whole days from the local date of the list to the lot's expiry: negative once it
    // has expired.
    qint64 daysLeft = 0;
};

// The figures of the reports, derived from every sale and every product as last loaded and
// from the two alert thresholds. Every figure is computed again on each call against the
// moment given (the clock's now by default); only what each record says of itself (a sale's
// moment, total and payment method, a product's expiry date) is read once, when the lists
// are loaded. The facts of years of sales come from the digest noted while the sales box
// opened; a sale is read whole only when a figure hands it out (today's and the recent sales).
//
// Records come back as pointers that stay valid until the figures are loaded again or
// destroyed.
//
// A `total` or `stock` that is present but not a number is refused with std::runtime_error
// naming the record; a sale whose moment cannot be read is left out of today's figures.
class ReportFigures final {
public:
    ReportFigures() = default;
    // `sales` oldest first and `products` by name, as their repositories list them.
    ReportFigures(std::vector<Record> sales, std::vector<Record> products,
                  ReportThresholds thresholds = {});

    // Every sale and every product of the shop from their repositories, with the stored
    // thresholds; the sales are read from that shop as long as the figures are used.
    static ReportFigures load(Shop& shop);
    // Reads the two lists again, keeping the thresholds.
    void reload();

    std::size_t saleCount() const { return _order.size(); }

    // Positions (oldest first) of the sales whose moment falls on a local day from `firstDay`
    // to `lastDay` (day numbers as dayNumber gives them, both included); voided sales only
    // when `withVoided`.
    std::vector<std::size_t> positionsBetween(qint64 firstDay, qint64 lastDay,
                                              bool withVoided) const;
    // What the figures read of the sale at a position.
    double totalAt(std::size_t position) const { return facts(position).total; }
    const QString& paymentAt(std::size_t position) const {
        return _payments.code(facts(position).payment);
    }
    qint64 dayAt(std::size_t position) const;
    bool voidedAt(std::size_t position) const { return facts(position).voided; }
    // The receipt number at a position, or SaleFacts::kOtherReceiptNo, and its till's code (the
    // empty text when the till is not linked).
    std::int64_t receiptNoAt(std::size_t position) const { return facts(position).receiptNo; }
    const QString& tillAt(std::size_t position) const { return _tills.code(facts(position).till); }
    // The codes of the tills that made the sales, in order (the empty text for sales made before
    // a till was linked).
    std::vector<QString> tillCodes() const;
    // The sales of one till only (nothing: those of every till). Every figure of sales follows
    // the choice, and it stays through a reload; products are the shop's whatever the choice.
    void chooseTill(std::optional<QString> code);
    const std::optional<QString>& chosenTill() const { return _chosenTill; }
    // The whole sale at a position, read afresh: for figures that walk many sales once.
    Record readSale(std::size_t position) const;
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
    // The lots (lots.h) whose expiry date is before the local date of `now`, earliest first.
    std::vector<ExpiringLot> _expired(const QDateTime& now = clock::now()) const;
    // The lots whose expiry date lies from the local date of `now` to that date plus the
    // warning days, both ends included, earliest first.
    std::vector<ExpiringLot> _expiringSoon(const QDateTime& now = clock::now()) const;
    // Products whose whole stock is at or below the threshold, lowest first.
    std::vector<const Record*> _lowStock() const;
    // The 20 newest sales (all when fewer), newest first; a sale without a moment counts as
    // sold at 1970-01-01 00:00.
    std::vector<const Record*> _recentSales() const;

    // The moment by which a sale is placed among the recent ones.
    static QDateTime recentMoment(const Record& sale);
    // `total` as a real; 0 when missing.
    static double saleTotal(const Record& sale);
    // `stock` as a whole number, any fraction dropped toward zero; 0 when missing; nothing when
    // it holds something else (a text written by hand or by an older program).
    static std::optional<qint64> wholeStock(const Record& product);
    // The stock as the lists show it: the number, or "ilegível" and what is stored instead.
    static QString stockText(const Record& product);
    // Below zero: tills linked to one server sold the same last units while offline. The stock
    // is kept as its movements make it, and the shelf has to be counted.
    static bool needsCount(const Record& product);
    // The expiry date of a product: `expiry` as text read by ProductsRepo::parseDate.
    static std::optional<QDate> expiryDate(const Record& product);

    // The whole days from the local date of `now` to the expiry date: 0 when the product
    // expires that day, negative once it has expired. Nothing without an expiry date.
    static std::optional<qint64> daysToExpiry(const Record& product, const QDateTime& now);

private:
    using SaleItems = RecordDigest<SaleGatherer>::Items;

    const SaleFacts& facts(std::size_t position) const {
        return (*_sales)[_order[position]].fact.sale;
    }
    void loadSales();
    void pickRecentSales();
    void indexProducts();
    std::vector<std::size_t> todayPositions(const QDateTime& now) const;
    bool ofChosenTill(std::size_t position) const;
    const Record* wholeSale(std::size_t position) const;
    std::vector<ExpiringLot> lotsByExpiry(qint64 firstDay, qint64 lastDay, qint64 today) const;

    // The sales' facts as the digest of the sales box gave them (each with where the sale
    // lies), or made from the sales given; and their positions there, oldest first.
    std::shared_ptr<const SaleItems> _sales = std::make_shared<SaleItems>();
    std::vector<std::size_t> _order;
    Shop* _shop = nullptr;            // where the sales are read from, unless given
    std::vector<Record> _givenSales;  // one per sale when given
    PaymentCodes _payments;
    PaymentCodes _tills;
    std::optional<QString> _chosenTill;
    std::vector<std::size_t> _recent;  // positions, newest first
    // Sales built whole so far, by position; nodes never move, so pointers stay valid.
    mutable std::map<std::size_t, Record> _wholeSales;
    std::vector<Record> _products;
    ReportThresholds _thresholds;
    // Every dated lot of every product with its day number, earliest first.
    struct DatedLot {
        std::size_t product;
        Lot lot;
        qint64 day;
    };
    std::vector<DatedLot> _datedLots;
};

}  // namespace velastra
