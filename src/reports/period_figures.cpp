/*
 * Adds up a period's sales, payments, costs and expenses, and words the margin for the summary.
 * periodFigures walks the unvoided sales once, taking totals from the loaded figures and reading
 * each whole record only for its items, which addItems spreads over the products. Sums stay in
 * whole cents until they are turned into text or payment totals. The margin rests only on items
 * with a complete cost, which is why the sales without one are reported beside it.
 */
#include "period_figures.h"

#include <QHash>

#include <algorithm>

#include "common/money.h"
#include "common/shared_edits.h"
#include "common/utils.h"
#include "reports/sale_moment.h"
#include "till/sale_lines.h"

namespace velastra {
namespace {

// What a sale's items need of their product as stored now.
struct ProductNow {
    QString name;
    qint64 unitsPerBox = 1;
};

// Adds one sale's items to the running totals. `index` maps a product id to its place in
// `products`, so the two must grow together and `products` must not be reordered between calls.
void addItems(const Record& sale, const QHash<QString, ProductNow>& catalogue,
              std::vector<ProductSales>& products, QHash<QString, std::size_t>& index,
              PeriodFigures& figures) {
    const Value* items = sale.get("items");
    if (items == nullptr || !items->isList()) {
        return;
    }
    for (const Value& element : items->list()) {
        if (!element.isMap()) {
            continue;
        }
        const Record& item = element.map();
        const QString id = fieldText(item, "productId");
        QString name = fieldText(item, "name");
        // A product no longer in the catalogue gives the default entry: an empty name and 1 unit
        // per box.
        const ProductNow product = catalogue.value(id);
        if (isBoxItem(item, product.name)) {
            name.chop(QLatin1String(kBoxLineSuffix).size());
        }
        auto found = index.constFind(id);
        // The name comes from the first item met with this id; later items add to the entry even
        // if they were sold under another name.
        if (found == index.constEnd()) {
            found = index.insert(id, products.size());
            products.push_back({id, name, 0, 0});
        }
        ProductSales& entry = products[*found];
        const qint64 units = itemUnits(item, product.name, product.unitsPerBox);
        const qint64 cents = money::toCents(fieldReal(item, "lineTotal"));
        entry.units += units;
        entry.cents += cents;
        const std::vector<LotUnits> lots = itemLots(item);
        qint64 costed = 0;
        for (const LotUnits& lot : lots) {
            costed += lot.units;
        }
        // The lots must account for exactly the units sold. If 12 units were sold and the lots
        // name only 10, the whole line stays out of both cost and costed sales, because a partial
        // cost against the full price would inflate the margin.
        if (const std::optional<double> cost = costOf(lots);
            !lots.empty() && cost && costed == units) {
            figures.costCents += money::toCents(*cost);
            figures.costedSalesCents += cents;
        }
    }
}

}  // namespace

// `whole` must not be zero, as the division has no guard; 344 of 1000 gives "34.4%".
QString percentText(qint64 part, qint64 whole) {
    return QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 'f', 1) +
           QLatin1Char('%');
}

// The two percentages have different bases. With sales of 1000 cents, 800 of them costed at 600,
// the margin is 200 of 800, or 25.0%, and the sales without cost are 200 of 1000, or 20.0%.
QString marginText(const PeriodFigures& figures) {
    if (figures.costedSalesCents == 0) {
        return QStringLiteral("Margem bruta: sem custo conhecido neste período.");
    }
    QString text = QStringLiteral("Custo das vendas: ") +
                   Utils::money(money::fromCents(figures.costCents)) +
                   QStringLiteral(" • Margem bruta: ") +
                   Utils::money(money::fromCents(figures.marginCents())) + QStringLiteral(" (") +
                   percentText(figures.marginCents(), figures.costedSalesCents) + QLatin1Char(')');
    if (figures.uncostedSalesCents() > 0) {
        text += QStringLiteral(" • Vendas sem custo conhecido: ") +
                Utils::money(money::fromCents(figures.uncostedSalesCents())) +
                QStringLiteral(" (") +
                percentText(figures.uncostedSalesCents(), figures.salesCents) +
                QStringLiteral(" do total, fora da margem)");
    }
    return text;
}

