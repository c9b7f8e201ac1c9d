/*
 * Measures a table's columns and rows and paints them at the heights the caller gives. The
 * constructor settles the column widths once; header() and row() then wrap texts to those widths
 * and return rows with their height, so the caller can decide on page breaks before paintRow()
 * draws anything. paintLines() adds the grid for a run of rows already painted. Paddings and line
 * widths are given in points and multiplied by `_scale` into device units.
 */
#include "pdf_table.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <numeric>

namespace velastra {
namespace {

// The widest word of the text: what a column must give it for no word to be broken.
double widestWord(const QString& text, const QFontMetricsF& metrics) {
    double widest = 0;
    qsizetype start = 0;
    // Runs one step past the end, so that the last word is measured even without a space after it;
    // repeated spaces give empty words, which are skipped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i].isSpace()) {
            if (i > start) {
                widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, i - start)));
            }
            start = i + 1;
        }
    }
    return widest;
}

}  // namespace

// fitWidths() reads the data, the styles, the scale and the look, so `_widths` must stay declared
// after those members: C++ initialises members in the order of their declaration.
PdfTableLayout::PdfTableLayout(const PdfTableData& data, const PdfTextStyle& headerStyle,
                               const PdfTextStyle& cellStyle, const QPaintDevice& device,
                               double scale, double width, const PdfTableLook& look)
    : _data(data),
      _headerStyle(headerStyle),
      _cellStyle(cellStyle),
      _device(device),
      _scale(scale),
      _look(look),
      _widths(fitWidths(width)) {}

// The widest of the header and all cells, or of their single words with `wordsOnly`, plus the
// padding on both sides. value() gives an empty text for a cell that a short row lacks, so such a
// row is measured without failing.
double PdfTableLayout::contentWidth(std::size_t column, bool wordsOnly) const {
    const auto c = static_cast<qsizetype>(column);
    const auto measure = [wordsOnly](const QString& text, const QFontMetricsF& metrics) {
        return wordsOnly ? widestWord(text, metrics) : metrics.horizontalAdvance(text);
    };
    double widest = measure(_data.headers.value(c), _headerStyle.metrics);
    for (const QStringList& row : _data.rows) {
        widest = std::max(widest, measure(row.value(c), _cellStyle.metrics));
    }
    return widest + 2 * _look.padding * _scale;
}

// Fixed columns get their size first, and share columns then split what content columns leave.
// Without share columns, the content columns are stretched or squeezed to fill the remaining
// width.
std::vector<double> PdfTableLayout::fitWidths(double width) const {
    using Sizing = PdfTableColumn::Sizing;
    const auto& columns = _data.columns;
    std::vector<double> widths(columns.size(), 0.0);
    double shares = 0;
    double contentTotal = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].sizing == Sizing::Fixed) {
            widths[c] = columns[c].amount * _scale;
        } else if (columns[c].sizing == Sizing::Share) {
            shares += columns[c].amount;
        } else {
            widths[c] = contentWidth(c, false);
            contentTotal += widths[c];
        }
    }
    // What the fixed columns leave: the sum also holds the content widths, so they are added back.
    // With a width of 500 and 100 fixed, the room is 400.
    const double room = width - std::accumulate(widths.begin(), widths.end(), 0.0) + contentTotal;
    if (shares > 0) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].sizing == Sizing::Share) {
                // Shares of 2 and 3 in 400 units free of content columns get 160 and 240. When
                // nothing is left they get 0, never a negative width.
                widths[c] = std::max(0.0, room - contentTotal) * columns[c].amount / shares;
            }
        }
        return widths;
    }
    // Only fixed columns, or none: there is nothing to stretch, and the divisions below need a
    // total above zero.
    if (contentTotal <= 0) {
        return widths;
    }
    if (contentTotal <= room) {
        // Content columns keep their proportions and together fill the width.
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].sizing == Sizing::Content) {
                widths[c] *= room / contentTotal;
            }
        }
        return widths;
    }
    // Too wide: every column first keeps its widest word whole, and the columns that would
    // wrap anyway give up the rest in proportion to what they lose.
    std::vector<double> least(columns.size(), 0.0);
    double leastTotal = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].sizing == Sizing::Content) {
            // Capped at the full width, so that no column is asked to give up a negative amount.
            least[c] = std::min(widths[c], contentWidth(c, true));
            leastTotal += least[c];
        }
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].sizing != Sizing::Content) {
            continue;
        }
        // Full widths of 300 and 200 with widest words of 100 and 200, in a room of 400: the 100
        // left over after the words all goes to the first column, giving 200 and 200. If the words
        // alone need more, say 300 and 200, they shrink in proportion to 240 and 160. The second
        // divisor is above zero, as leastTotal is below the room and contentTotal above it.
        widths[c] = leastTotal >= room ? least[c] * room / leastTotal
                                       : least[c] + (widths[c] - least[c]) * (room - leastTotal) /
                                                        (contentTotal - leastTotal);
    }
    return widths;
}

