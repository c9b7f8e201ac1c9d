#include "choice_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "icons.h"
#include "theme.h"

namespace velastra::ui {
namespace {

// Grown at most this many times: a list with scroll arrows grows once more when they go.
constexpr int kGrowingSteps = 4;

}  // namespace

void ChoiceBox::showPopup() {
    QComboBox::showPopup();
    // Qt sizes the list from the drop-down's own width, and from a height that leaves out the
    // list's border, so that a list short by a few pixels shows scroll arrows over its ends:
    // "Caixa B" came out cut at the right, and the last of four payment methods ("E-Mola")
    // half hidden below an arrow. The list grows by what its entries lack.
    QAbstractItemView* list = view();
    QWidget* popup = list->window();
    if (popup == window() || count() == 0) {
        return;
    }
    const int rows = std::min(count(), maxVisibleItems());
    const QModelIndex first = model()->index(0, modelColumn(), rootModelIndex());
    const QModelIndex last = model()->index(rows - 1, modelColumn(), rootModelIndex());
    const QScreen* shown = screen();
    for (int step = 0; step < kGrowingSteps; ++step) {
        const int rowsHeight = list->visualRect(last).bottom() - list->visualRect(first).top() + 1;
        const int lackingHeight = rowsHeight - list->viewport()->height();
        const int lackingWidth = list->sizeHintForColumn(0) - list->viewport()->width();
        if (lackingHeight <= 0 && lackingWidth <= 0) {
            return;
        }
        QRect shape = popup->geometry();
        shape.setWidth(shape.width() + std::max(lackingWidth, 0));
        shape.setHeight(shape.height() + std::max(lackingHeight, 0));
        if (shown != nullptr) {
            const QRect room = shown->availableGeometry();
            if (shape.width() > room.width() || shape.height() > room.height()) {
                shape.setSize(shape.size().boundedTo(room.size()));
                step = kGrowingSteps;  // as large as the screen: the list scrolls
            }
            // Kept on the screen: moved rather than cut at its edge.
            shape.moveRight(std::min(shape.right(), room.right()));
            shape.moveBottom(std::min(shape.bottom(), room.bottom()));
            shape.moveLeft(std::max(shape.left(), room.left()));
            shape.moveTop(std::max(shape.top(), room.top()));
        }
        popup->setGeometry(shape);
    }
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
