#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "reports/pdf_text_block.h"

class QPaintDevice;
class QPainter;

namespace velastra {

// How one column of a table takes its width and aligns its cells.
struct PdfTableColumn {
    enum class Sizing {
        Fixed,    // `amount` points
        Share,    // `amount` parts of what the fixed columns leave
        Content,  // in proportion to the width of its widest cell, header included
    };
    // Content columns that together are too wide for the table first keep each the width of
    // their widest word, then share what is left in proportion to how much more they need.
    Sizing sizing = Sizing::Content;
    double amount = 0;
    // Horizontal; such cells are centred vertically. Without one the header cell is centred
    // and the data cells sit at the top left.
    std::optional<Qt::Alignment> alignment;

    static PdfTableColumn fixed(double points, Qt::Alignment a) {
        return {Sizing::Fixed, points, a};
    }
    static PdfTableColumn share(double parts, Qt::Alignment a) { return {Sizing::Share, parts, a}; }
    static PdfTableColumn content(std::optional<Qt::Alignment> a = {}) {
        return {Sizing::Content, 0, a};
    }
};

// A table's columns, header texts and rows of cell texts (one text per column). A table sizes
// its columns either all by content, or by fixed widths and shares.
struct PdfTableData {
    std::vector<PdfTableColumn> columns;
    QStringList headers;
    std::vector<QStringList> rows;
};

// How every table of the documents looks, sizes in points.
struct PdfTableLook {
    double lineWidth = 0.3;
    QColor lineColor{158, 158, 158};
    QColor headerBackground{224, 224, 224};
    double headerSize = 12;  // bold
    double cellSize = 9;     // regular
    double padding = 5;      // inside every cell, on each side
};

// A table laid out in device units: its column widths fitted to a width, and each row
// measured on demand, so that a flow of pages can place the rows one by one.
class PdfTableLayout final {
public:
    struct Row {
        std::vector<PdfTextBlock> cells;
        double height = 0;
        bool header = false;
    };

    // `scale` is device units per point; fonts and metrics come from the theme's styles.
    PdfTableLayout(const PdfTableData& data, const PdfTextStyle& headerStyle,
                   const PdfTextStyle& cellStyle, const QPaintDevice& device, double scale,
                   double width, const PdfTableLook& look = {});

    const std::vector<double>& columnWidths() const { return _widths; }
    std::size_t rowCount() const { return _data.rows.size(); }
    Row header() const;
    Row row(std::size_t index) const;

    // Fills and writes one row whose top edge is at `top` (the table's left edge is x = 0).
    void paintRow(QPainter& painter, const Row& row, double top) const;
    // The lines of one part of the table on one page: a line across at every row edge and a
    // line down at every column edge, from the first edge to the last.
    void paintLines(QPainter& painter, const std::vector<double>& rowEdges) const;

private:
    std::vector<double> fitWidths(double width) const;
    // The width of the column's widest cell, or of its widest word, padding included.
    double contentWidth(std::size_t column, bool wordsOnly) const;
    Row layOut(const QStringList& texts, bool header) const;

    const PdfTableData& _data;
    const PdfTextStyle& _headerStyle;
    const PdfTextStyle& _cellStyle;
    const QPaintDevice& _device;
    double _scale;
    PdfTableLook _look;
    std::vector<double> _widths;
};

}  // namespace velastra
