/*
 * Lays a text out on one line first and keeps that result if it fits, otherwise lays it out again
 * with wrapping. Both passes fill the same QTextLayout, whose lines then give the height and are
 * drawn. Drawing only shifts lines sideways, since each line already holds its vertical position
 * from the layout pass.
 */
#include "pdf_text_block.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace velastra {
namespace {

// Lays the text out in lines of `width`, or in one line however long when `wrap` is false;
// gives the height of the lines.
double layOutLines(QTextLayout& layout, double width, bool wrap) {
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

PdfTextBlock::PdfTextBlock(const QString& text, const PdfTextStyle& style,
                           const QPaintDevice& device, double width, Qt::Alignment horizontal,
                           double slack)
    : _width(width),
      _horizontal(horizontal),
      _layout(std::make_unique<QTextLayout>(text, style.font, &device)) {
    // Shaped once, for measuring and for drawing.
    _layout->setCacheEnabled(true);
    _height = text.isEmpty() ? style.metrics.height() : layOutLines(*_layout, width, false);
    _advance = _layout->lineCount() > 0 ? _layout->lineAt(0).naturalTextWidth() : 0.0;
    // Slack counts on both sides: with a width of 40 and a slack of 4 the limit is 48, so an
    // advance of 46 stays whole and 49 wraps. The second pass replaces the single line of the
    // first.
    if (_advance > width + 2 * slack) {
        _wrapped = true;
        _height = layOutLines(*_layout, width, true);
    }
}

// Defaulted here because the header only declares QTextLayout, and unique_ptr needs the full type
// to delete it.
PdfTextBlock::PdfTextBlock(PdfTextBlock&&) noexcept = default;
PdfTextBlock& PdfTextBlock::operator=(PdfTextBlock&&) noexcept = default;
PdfTextBlock::~PdfTextBlock() = default;

void PdfTextBlock::draw(QPainter& painter, const QPointF& topLeft) const {
    if (_wrapped) {
        for (int i = 0; i < _layout->lineCount(); ++i) {
            const QTextLine line = _layout->lineAt(i);
            line.draw(&painter,
                      QPointF(topLeft.x() + offset(line.naturalTextWidth()), topLeft.y()));
        }
        return;
    }
    _layout->draw(&painter, QPointF(topLeft.x() + offset(_advance), topLeft.y()));
}

double PdfTextBlock::offset(double lineWidth) const {
    // Too wide a line is centred whatever the alignment: 46 in 40 starts at -3.
    if (lineWidth > _width) {
        return -(lineWidth - _width) / 2;
    }
    if (_horizontal & Qt::AlignRight) {
        return _width - lineWidth;
    }
    if (_horizontal & Qt::AlignHCenter) {
        return (_width - lineWidth) / 2;
    }
    return 0;
}

}  // namespace velastra
