#include "choice_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "icons.h"
#include "theme.h"

namespace velastra::ui {

void ChoiceBox::showPopup() {
    QComboBox::showPopup();
    // Qt opens the list as wide as the drop-down, and a drop-down squeezed by its row cuts its
    // longer entries ("E-Mola", "Caixa B"): the list grows by what its widest entry lacks.
    QAbstractItemView* list = view();
    QWidget* popup = list->window();
    const int lacking = list->sizeHintForColumn(0) - list->viewport()->width();
    if (lacking <= 0 || popup == this->window()) {
        return;
    }
    QRect shape = popup->geometry();
    shape.setWidth(shape.width() + lacking);
    if (const QScreen* shown = screen(); shown != nullptr) {
        const QRect room = shown->availableGeometry();
        shape.setWidth(std::min(shape.width(), room.width()));
        // Kept on the screen: moved left rather than cut at the right edge.
        if (shape.right() > room.right()) {
            shape.moveRight(room.right());
        }
        if (shape.left() < room.left()) {
            shape.moveLeft(room.left());
        }
    }
    popup->setGeometry(shape);
}

void ChoiceBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setFont(iconFont(24));
    painter.setPen(isEnabled() ? colors().onSurfaceVariant : colors().outline);
    painter.drawText(QRect(width() - 34, 0, 28, height()), Qt::AlignCenter,
                     glyph(Icon::ArrowDropDown));
}

}  // namespace velastra::ui
