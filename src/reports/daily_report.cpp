/*
 * Turns loaded figures into the texts of the daily report, without any layout. Each table helper
 * gets records that ReportFigures has already selected and adds rows in the order given; none of
 * them picks or sorts. dailyReport hands one `now` to the figures that depend on the day, so the
 * summary and the expiry tables agree on the date even around midnight, and then appends cost and
 * margin rows to the finished summary. The texts of a row must follow the order of its section's
 * headers, because the PDF tables match cells to columns by position.
 */
#include "daily_report.h"

#include "common/labels.h"
#include "common/money.h"
#include "common/utils.h"
#include "common/voided_sale.h"
#include "reports/period_figures.h"

namespace velastra {
namespace {

const QString kNoDate = QStringLiteral("—");

// A product without an expiry date gets the dash, so its cell is never left blank.
QString expiryText(const Record& product) {
    const auto date = ReportFigures::expiryDate(product);
    return date ? Utils::dateYmd(*date) : kNoDate;
}

// Counts the entries of `items`, whatever quantity an entry stands for: two entries give 2. A
// missing `items`, or one that is not a list, gives 0 instead of failing.
qsizetype itemCount(const Record& sale) {
    const Value* items = sale.get("items");
    return items != nullptr && items->isList() ? static_cast<qsizetype>(items->list().size()) : 0;
}

// Only the parts that are filled in are joined, so a shop with just a phone gets no stray
// separator, and one with neither gets an empty text.
QString contactLine(const ReportShop& shop) {
    QStringList parts;
    if (!shop.address.isEmpty()) {
        parts << shop.address;
    }
    if (!shop.phone.isEmpty()) {
        parts << QStringLiteral("Tel: ") + shop.phone;
    }
    return parts.join(QStringLiteral(" · "));
}

// The total is added up from the sales themselves, while the payment rows come ready summed in
// `byPay`; the caller must take both from the same day for the rows to add up to the total.
ReportSection summary(const std::vector<const Record*>& todaySales, const PaymentTotals& byPay) {
    double total = 0.0;
    for (const Record* sale : todaySales) {
        total += ReportFigures::saleTotal(*sale);
    }
    ReportSection section{
        QStringLiteral("Resumo do Dia"), {QStringLiteral("Métrica"), QStringLiteral("Valor")}, {}};
    section.rows.push_back({QStringLiteral("Total do Dia"), Utils::money(total)});
    section.rows.push_back(
        {QStringLiteral("Talões"), QString::number(static_cast<qsizetype>(todaySales.size()))});
    for (const auto& [code, amount] : byPay) {
        section.rows.push_back({paymentLabel(code), Utils::money(amount)});
    }
    return section;
}

ReportSection recentSales(const std::vector<const Record*>& sales, const UserNames& userNames) {
    // The 20 in the title is plain text: every sale passed in gets a row, so the limit has to be
    // kept by whoever selects the sales.
    ReportSection section{
        QStringLiteral("Vendas Recentes (máx. 20)"),
        {QStringLiteral("#"), QStringLiteral("Data/Hora"), QStringLiteral("Operador"),
         QStringLiteral("Pagamento"), QStringLiteral("Itens"), QStringLiteral("Total")},
        {}};
    for (const Record* sale : sales) {
        const QDateTime moment = ReportFigures::recentMoment(*sale);
        QString payment = paymentLabel(reportText(*sale, "paymentMethod"));
        // A voided sale keeps its row and its total here; the mark after the payment is what tells
        // it apart.
        if (isVoided(*sale)) {
            payment += QStringLiteral(" (") + QString::fromUtf8(kVoidedMark) + QLatin1Char(')');
        }
        section.rows.push_back({
            receiptLabel(*sale),
            Utils::dateYmd(moment) + QLatin1Char(' ') + Utils::timeHm(moment),
            saleUserName(userNames, reportText(*sale, "userId")),
            payment,
            QString::number(itemCount(*sale)),
            Utils::money(ReportFigures::saleTotal(*sale)),
        });
    }
    return section;
}

ReportSection lowStock(const std::vector<const Record*>& products, qint64 threshold) {
    // The title states the limit it is given, so the caller must pass the same threshold that
    // selected the products.
    ReportSection section{
        QStringLiteral("Stock — Baixo (≤ %1)").arg(threshold),
        {QStringLiteral("Produto"), QStringLiteral("Stock"), QStringLiteral("Validade")},
        {}};
    for (const Record* product : products) {
        // Said after the name: the stock's column is narrow.
        QString name = reportText(*product, "name");
        if (ReportFigures::needsCount(*product)) {
            name += QStringLiteral(" — ") + QString::fromUtf8(kNeedsCount);
        }
        section.rows.push_back({name, ReportFigures::stockText(*product), expiryText(*product)});
    }
    return section;
}

// `sign` turns the days to expiry into the days the column counts: -1 for days overdue.
ReportSection expiryTable(const QString& title, const QString& daysHeader,
                          const std::vector<ExpiringLot>& lots, qint64 sign) {
    ReportSection section{title,
                          {QStringLiteral("Produto"), QStringLiteral("Lote"),
                           QStringLiteral("Unid."), QStringLiteral("Validade"), daysHeader},
                          {}};
    for (const ExpiringLot& lot : lots) {
        // Both the product pointer and the expiry are read without a check: each lot passed in
        // must have them. With `sign` -1, a lot whose daysLeft is -3 shows 3 days overdue; with 1,
        // a lot with 5 days left shows 5.
        section.rows.push_back({reportText(*lot.product, "name"), lot.lot.code,
                                QString::number(lot.lot.units), Utils::dateYmd(*lot.lot.expiry),
                                QString::number(sign * lot.daysLeft)});
    }
    return section;
}

}  // namespace

DailyReport dailyReport(const ReportFigures& figures, const ReportShop& shop,
                        const UserNames& userNames, const QDateTime& now) {
    DailyReport report;
    report.title = shop.name + QStringLiteral(" — Relatório");
    report.dateLine = QStringLiteral("Data: ") + Utils::dateYmd(now.toLocalTime());
    report.contactLine = contactLine(shop);
    if (!shop.nuit.isEmpty()) {
        report.nuitLine = QStringLiteral("NUIT: ") + shop.nuit;
    }
    if (const std::optional<QString>& till = figures.chosenTill()) {
        report.tillLine = tillLabel(*till);
    }
    report.summary = summary(figures._todaySales(now), figures._todayByPay(now));
    // The day's cost and margin, once some of its sales have a known cost.
    const QDate today = now.toLocalTime().date();
    // A period that starts and ends today, in local time like the date line above.
    const PeriodFigures day = periodFigures(figures, {today, today}, {});
    // Without any costed sales the three rows are left out, which also keeps the base of the
    // percentage above zero.
    if (day.costedSalesCents > 0) {
        report.summary.rows.push_back(
            {QStringLiteral("Custo das vendas"), Utils::money(money::fromCents(day.costCents))});
        // The percentage is taken of the costed sales, not of the day's total: with 1000 sold, 800
        // of it costed at 600, the margin is 200 out of 800, a quarter.
        report.summary.rows.push_back(
            {QStringLiteral("Margem bruta"),
             Utils::money(money::fromCents(day.marginCents())) + QStringLiteral(" (") +
                 percentText(day.marginCents(), day.costedSalesCents) + QLatin1Char(')')});
        // Shown only when part of the day has no cost, so the reader knows that the margin leaves
        // those sales out.
        if (day.uncostedSalesCents() > 0) {
            report.summary.rows.push_back(
                {QStringLiteral("Vendas sem custo conhecido"),
                 Utils::money(money::fromCents(day.uncostedSalesCents()))});
        }
    }
    report.recentSales = recentSales(figures._recentSales(), userNames);
    report.lowStock = lowStock(figures._lowStock(), figures.lowStockThreshold());
    report.expired = expiryTable(QStringLiteral("Stock — Expirados"),
                                 QStringLiteral("Dias de Atraso"), figures._expired(now), -1);
    report.expiringSoon =
        expiryTable(QStringLiteral("Stock — A expirar (≤ %1 dias)").arg(figures.expiryWarnDays()),
                    QStringLiteral("Dias Restantes"), figures._expiringSoon(now), 1);
    return report;
}

}  // namespace velastra
