/*
 * Lists a period's sales newest first and narrows them to a typed receipt number. The typed text
 * is parsed once into a till, a number and the cleaned text, then each sale is tested against
 * these. Most tests need only the loaded figures; the full record is read just for sales whose
 * number is marked as not plain.
 */
#include "period_sales.h"

#include <algorithm>
#include <optional>

#include "common/labels.h"
#include "reports/sale_digest.h"

namespace velastra {
namespace {

// A receipt number as typed: the till's code when given, and the number.
struct ReceiptQuery {
    QString text;  // as typed, without the leading mark, for labels that are not numbers
    QString till;
    bool anyTill = true;
    std::optional<qint64> number;
};

// "Nº A-123" becomes till "A" and number 123, while "123" leaves anyTill set.
ReceiptQuery readQuery(const QString& search) {
    QString text = search.trimmed();
    for (const QString& mark : {QStringLiteral("Nº"), QStringLiteral("#")}) {
        if (text.startsWith(mark, Qt::CaseInsensitive)) {
            text = text.mid(mark.size()).trimmed();
        }
    }
    ReceiptQuery query;
    query.text = text;
    QString digits = text;
    // Splitting at the last dash lets a till code contain dashes: "B-2-45" is till "B-2", number
    // 45. A dash in first place is no separator.
    const qsizetype dash = text.lastIndexOf(QLatin1Char('-'));
    if (dash > 0) {
        query.till = text.left(dash).trimmed();
        query.anyTill = false;
        digits = text.mid(dash + 1).trimmed();
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    // toLongLong accepts a sign, so signed input is refused here.
    if (ok && !digits.startsWith(QLatin1Char('+')) && !digits.startsWith(QLatin1Char('-'))) {
        query.number = number;
    }
    return query;
}

bool matches(const ReceiptQuery& query, const ReportFigures& figures, std::size_t position) {
    const qint64 number = figures.receiptNoAt(position);
    // Such a sale is compared by its whole label, so the parsed till and number play no part.
    if (number == SaleFacts::kOtherReceiptNo) {
        return receiptLabel(figures.readSale(position)).compare(query.text, Qt::CaseInsensitive) ==
               0;
    }
    // Text without a valid number, such as "A-", matches no numbered sale.
    if (!query.number || number != *query.number) {
        return false;
    }
    return query.anyTill || figures.tillAt(position).compare(query.till, Qt::CaseInsensitive) == 0;
}

}  // namespace

std::vector<std::size_t> periodSales(const ReportFigures& figures, const ReportPeriod& period,
                                     const QString& search) {
    std::vector<std::size_t> positions =
        figures.positionsBetween(dayNumber(period.first), dayNumber(period.last), true);
    if (!search.trimmed().isEmpty()) {
        const ReceiptQuery query = readQuery(search);
        std::erase_if(positions,
                      [&](std::size_t position) { return !matches(query, figures, position); });
    }
    // The figures hold the sales oldest first.
    std::reverse(positions.begin(), positions.end());
    return positions;
}

}  // namespace velastra
