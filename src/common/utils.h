#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace velastra::Utils {

// "MZN " and the amount with two decimals, a point and no grouping: 2.5 gives "MZN 2.50".
QString money(double value);
// "2025-07-04".
QString dateYmd(const QDate& date);
QString dateYmd(const QDateTime& moment);
// "09:05", on the 24-hour clock.
QString timeHm(const QDateTime& moment);
// Local time as stored in createdAt, updatedAt and date: "2026-12-16T10:11:12.345".
QString timestamp(const QDateTime& moment);
// Reads an ISO-8601 date and time as stored (or any ISO form with a zone); invalid when
// the text is not one.
QDateTime parseTimestamp(const QString& text);

}  // namespace velastra::Utils
