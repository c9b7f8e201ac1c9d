/*
 * Turns a file or pasted text into product names and creates those the catalogue lacks. Text flows
 * through splitLines, a cut at the column separator and appendName, which cleans each name;
 * planImport then separates new names from known ones, and createProducts stores the new ones
 * batch by batch. The line and name helpers pass views into the caller's text, and a name becomes
 * a string of its own only when appendName accepts it.
 */
#include "name_import.h"

#include <QSet>

#include <algorithm>

#include "products/products_repo.h"
#include "products/text_trim.h"

namespace velastra::name_import {
namespace {

// Products per store write: large enough that 100,000 names take a few hundred writes, small
// enough that the progress moves often.
constexpr qsizetype kBatchSize = 500;

// Wider than the line ends splitLines knows: U+2028 and U+2029 stay inside a line, so stripTail
// can still meet them.
bool isLineEnd(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Only ASCII digits count, so digits of other scripts stay part of the name.
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The class [\s\-–—] of the tail pattern, with \s as regular expressions define it.
bool isTailLead(char16_t c) {
    switch (c) {
        case u'-':
        case 0x2013:
        case 0x2014:
        case u' ':
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A);
    }
}

QStringView firstColumn(QStringView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (c == u',' || c == u';' || c == u'\t') {
            return line.first(i);
        }
    }
    return line;
}

QStringView beforeFirstTab(QStringView line) {
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    return tab < 0 ? line : line.first(tab);
}

// At most kMaxProductNameLength units, never splitting a character made of two.
QStringView cutToLongestName(QStringView name) {
    if (name.size() <= kMaxProductNameLength) {
        return name;
    }
    qsizetype cut = kMaxProductNameLength;
    // If the last unit kept is the first half of a surrogate pair, it is left out too, giving a
    // name one unit shorter instead of a broken character.
    if (name[cut - 1].isHighSurrogate()) {
        --cut;
    }
    return name.first(cut);
}

void appendName(QStringList& names, QStringView candidate) {
    // Trimmed again after the cut, because shortening can leave a space at the new end. "
    // Paracetamol - 500mg" becomes "Paracetamol", while "500mg" becomes empty and is dropped.
    const QStringView name = trimText(cutToLongestName(trimText(stripTail(trimText(candidate)))));
    if (!name.isEmpty()) {
        names.append(name.toString());
    }
}

}  // namespace

// The views point into `text`, which must outlive the list.
QList<QStringView> splitLines(QStringView text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\r') {
            lines.append(text.sliced(start, i - start));
            // Skips the line feed of a pair, which would otherwise add an empty line.
            if (c == u'\r' && i + 1 < size && text[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < size) {
        lines.append(text.sliced(start));
    }
    return lines;
}

QStringView stripTail(QStringView name) {
    // ".*$" cannot cross a line end, so the digit must lie after the last one.
    qsizetype from = 0;
    for (qsizetype i = name.size(); i > 0; --i) {
        if (isLineEnd(name[i - 1].unicode())) {
            from = i;
            break;
        }
    }
    const auto digit =
        std::find_if(name.begin() + from, name.end(), [](QChar c) { return isDigit(c.unicode()); });
    if (digit == name.end()) {
        return name;
    }
    qsizetype cut = digit - name.begin();
    // The walk back may pass `from`, since line separators are white space as well: a name, U+2028
    // and then "5" leaves just the name.
    while (cut > 0 && isTailLead(name[cut - 1].unicode())) {
        --cut;
    }
    return name.first(cut);
}

QStringList namesFromFile(const QByteArray& bytes) {
    // Kept in a local because the views made below refer to it until the names are copied out.
    const QString text = QString::fromUtf8(bytes);
    QStringList names;
    for (const QStringView line : splitLines(text)) {
        const QStringView trimmed = trimText(line);
        if (!trimmed.isEmpty()) {
            appendName(names, firstColumn(trimmed));
        }
    }
    return names;
}

QStringList namesFromText(QStringView text) {
    QStringList names;
    for (const QStringView line : splitLines(text)) {
        const QStringView trimmed = trimText(line);
        if (!trimmed.isEmpty()) {
            appendName(names, beforeFirstTab(trimmed));
        }
    }
    return names;
}

ImportPlan planImport(const QStringList& names, const std::vector<Record>& loadedProducts) {
    QSet<QString> known;
    known.reserve(static_cast<qsizetype>(loadedProducts.size()) + names.size());
    for (const Record& product : loadedProducts) {
        known.insert(fieldText(product, "name").toLower());
    }
    ImportPlan plan;
    for (const QString& name : names) {
        QString key = name.toLower();
        if (known.contains(key)) {
            ++plan.ignored;
        } else {
            // Adding each accepted name makes later repeats count as ignored: "Aspirina" then
            // "ASPIRINA", with neither loaded, gives one new name and one ignored, and the first
            // spelling is kept.
            known.insert(std::move(key));
            plan.newNames.append(name);
        }
    }
    return plan;
}

// 1,200 new names are stored as batches of 500, 500 and 200. An empty plan writes nothing and does
// not call progress.
ImportCounts createProducts(Shop& shop, const ImportPlan& plan, const Progress& progress) {
    ImportCounts counts{0, plan.ignored};
    const qsizetype total = plan.newNames.size();
    while (counts.created < total) {
        const qsizetype size = std::min(kBatchSize, total - counts.created);
        ProductsRepo::createMany(shop, plan.newNames.mid(counts.created, size), importExpiry());
        // Advanced only after createMany returns, so progress does not report a batch whose write
        // threw.
        counts.created += size;
        if (progress) {
            progress(counts.created, total);
        }
    }
    return counts;
}

ImportCounts bulkCreateNames(Shop& shop, const QStringList& names, const std::vector<Record>& loadedProducts,
                             const Progress& progress) {
    return createProducts(shop, planImport(names, loadedProducts), progress);
}

QString importMessage(const ImportCounts& counts) {
    return QStringLiteral("Importado: %1 novos, %2 ignorados.")
        .arg(counts.created)
        .arg(counts.ignored);
}

}  // namespace velastra::name_import
