/*
 * Turns the figures of a chain of branches into four CSV files: a summary by branch, the payments,
 * the sales by day and the top products. chainCsv builds a table of text rows for each, headings
 * first, and named makes a file of it. The figures arrive already added up; the subtraction of a
 * branch's expenses from its sales is done here.
 */
#include "chain_figures.h"

#include "common/labels.h"
#include "common/money.h"
#include "common/utils.h"
#include "reports/csv_text.h"
#include "reports/sale_moment.h"

namespace velastra {

namespace {

QString amount(qint64 cents) {
    return csv::decimal(money::fromCents(cents));
}

CsvExport named(const QString& prefix, const QString& scope, const ReportPeriod& period,
                const std::vector<QStringList>& rows) {
    // The name is prefix, scope, first day and last day, so the four files of one call differ by
    // their prefix alone.
    return {prefix + scope + QLatin1Char('_') + Utils::dateYmd(period.first) + QLatin1Char('_') +
                Utils::dateYmd(period.last) + QStringLiteral(".csv"),
            csv::file(rows)};
}

}  // namespace

std::vector<CsvExport> chainCsv(const ChainFigures& chain, const QString& scope) {
    const PeriodFigures& figures = chain.figures;
    std::vector<QStringList> summary = {{QStringLiteral("Filial"), QStringLiteral("Nome"),
                                         QStringLiteral("Vendas"), QStringLiteral("Talões"),
                                         QStringLiteral("Despesas"),
                                         QStringLiteral("Vendas − Despesas")}};
    for (const BranchFigures& branch : chain.branches) {
        summary.push_back({branch.code, branch.name, amount(branch.salesCents),
                           QString::number(branch.saleCount), amount(branch.expensesCents),
                           amount(branch.salesCents - branch.expensesCents)});
    }
    // The totals come from the chain's own figures, not from adding the rows above. The empty
    // second cell keeps the amounts under their headings.
    summary.push_back({QStringLiteral("Total"), QString(), amount(figures.salesCents),
                       QString::number(figures.saleCount), amount(figures.expensesCents),
                       amount(figures.netCents())});

    std::vector<QStringList> payments = {{QStringLiteral("Pagamento"), QStringLiteral("Valor")}};
    for (const auto& [code, total] : figures.byPay) {
        // These totals go to csv::decimal as they are, while the sums in cents pass through amount
        // to be converted first.
        payments.push_back({paymentLabel(code), csv::decimal(total)});
    }

    std::vector<QStringList> days = {{QStringLiteral("Data"), QStringLiteral("Vendas")}};
    const qint64 first = dayNumber(figures.period.first);
    for (std::size_t i = 0; i < figures.centsByDay.size(); ++i) {
        // centsByDay holds no dates: its position counts days from the start of the period, so
        // index 0 is the first day and index 2 falls two days later.
        days.push_back({Utils::dateYmd(dateOfDay(first + static_cast<qint64>(i))),
                        amount(figures.centsByDay[i])});
    }

    std::vector<QStringList> top = {
        {QStringLiteral("Produto"), QStringLiteral("Unidades"), QStringLiteral("Valor")}};
    for (const ProductSales& product : figures.topProducts) {
        top.push_back({product.name, QString::number(product.units), amount(product.cents)});
    }
    return {named(QStringLiteral("resumo_"), scope, figures.period, summary),
            named(QStringLiteral("pagamentos_"), scope, figures.period, payments),
            named(QStringLiteral("vendas_por_dia_"), scope, figures.period, days),
            named(QStringLiteral("mais_vendidos_"), scope, figures.period, top)};
}

}  // namespace velastra
