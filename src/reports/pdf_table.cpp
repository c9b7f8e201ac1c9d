#include "pdf_table.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <numeric>

namespace velastra {
namespace {

bool hasSizing(const std::vector<PdfTableColumn>& columns, PdfTableColumn::Sizing sizing) {
    return std::any_of(columns.begin(), columns.end(),
                       [sizing](const PdfTableColumn& c) { return c.sizing == sizing; });
}

}  // namespace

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

std::vector<double> PdfTableLayout::fitWidths(double width) const {
    using Sizing = PdfTableColumn::Sizing;
    const auto& columns = _data.columns;
    const double padding = 2 * _look.padding * _scale;
    std::vector<double> widths(columns.size(), 0.0);
    double shares = 0;
    double contentTotal = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        switch (columns[c].sizing) {
            case Sizing::Fixed:
                widths[c] = columns[c].amount * _scale;
                break;
            case Sizing::Share:
                shares += columns[c].amount;
                break;
            case Sizing::Content: {
                double widest = _headerStyle.metrics.horizontalAdvance(
                    _data.headers.value(static_cast<qsizetype>(c)));
                for (const QStringList& row : _data.rows) {
                    widest = std::max(widest, _cellStyle.metrics.horizontalAdvance(
                                                  row.value(static_cast<qsizetype>(c))));
                }
                widths[c] = widest + padding;
                contentTotal += widths[c];
                break;
            }
        }
    }
    const double left = width - std::accumulate(widths.begin(), widths.end(), 0.0);
    if (shares > 0) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].sizing == Sizing::Share) {
                widths[c] = std::max(0.0, left) * columns[c].amount / shares;
            }
        }
    } else if (contentTotal > 0 && hasSizing(columns, Sizing::Content)) {
        // Content columns keep their proportions and together fill what is left.
        const double factor = (left + contentTotal) / contentTotal;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].sizing == Sizing::Content) {
                widths[c] *= factor;
            }
        }
    }
    return widths;
}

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

void PdfTableLayout::paintRow(QPainter& painter, const Row& row, double top) const {
    const double padding = _look.padding * _scale;
    if (row.header) {
        const double width = std::accumulate(_widths.begin(), _widths.end(), 0.0);
        painter.fillRect(QRectF(0, top, width, row.height), _look.headerBackground);
    }
    painter.setFont(row.header ? _headerStyle.font : _cellStyle.font);
    double x = 0;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        const PdfTextBlock& cell = row.cells[c];
        const bool centred = row.header || _data.columns[c].alignment.has_value();
        const double y = centred ? top + (row.height - cell.height()) / 2 : top + padding;
        cell.draw(painter, QPointF(x + padding, y));
        x += _widths[c];
    }
}

void PdfTableLayout::paintLines(QPainter& painter, const std::vector<double>& rowEdges) const {
    if (rowEdges.size() < 2) {
        return;
    }
    QPen pen(_look.lineColor, _look.lineWidth * _scale);
    pen.setCapStyle(Qt::SquareCap);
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
