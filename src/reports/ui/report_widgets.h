#pragma once

#include <QColor>
#include <QString>

#include "ui/icons.h"

class QFrame;
class QLabel;
class QWidget;

namespace velastra {

// An outlined box 260 wide (wider when the value needs it): the icon in a circular badge, then the
// muted title over the value in 18-point bold. The value label is named "metricValue".
QFrame* metricCard(const QString& title, const QString& value, ui::Icon icon);
// A small outlined box: a wallet icon and the text. Named "chip".
QFrame* paymentChip(const QString& text);
// A circle holding a short text, such as a receipt number.
QLabel* textBadge(const QString& text);
// The icon glyph as a label in `color`.
QLabel* iconLabel(ui::Icon icon, const QColor& color, int pixelSize = 22);
// The centred text of a tab with nothing to show. Named "emptyText".
QLabel* emptyText(const QString& text);
// A thin horizontal line.
QFrame* divider();

}  // namespace velastra
