#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <vector>

#include "documents/pdf_fonts.h"

class QPaintDevice;
class QPainter;

namespace velastra {

// One column of blocks laid out top to bottom, in points, on a page of a PDF writer: each
// block is measured when it is added, so the column knows its height before any page exists,
// and is drawn later at the painter's origin. Text is black.
class PdfColumn final {
public:
    // `device` gives the resolution for measuring text; `width` is the column's, in points.
    PdfColumn(const PdfTheme& theme, const QPaintDevice& device, double width);

    // Text wrapped to the column's width; an empty text still takes one line.
    void text(const QString& text, double size, bool bold, Qt::Alignment align);
    // A label at the left edge and a value at the right edge, centred on each other.
    void row(const QString& label, const QString& value, bool bold = false, double size = 10.0);
    void gap(double points);
    // A band 16 points high with a black line of that thickness through its middle.
    void divider(double thickness = 1.0);
    // A QR code (error correction L) of the text, `side` points square, centred.
    void qrCode(const QString& text, double side);

    double width() const { return _width; }
    double height() const { return _height; }
    // Draws every block; the painter's origin is the column's top-left corner.
    void paint(QPainter& painter) const;

private:
    using Draw = std::function<void(QPainter&, double top)>;

    QFont font(double size, bool bold) const;
    double toDevice(double points) const { return points * _scale; }
    void add(double height, Draw draw);

    PdfTheme _theme;
    const QPaintDevice& _device;
    double _width;
    double _scale;  // device units per point
    double _height = 0.0;
    std::vector<std::pair<double, Draw>> _blocks;  // top and drawing of each block
};

}  // namespace velastra
