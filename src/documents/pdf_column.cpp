/*
 * Stacks text, rows, gaps, lines and QR codes into one column, in two passes. Each call measures
 * its block at once, adds its height to the running total and stores a drawing function with the
 * block's top. paint() then runs these functions in the order they were added. Measures are kept
 * in points and turned into device units only for font metrics and drawing.
 */
#include "pdf_column.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <qrcodegen.hpp>

#include <algorithm>

namespace velastra {
namespace {

constexpr double kDividerBand = 16.0;
constexpr double kRowSpacing = 4.0;  // least room between a row's label and its value
constexpr int kWrap = Qt::TextWordWrap;

}  // namespace

// The scale is device units per point, at 72 points to the inch: a device of 144 dpi gives 2.
PdfColumn::PdfColumn(const PdfTheme& theme, const QPaintDevice& device, double width)
    : _theme(theme),
      _device(device),
      _width(width),
      _scale(static_cast<double>(device.logicalDpiY()) / 72.0) {}

QFont PdfColumn::font(double size, bool bold) const {
    return _theme.font(size, bold);
}

void PdfColumn::add(double height, Draw draw) {
    // The top is the height before this block is added: after a gap of 6 in an empty column, the
    // next block starts at 6.
    _blocks.emplace_back(_height, std::move(draw));
    _height += height;
}

void PdfColumn::text(const QString& text, double size, bool bold, Qt::Alignment align) {
    const QFont f = font(size, bold);
    const QFontMetricsF metrics(f, &_device);
    const int flags = static_cast<int>(align | Qt::AlignTop) | kWrap;
    // Empty text still takes one line's height. The rectangle of 1e9 units leaves wrapped text
    // free to grow downwards while it is measured.
    const double height =
        text.isEmpty()
            ? metrics.height() / _scale
            : metrics.boundingRect(QRectF(0, 0, toDevice(_width), 1e9), flags, text).height() /
                  _scale;
    // The drawing functions hold `this`, so the column must stay alive and in place until it has
    // been painted.
    add(height, [this, f, flags, text, height](QPainter& painter, double top) {
        painter.setFont(f);
        painter.drawText(QRectF(0, toDevice(top), toDevice(_width), toDevice(height)), flags, text);
    });
}

void PdfColumn::row(const QString& label, const QString& value, bool bold, double size) {
    const QFont f = font(size, bold);
    const QFontMetricsF metrics(f, &_device);
    // The value keeps its one line; the label wraps in what is left beside it.
    const double valueWidth =
        std::min(metrics.horizontalAdvance(value) / _scale + 0.5, _width * 0.6);
    const double labelWidth = _width - valueWidth - kRowSpacing;
    const int labelFlags = Qt::AlignLeft | Qt::AlignVCenter | kWrap;
    const int valueFlags = Qt::AlignRight | Qt::AlignVCenter | kWrap;
    const QRectF tall(0, 0, toDevice(labelWidth), 1e9);
    // The taller of the wrapped label and value sets the height, never less than one line, and the
    // shorter is centred beside it.
    const double height =
        std::max({metrics.height(), metrics.boundingRect(tall, labelFlags, label).height(),
                  metrics.boundingRect(QRectF(0, 0, toDevice(valueWidth), 1e9), valueFlags, value)
                      .height()}) /
        _scale;
    add(height, [=, this](QPainter& painter, double top) {
        painter.setFont(f);
        painter.drawText(QRectF(0, toDevice(top), toDevice(labelWidth), toDevice(height)),
                         labelFlags, label);
        painter.drawText(QRectF(toDevice(_width - valueWidth), toDevice(top), toDevice(valueWidth),
                                toDevice(height)),
                         valueFlags, value);
    });
}

void PdfColumn::gap(double points) {
    add(points, [](QPainter&, double) {});
}

void PdfColumn::divider(double thickness) {
    add(kDividerBand, [this, thickness](QPainter& painter, double top) {
        // The line is centred in its band: a thickness of 1 leaves 7.5 points above and below.
        const double y = top + (kDividerBand - thickness) / 2.0;
        painter.fillRect(QRectF(0, toDevice(y), toDevice(_width), toDevice(thickness)), Qt::black);
    });
}

void PdfColumn::qrCode(const QString& text, double side) {
    // Text too long for a QR code throws here, while the column is being filled, not during
    // painting.
    const qrcodegen::QrCode code =
        qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::LOW);
    const int modules = code.getSize();
    // A code of 25 modules with a side of 100 gets modules of 4 points.
    const double module = side / modules;
    const double left = (_width - side) / 2.0;
    // One path of runs of dark modules, filled at once, so that no seams show between them.
    QPainterPath dark;
    for (int y = 0; y < modules; ++y) {
        int x = 0;
        while (x < modules) {
            if (!code.getModule(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < modules && code.getModule(x, y)) {
                ++x;
            }
            dark.addRect(QRectF(left + start * module, y * module, (x - start) * module, module));
        }
    }
    add(side, [this, dark](QPainter& painter, double top) {
        // The path is in points from the block's own top, so the painter is moved and scaled for
        // it; restoring keeps later blocks, which convert their own coordinates, from being scaled
        // twice.
        painter.save();
        painter.translate(0, toDevice(top));
        painter.scale(_scale, _scale);
        painter.fillPath(dark, Qt::black);
        painter.restore();
    });
}

void PdfColumn::paint(QPainter& painter) const {
    painter.setPen(Qt::black);
    for (const auto& [top, draw] : _blocks) {
        draw(painter, top);
    }
}

}  // namespace velastra
