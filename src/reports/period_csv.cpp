/*
 * Turns sales, expenses and stock into CSV files held in memory, then saves a set of them in one
 * folder. Each builder collects rows of text under a header row, passes them to csv::file for the
 * bytes and pairs these with a file name. Nothing is written to disk until exportPeriodCsv hands
 * the finished files to the share service. Amounts go through csv::decimal and days through
 * Utils::dateYmd, so the three files share one format.
 */
#include "period_csv.h"

#include <QDir>

#include "common/labels.h"
#include "common/money.h"
#include "common/payment_ref.h"
#include "common/repo_error.h"
#include "common/utils.h"
#include "products/products_repo.h"
#include "reports/csv_text.h"
#include "reports/period_figures.h"
#include "reports/sale_moment.h"
#include "till/sale_lines.h"

namespace velastra {
namespace {

// The prefix already ends in an underscore or in the till's part of the name; both the first and
// the last day of the period follow it.
QString periodName(const QString& prefix, const ReportPeriod& period) {
    return prefix + Utils::dateYmd(period.first) + QLatin1Char('_') + Utils::dateYmd(period.last) +
           QStringLiteral(".csv");
}

// The fallback replaces only an id absent from the map; a known user with an empty name stays
// empty.
QString userName(const UserNames& names, const QString& id, const char* unknown) {
    return names.value(id, QString::fromUtf8(unknown));
}

}  // namespace

// The fields of the sale are read once, outside the item loop, and repeated on each of its rows,
// so every row can be read alone. A sale with three items gives three rows with the same receipt,
// payment and user.
CsvExport salesCsv(const ReportFigures& figures, const ReportPeriod& period,
                   const UserNames& userNames) {
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("Data"), QStringLiteral("Recibo"), QStringLiteral("Produto"),
                    QStringLiteral("Quantidade"), QStringLiteral("Preço unitário"),
                    QStringLiteral("Total da linha"), QStringLiteral("Pagamento"),
                    QStringLiteral("Utilizador"), QStringLiteral("Anulada"),
                    QString::fromUtf8(kPaymentRefCaption), QStringLiteral("Custo")});
    // The last argument keeps voided sales in the list; the "Anulada" column is what tells them
    // apart, so a sum over the file has to filter on it.
    for (const std::size_t position :
         figures.positionsBetween(dayNumber(period.first), dayNumber(period.last), true)) {
        const Record sale = figures.readSale(position);
        const QString date = Utils::dateYmd(dateOfDay(figures.dayAt(position)));
        const QString receipt = receiptLabel(sale);
        const QString payment = paymentLabel(reportText(sale, "paymentMethod"));
        const QString user = saleUserName(userNames, reportText(sale, "userId"));
        const QString reference = paymentRefOf(sale);
        const QString voided =
            figures.voidedAt(position) ? QStringLiteral("Sim") : QStringLiteral("Não");
        const Value* items = sale.get("items");
        // Without a list of items a sale leaves no row at all, not even one with its total.
        if (items == nullptr || !items->isList()) {
            continue;
        }
        for (const Value& element : items->list()) {
            if (!element.isMap()) {
                continue;
            }
            const Record& item = element.map();
            const std::vector<LotUnits> lots = itemLots(item);
            const std::optional<double> cost = costOf(lots);
            // "Custo" stays empty both when costOf gives nothing and when the item names no lots,
            // so an unknown cost is not mistaken for a cost of zero.
            rows.push_back({date, receipt, reportText(item, "name"),
                            QString::number(fieldWhole(item, "qty", 0)),
                            csv::decimal(fieldReal(item, "price")),
                            csv::decimal(fieldReal(item, "lineTotal")), payment, user, voided,
                            reference, cost && !lots.empty() ? csv::decimal(*cost) : QString()});
        }
    }
    return {periodName("vendas_" + tillNamePart(figures.chosenTill()), period), csv::file(rows)};
}

