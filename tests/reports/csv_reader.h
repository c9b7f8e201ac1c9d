#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace velastra::test {

// Reads CSV as a spreadsheet does (RFC 4180 with ";" between fields): a field that starts with
// a quote runs to the closing quote, a doubled quote inside it is one quote, and ";" and line
// breaks inside it are text; records end at CR LF or LF. Throws on a quote that never closes
// or text after a closing quote. A leading UTF-8 byte-order mark is not part of the first
// field.
inline std::vector<QStringList> readCsv(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool fieldStarted = false;
    const auto endField = [&] {
        record.push_back(field);
        field.clear();
        fieldStarted = false;
    };
    const auto endRecord = [&] {
        endField();
        records.push_back(record);
        record.clear();
    };
    while (i < n) {
        const QChar c = text[i];
        if (!fieldStarted && field.isEmpty() && c == QLatin1Char('"')) {
            ++i;
            while (true) {
                if (i >= n) {
                    throw std::runtime_error("a quoted field never closes");
                }
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            fieldStarted = true;
            if (i < n && text[i] != QLatin1Char(';') && text[i] != QLatin1Char('\r') &&
                text[i] != QLatin1Char('\n')) {
                throw std::runtime_error("text after a closing quote");
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            endField();
            ++i;
        } else if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
            endRecord();
            i += 2;
        } else if (c == QLatin1Char('\n')) {
            endRecord();
            ++i;
        } else {
            if (c == QLatin1Char('"')) {
                throw std::runtime_error("a quote inside an unquoted field");
            }
            field += c;
            fieldStarted = true;
            ++i;
        }
    }
    if (fieldStarted || !field.isEmpty() || !record.isEmpty()) {
        endRecord();
    }
    return records;
}

}  // namespace velastra::test
