#include "pdf_text_block.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace velastra {

PdfTextBlock::PdfTextBlock(const QString& text, const PdfTextStyle& style,
                           const QPaintDevice& device, double width, Qt::Alignment horizontal,
                           double slack)
    : _text(text),
      _style(&style),
      _width(width),
      _advance(style.metrics.horizontalAdvance(text)),
      _height(style.metrics.height()),
      _horizontal(horizontal) {
    if (_advance <= width + 2 * slack) {
        return;
    }
    _wrapped = std::make_unique<QTextLayout>(text, style.font, &device);
    QTextOption option(horizontal);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _wrapped->setTextOption(option);
    _wrapped->beginLayout();
    double y = 0;
    for (QTextLine line = _wrapped->createLine(); line.isValid(); line = _wrapped->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    _wrapped->endLayout();
    _height = y;
}

PdfTextBlock::PdfTextBlock(PdfTextBlock&&) noexcept = default;
PdfTextBlock& PdfTextBlock::operator=(PdfTextBlock&&) noexcept = default;
PdfTextBlock::~PdfTextBlock() = default;

void PdfTextBlock::draw(QPainter& painter, const QPointF& topLeft) const {
    if (_wrapped) {
        _wrapped->draw(&painter, topLeft);
        return;
    }
    double x = topLeft.x();
    if (_advance > _width) {
        x -= (_advance - _width) / 2;
    } else if (_horizontal & Qt::AlignRight) {
        x += _width - _advance;
    } else if (_horizontal & Qt::AlignHCenter) {
        x += (_width - _advance) / 2;
    }
    painter.drawText(QPointF(x, topLeft.y() + _style->metrics.ascent()), _text);
}

}  // namespace velastra
