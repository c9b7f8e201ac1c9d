#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "common/record_access.h"
#include "reports/report_figures.h"
#include "reports/report_period.h"

namespace velastra {

// One product's sales over a period: units taken from stock and their value.
struct ProductSales {
    QString productId;
    QString name;  // as sold, without the box line's " (Caixa)"
    qint64 units = 0;
    qint64 cents = 0;
};

// What the owner reads of a period. Voided sales count in none of it; sums are made in
// cents, so that each figure is the sum of the amounts as shown.
struct PeriodFigures {
    ReportPeriod period;
    qint64 salesCents = 0;
    std::size_t saleCount = 0;
    PaymentTotals byPay;  // in the order in which each code first occurs
    qint64 expensesCents = 0;
    qint64 netCents() const { return salesCents - expensesCents; }
    // The cost of the goods sold, from the unit costs of the lots their units came from, and
    // the sales it is the cost of: an item counts only when every one of its units' cost is
    // known, so the margin is made over those sales alone.
    qint64 costCents = 0;
    qint64 costedSalesCents = 0;
    qint64 marginCents() const { return costedSalesCents - costCents; }
    qint64 uncostedSalesCents() const { return salesCents - costedSalesCents; }
    // At most 20, most units first (then most value, then by name).
    std::vector<ProductSales> topProducts;
    // One entry per day of the period, first day first.
    std::vector<qint64> centsByDay;
};

inline constexpr std::size_t kTopProducts = 20;

// The period's cost of the goods sold and gross margin as the summary says them, and how much
// of the sales had no known cost; "Margem bruta: sem custo conhecido neste período." when none
// had one.
QString marginText(const PeriodFigures& figures);
// `part` as a percentage of `whole` with one decimal: "34.4%".
QString percentText(qint64 part, qint64 whole);

// The figures of `period` from the sales as loaded in `figures` and from `expenses` (records
// with `date` and `amount`, in any order). A box item counts its quantity times the units per
// box of the product in `figures.products()`, or 1 when the product is gone. Reads the whole
// record of the period's sales only.
PeriodFigures periodFigures(const ReportFigures& figures, const ReportPeriod& period,
                            const std::vector<Record>& expenses);

// The local day (as dayNumber gives it) of an expense's `date`; nothing when it is no date.
std::optional<qint64> expenseDay(const Record& expense);
// The expenses dated within the period (by the local day of their `date`), oldest first; only
// those recorded at `till` when one is given (the empty code: before the till was linked).
std::vector<Record> expensesWithin(const std::vector<Record>& expenses, const ReportPeriod& period,
                                   const std::optional<QString>& till = {});

}  // namespace velastra
