/*
 * Paints a checkable button as a rounded track with a round knob, at the right when checked and at
 * the left when not.
 */
#include "switch_button.h"

#include <QPainter>

#include "theme.h"

namespace velastra::ui {

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize SwitchButton::sizeHint() const {
    return {48, 28};
}

void SwitchButton::paintEvent(QPaintEvent*) {
    const ColorScheme& c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 keeps the outer half of the 2 pixel outline inside the widget.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2.0;
    const bool on = isChecked();
    painter.setOpacity(isEnabled() ? 1.0 : 0.38);
    painter.setPen(on ? Qt::NoPen : QPen(c.outline, 2));
    painter.setBrush(on ? c.primary : c.surfaceContainer);
    painter.drawRoundedRect(track, radius, radius);

    // At 48 by 28 the track is 46 by 26: the knob is 18 wide at x 25 when on, 14 wide at x 7 when
    // off.
    const double knob = on ? track.height() - 8 : track.height() - 12;
    const double x = on ? track.right() - 4 - knob : track.left() + 6;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? c.onPrimary : c.outline);
    painter.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
}

}  // namespace velastra::ui