std::optional<qint64> expenseDay(const Record& expense) {
    const QDateTime moment = Utils::parseTimestamp(fieldText(expense, "date"));
    if (!moment.isValid()) {
        return std::nullopt;
    }
    // Converted to local time before the date is taken: 23:30 UTC falls on the next day where the
    // clock is an hour ahead.
    return dayNumber(moment.toLocalTime().date());
}

std::vector<Record> expensesWithin(const std::vector<Record>& expenses, const ReportPeriod& period,
                                   const std::optional<QString>& till) {
    const qint64 first = dayNumber(period.first);
    const qint64 last = dayNumber(period.last);
    std::vector<Record> within;
    for (const Record& expense : expenses) {
        const std::optional<qint64> day = expenseDay(expense);
        // Both ends of the period count. An empty till code is still a filter, matching expenses
        // with an empty till field; only an absent one lets every till through.
        if (day && *day >= first && *day <= last &&
            (!till || fieldText(expense, kTillField) == *till)) {
            within.push_back(expense);
        }
    }
    // Compares the stored date texts, not parsed moments; equal texts keep their incoming order.
    std::stable_sort(within.begin(), within.end(), [](const Record& a, const Record& b) {
        return fieldText(a, "date") < fieldText(b, "date");
    });
    return within;
}

PeriodFigures periodFigures(const ReportFigures& figures, const ReportPeriod& period,
                            const std::vector<Record>& expenses) {
    PeriodFigures result;
    result.period = period;
    const qint64 firstDay = dayNumber(period.first);
    const qint64 lastDay = dayNumber(period.last);
    // A negative day count is raised to 0, since the cast to an unsigned size would otherwise ask
    // for an enormous vector.
    result.centsByDay.assign(static_cast<std::size_t>(std::max<qint64>(period.dayCount(), 0)), 0);

    QHash<QString, ProductNow> catalogue;
    for (const Record& product : figures.products()) {
        // A missing, zero or negative box size becomes 1, so a box sale never counts as no units.
        catalogue.insert(fieldText(product, "id"),
                         {fieldText(product, "name"),
                          std::max<qint64>(fieldWhole(product, "unitsPerBox", 0), 1)});
    }
    QHash<QString, std::size_t> index;
    std::vector<ProductSales> products;
    std::vector<std::pair<QString, qint64>> byPayCents;
    for (const std::size_t position : figures.positionsBetween(firstDay, lastDay, false)) {
        const qint64 cents = money::toCents(figures.totalAt(position));
        result.salesCents += cents;
        ++result.saleCount;
        // The day's distance from the first day is the index: with a period starting on day 100, a
        // sale on day 102 goes to entry 2. This relies on positionsBetween returning only days
        // within the period.
        result.centsByDay[static_cast<std::size_t>(figures.dayAt(position) - firstDay)] += cents;
        const QString& code = figures.paymentAt(position);
        // A plain list searched in sequence keeps the codes in the order they first occur, which a
        // hash would lose.
        const auto entry = std::find_if(byPayCents.begin(), byPayCents.end(),
                                        [&](const auto& e) { return e.first == code; });
        if (entry == byPayCents.end()) {
            byPayCents.emplace_back(code, cents);
        } else {
            entry->second += cents;
        }
        addItems(figures.readSale(position), catalogue, products, index, result);
    }
    for (const auto& [code, cents] : byPayCents) {
        result.byPay.emplace_back(code, money::fromCents(cents));
    }
    // Uses the till chosen for the sales, so that the net figure subtracts expenses of the same
    // till.
    for (const Record& expense : expensesWithin(expenses, period, figures.chosenTill())) {
        result.expensesCents += money::toCents(fieldReal(expense, "amount"));
    }
    // Sorting makes the places held in `index` stale, so it has to wait until the last sale has
    // been added. The cut to the top products follows, once the order is known.
    std::sort(products.begin(), products.end(), [](const ProductSales& a, const ProductSales& b) {
        if (a.units != b.units) {
            return a.units > b.units;
        }
        if (a.cents != b.cents) {
            return a.cents > b.cents;
        }
        return a.name < b.name;
    });
    if (products.size() > kTopProducts) {
        products.resize(kTopProducts);
    }
    result.topProducts = std::move(products);
    return result;
}

}  // namespace velastra
