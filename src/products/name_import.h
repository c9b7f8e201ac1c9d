#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

#include "common/record_access.h"
#include "common/shop.h"

// Reading product names from an imported file or pasted text, and creating the products that
// the catalogue does not hold yet. Everything here runs in time linear in the input, so a
// 20 MB file or 100,000 lines stay quick; the screen only supplies the bytes or the text and
// shows the progress and the closing message.
namespace velastra::name_import {

// Lines split at a line feed, a carriage return followed by a line feed, or a lone carriage
// return. A terminator at the very end adds no empty last line; the empty text has no line.
QList<QStringView> splitLines(QStringView text);

// `name` without its dosage or quantity tail: the leftmost match of the pattern
// [\s\-–—]*\d+.*$ is cut, i.e. everything from the first digit 0-9 on, with the white space
// and dashes right before it ("Paracetamol 500mg" gives "Paracetamol"). A name without such a
// digit comes back whole. As in that pattern, "." does not cross a line or paragraph separator.
QStringView stripTail(QStringView name);

// The names of a file's lines, in order: the bytes are read as UTF-8 with malformed sequences
// turned into U+FFFD; each line is trimmed, cut at its first ",", ";" or tab, stripped of its
// tail and trimmed again; empty results are skipped. No header line is recognised.
QStringList namesFromFile(const QByteArray& bytes);

// The names of pasted text: as for a file, except that only a tab cuts a line (commas and
// semicolons belong to the name).
QStringList namesFromText(QStringView text);

// Names split into those to create and the count of those already known: a name is known
// when its lower-cased form is the lower-cased `name` of a loaded product or of an earlier
// name of the same list.
struct ImportPlan {
    QStringList newNames;
    qsizetype ignored = 0;
};
ImportPlan planImport(const QStringList& names, const std::vector<Record>& loadedProducts);

struct ImportCounts {
    qsizetype created = 0;
    qsizetype ignored = 0;
};

// Called after each stored batch with the products created so far and the number to create.
using Progress = std::function<void(qsizetype done, qsizetype total)>;

// The expiry that imported products carry until someone edits them.
inline QDate importExpiry() {
    return QDate(2099, 12, 31);
}

// Creates the plan's new products in order, in batches, each with stock 0, prices 0.0, 0 units
// per box and importExpiry(). A store failure passes to the caller; the batches stored before
// it stay.
ImportCounts createProducts(Shop& shop, const ImportPlan& plan, const Progress& progress = {});

// planImport and createProducts in one step.
ImportCounts bulkCreateNames(Shop& shop, const QStringList& names, const std::vector<Record>& loadedProducts,
                             const Progress& progress = {});

// "Importado: 2 novos, 3 ignorados."
QString importMessage(const ImportCounts& counts);

}  // namespace velastra::name_import