// Makes one cell per column, whatever the number of texts: missing texts become empty cells and
// surplus ones are dropped. The tallest cell sets the height of the row.
PdfTableLayout::Row PdfTableLayout::layOut(const QStringList& texts, bool header) const {
    Row row;
    row.header = header;
    row.cells.reserve(_widths.size());
    const double padding = _look.padding * _scale;
    double tallest = 0;
    for (std::size_t c = 0; c < _widths.size(); ++c) {
        const auto& alignment = _data.columns[c].alignment;
        const Qt::Alignment horizontal =
            alignment ? *alignment : (header ? Qt::AlignHCenter : Qt::AlignLeft);
        // The text wraps inside the padding; a column narrower than its two paddings gets a width
        // of 0 rather than a negative one.
        row.cells.emplace_back(texts.value(static_cast<qsizetype>(c)),
                               header ? _headerStyle : _cellStyle, _device,
                               std::max(0.0, _widths[c] - 2 * padding), horizontal, padding);
        tallest = std::max(tallest, row.cells.back().height());
    }
    row.height = tallest + 2 * padding;
    return row;
}

PdfTableLayout::Row PdfTableLayout::header() const {
    return layOut(_data.headers, true);
}

PdfTableLayout::Row PdfTableLayout::row(std::size_t index) const {
    return layOut(_data.rows[index], false);
}

// Draws a row at `top` without moving any cursor. The background goes first, since it would cover
// the texts.
void PdfTableLayout::paintRow(QPainter& painter, const Row& row, double top) const {
    const double padding = _look.padding * _scale;
    if (row.header) {
        const double width = std::accumulate(_widths.begin(), _widths.end(), 0.0);
        painter.fillRect(QRectF(0, top, width, row.height), _look.headerBackground);
    }
    double x = 0;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        const PdfTextBlock& cell = row.cells[c];
        // Giving a column any alignment, even left, also centres its cells vertically; without one
        // they start at the top of the row.
        const bool centred = row.header || _data.columns[c].alignment.has_value();
        const double y = centred ? top + (row.height - cell.height()) / 2 : top + padding;
        cell.draw(painter, QPointF(x + padding, y));
        x += _widths[c];
    }
}

void PdfTableLayout::paintLines(QPainter& painter, const std::vector<double>& rowEdges) const {
    // One edge bounds no row, so there is nothing to draw.
    if (rowEdges.size() < 2) {
        return;
    }
    QPen pen(_look.lineColor, _look.lineWidth * _scale);
    // Square caps reach half a line width past each end, which fills the outer corners of the
    // grid.
    pen.setCapStyle(Qt::SquareCap);
    // Saved and restored so that the grid's pen does not carry over to the texts drawn later with
    // the same painter.
    painter.save();
    painter.setPen(pen);
    const double right = std::accumulate(_widths.begin(), _widths.end(), 0.0);
    for (const double y : rowEdges) {
        painter.drawLine(QPointF(0, y), QPointF(right, y));
    }
    double x = 0;
    painter.drawLine(QPointF(x, rowEdges.front()), QPointF(x, rowEdges.back()));
    for (const double w : _widths) {
        x += w;
        painter.drawLine(QPointF(x, rowEdges.front()), QPointF(x, rowEdges.back()));
    }
    painter.restore();
}

}  // namespace velastra
