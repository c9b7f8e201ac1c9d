/*
 * Swaps the label for a turning arc while work is under way. setBusy() changes the enabled state,
 * text and animation together; each animation step requests a repaint, and paintEvent() reads the
 * angle from the animation.
 */
#include "busy_button.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "theme.h"

namespace velastra::ui {

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), _label(text) {
    setProperty("filled", true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    _spin.setStartValue(0);
    _spin.setEndValue(360);
    _spin.setDuration(900);
    // Loops until stopped, one turn every 900 ms.
    _spin.setLoopCount(-1);
    connect(&_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BusyButton::setBusy(bool busy) {
    _busy = busy;
    setEnabled(!busy);
    // The label comes back from the copy taken at construction, so a text set elsewhere is lost
    // here.
    setText(busy ? QString() : _label);
    if (busy) {
        _spin.start();
    } else {
        _spin.stop();
    }
    update();
}

void BusyButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!_busy) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = 20;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen pen(colors().primary, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Angles are in sixteenths of a degree, counter-clockwise.
    const int start = -_spin.currentValue().toInt() * 16;
    painter.drawArc(ring, start, 270 * 16);
}

}  // namespace velastra::ui
