#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace velastra::csv {

// Files for a spreadsheet set to Portuguese: UTF-8 with a byte-order mark, ";" between
// fields, lines ended by CR LF, and a field quoted (its quotes doubled) only when it holds a
// ";", a quote or a line break. A text that a spreadsheet would run as a formula (it begins
// with "=", "+", "-", "@", a tab or a carriage return, and is no figure) gets a leading "'".
QString field(const QString& text);
QByteArray file(const std::vector<QStringList>& rows);

// An amount with two decimals and a comma: 1234.5 gives "1234,50", no grouping.
QString decimal(double amount);

}  // namespace velastra::csv
