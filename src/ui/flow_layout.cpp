/*
 * Places items in rows by one walk, arrange(), which serves both measuring and placing.
 * heightForWidth() runs it without moving anything and setGeometry() runs it for real, so the
 * height promised matches the height used. Hidden items take no room.
 */
#include "flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace velastra::ui {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), _gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass. takeAt() returns null once the list is empty, which
// ends the loop; the widgets belong to their parent and are not deleted.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    _items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

// Large enough for the widest and the tallest single item, since everything else can wrap.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : _items) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // The first item of a row is never wrapped, so one wider than the area gets a row instead
        // of an empty one before it. With width 300, gap 16 and items 100 wide, the third would
        // end at 232 + 100 = 332 and wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + _gap;
            rowHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x += hint.width() + _gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // The top margin is already in y, so only the bottom one is added.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace velastra::ui
