#include "choice_box.h"

#include <QPainter>

#include "icons.h"
#include "theme.h"

namespace velastra::ui {

void ChoiceBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setFont(iconFont(24));
    painter.setPen(isEnabled() ? colors().onSurfaceVariant : colors().outline);
    painter.drawText(QRect(width() - 34, 0, 28, height()), Qt::AlignCenter,
                     glyph(Icon::ArrowDropDown));
}

}  // namespace velastra::ui
