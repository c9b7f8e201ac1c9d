#include "csv_text.h"

#include <QRegularExpression>

#include "common/money.h"

namespace velastra::csv {

namespace {

// "-12,50" or "+3": a figure that a spreadsheet is meant to read as one.
bool isFigure(const QString& text) {
    static const QRegularExpression kFigure(QStringLiteral("^[-+]?[0-9]+([,.][0-9]+)?$"));
    return kFigure.match(text).hasMatch();
}

// A spreadsheet takes a cell that begins so for a formula, which a name typed at the counter
// ("=HYPERLINK(...)") must never become.
bool startsLikeAFormula(const QString& text) {
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

}  // namespace

QString field(const QString& given) {
    // The leading apostrophe that spreadsheets take as "this is text".
    const QString text =
        startsLikeAFormula(given) && !isFigure(given) ? QLatin1Char('\'') + given : given;
    const bool quoted = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
                        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quoted) {
        return text;
    }
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QByteArray file(const std::vector<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString& value : row) {
            fields.push_back(field(value));
        }
        text += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString decimal(double amount) {
    // Through cents, so that the figure is the one the screens show.
    const qint64 cents = money::toCents(amount);
    const qint64 whole = cents / 100;
    const qint64 part = (cents < 0 ? -cents : cents) % 100;
    const QString sign = cents < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char(',') +
           QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
}

}  // namespace velastra::csv
