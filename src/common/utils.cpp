#include "utils.h"

#include "money.h"

namespace velastra::Utils {

QString money(double value) {
    // An amount that shows as zero shows without a sign: never "MZN -0.00".
    if (velastra::money::toCents(value) == 0) {
        value = 0.0;
    }
    return QStringLiteral("MZN ") + QString::number(value, 'f', 2);
}

QString dateYmd(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString dateYmd(const QDateTime& moment) {
    return dateYmd(moment.date());
}

QString timeHm(const QDateTime& moment) {
    const QTime time = moment.time();
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString timestamp(const QDateTime& moment) {
    // The clock has millisecond precision, so the microsecond digits are always zero and
    // are left out.
    const QDateTime local = moment.toLocalTime();
    return dateYmd(local.date()) + QLatin1Char('T') +
           local.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

QDateTime parseTimestamp(const QString& text) {
    QString t = text.trimmed();
    // Six fraction digits (microseconds) are more than Qt reads: keep the milliseconds.
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        qsizetype end = dot + 1;
        while (end < t.size() && t[end].isDigit()) {
            ++end;
        }
        if (end - dot - 1 > 3) {
            t.remove(dot + 4, end - dot - 4);
        }
    }
    QDateTime moment = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        moment = QDateTime::fromString(t, Qt::ISODate);
    }
    if (moment.isValid() && moment.timeSpec() != Qt::LocalTime) {
        moment = moment.toLocalTime();
    }
    return moment;
}

}  // namespace velastra::Utils