// Selection by day and till, and the order of the rows, come from expensesWithin, which
// periodFigures also uses, so the file lists the same expenses that make up the period's total for
// that till.
CsvExport expensesCsv(const std::vector<Record>& expenses, const ReportPeriod& period,
                      const UserNames& userNames, const std::optional<QString>& till) {
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("Data"), QStringLiteral("Descrição"), QStringLiteral("Valor"),
                    QStringLiteral("Utilizador")});
    for (const Record& expense : expensesWithin(expenses, period, till)) {
        // Only expenses with a day are within a period.
        rows.push_back({Utils::dateYmd(dateOfDay(expenseDay(expense).value_or(0))),
                        fieldText(expense, "description"),
                        csv::decimal(fieldReal(expense, "amount")),
                        userName(userNames, fieldText(expense, "userId"), "Desconhecido")});
    }
    return {periodName("despesas_" + tillNamePart(till), period), csv::file(rows)};
}

// Builds a list of lots for each product first, so that one loop can write the rows whether or not
// the product keeps lots. Every product gets at least one row.
CsvExport stockCsv(const std::vector<Record>& products, const QDate& today) {
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("Produto"), QStringLiteral("Código de barras"),
                    QStringLiteral("Stock"), QStringLiteral("Preço unitário"),
                    QStringLiteral("Valor em stock"), QStringLiteral("Validade"),
                    QStringLiteral("Lote"), QStringLiteral("Custo unitário"),
                    QStringLiteral("Valor ao custo")});
    for (const Record& product : products) {
        const double price = fieldReal(product, "priceUnit");
        // One line per lot; a product without lots of its own is its one lot, as before.
        std::vector<Lot> lots;
        if (keepsLots(product)) {
            for (Lot& lot : lotsOf(product)) {
                // Used-up lots are dropped, but a lot with negative units is kept and shows as a
                // negative stock and value.
                if (lot.units != 0) {
                    lots.push_back(std::move(lot));
                }
            }
            // With all lots at zero, a single unnamed row with 0 units keeps the product in the
            // file.
            if (lots.empty()) {
                lots.push_back(Lot{QString(), ReportFigures::expiryDate(product), 0, std::nullopt});
            }
        } else {
            lots.push_back(Lot{QString(), ReportFigures::expiryDate(product),
                               fieldWhole(product, "stock", 0), std::nullopt});
        }
        for (const Lot& lot : lots) {
            // The price is turned into cents before multiplying, so the value matches the unit
            // price in cents: 1.25 for 12 units is 125 × 12 = 1500 cents, or 15.00. The cost below
            // is multiplied first and converted after, so fractions of a cent per unit still
            // count: 0.125 for 8 units gives 1.00.
            const qint64 valueCents = money::toCents(price) * lot.units;
            rows.push_back({fieldText(product, "name"), fieldText(product, kBarcodeField),
                            QString::number(lot.units), csv::decimal(price),
                            csv::decimal(money::fromCents(valueCents)),
                            lot.expiry ? Utils::dateYmd(*lot.expiry) : QString(), lot.code,
                            lot.unitCost ? csv::decimal(*lot.unitCost) : QString(),
                            lot.unitCost ? csv::decimal(money::fromCents(money::toCents(
                                               *lot.unitCost * static_cast<double>(lot.units))))
                                         : QString()});
        }
    }
    return {QStringLiteral("stock_") + Utils::dateYmd(today) + QStringLiteral(".csv"),
            csv::file(rows)};
}

// A failure becomes a message here instead of reaching the caller, provided it derives from
// std::exception. The caller therefore has to tell a declined folder, which gives nothing, from a
// text, which may report success or failure.
std::optional<QString> exportPeriodCsv(const std::vector<CsvExport>& files,
                                       ShareService& shareService) {
    std::optional<QString> folder;
    try {
        folder = shareService.saveFilesInFolder(files);
    } catch (const std::exception& error) {
        return QStringLiteral("Falha ao exportar: ") + errorText(error);
    }
    if (!folder) {
        return std::nullopt;
    }
    QStringList names;
    for (const CsvExport& file : files) {
        names << file.fileName;
    }
    return QStringLiteral("Ficheiros guardados em ") + QDir::toNativeSeparators(*folder) +
           QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

}  // namespace velastra
