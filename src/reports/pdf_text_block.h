#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QString>

#include <memory>

class QPaintDevice;
class QPainter;
class QTextLayout;

namespace velastra {

// A font with its metrics on the device it will be drawn on, made once per style.
struct PdfTextStyle {
    PdfTextStyle(const QFont& f, const QPaintDevice& device) : font(f), metrics(f, &device) {}
    QFont font;
    QFontMetricsF metrics;
};

// A text laid out in a width, in device units, and shaped once for measuring and drawing: one
// line when it fits, else wrapped at word boundaries, or anywhere inside a word longer than
// the width. Every line is aligned horizontally as asked. A text a little too wide may take
// up to `slack` on each side instead of wrapping: it is then centred on the width, so that a
// short header such as "Itens" stays whole in its narrow column.
class PdfTextBlock final {
public:
    PdfTextBlock(const QString& text, const PdfTextStyle& style, const QPaintDevice& device,
                 double width, Qt::Alignment horizontal, double slack = 0);
    PdfTextBlock(PdfTextBlock&&) noexcept;
    PdfTextBlock& operator=(PdfTextBlock&&) noexcept;
    ~PdfTextBlock();

    // An empty text still takes one line.
    double height() const { return _height; }
    // Draws with the painter's pen.
    void draw(QPainter& painter, const QPointF& topLeft) const;

private:
    // Where a line of that width starts, for the alignment.
    double offset(double lineWidth) const;

    double _width;
    double _advance = 0;  // of the text on one line
    double _height = 0;
    Qt::Alignment _horizontal;
    bool _wrapped = false;
    std::unique_ptr<QTextLayout> _layout;
};

}  // namespace velastra
