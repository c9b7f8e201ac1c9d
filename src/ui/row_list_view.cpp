#include "row_list_view.h"

#include <QCursor>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStylePainter>

#include <algorithm>
#include <climits>

namespace velastra::ui {

RowListView::RowListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerPixel);
}

int RowListView::count() const {
    const QAbstractItemModel* rows = model();
    if (rows == nullptr || rows->columnCount(rootIndex()) <= 0) {
        return 0;
    }
    return rows->rowCount(rootIndex());
}

QModelIndex RowListView::indexOfRow(int row) const {
    return model()->index(row, modelColumn(), rootIndex());
}

bool RowListView::isEnabledRow(int row) const {
    return (model()->flags(indexOfRow(row)) & Qt::ItemIsEnabled) != 0;
}

void RowListView::layOutIfPending() const {
    // Cheap now: a layout measures one row and sets the scroll bar.
    const_cast<RowListView*>(this)->executeDelayedItemsLayout();
}

int RowListView::rowHeight() const {
    if (_rowHeight > 0) {
        return _rowHeight;
    }
    if (count() == 0) {
        return 1;
    }
    const QModelIndex first = indexOfRow(0);
    const QAbstractItemDelegate* delegate = itemDelegateForIndex(first);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = viewport()->rect();
    _rowHeight = std::max(1, delegate != nullptr ? delegate->sizeHint(option, first).height() : 0);
    return _rowHeight;
}

void RowListView::doItemsLayout() {
    Q_ASSERT(viewMode() == ListMode && flow() == TopToBottom && !isWrapping() && spacing() == 0 &&
             !gridSize().isValid() && verticalScrollMode() == ScrollPerPixel);
    // Showing or hiding the scroll bar resizes the viewport; in this state the resize asks for
    // no other layout (as in QListView's).
    const State previous = state();
    setState(ExpandingState);
    _rowHeight = 0;  // the delegate, the font or the style may have changed
    // QListView's own layout, which places every row, is left out: the scroll bar is set and
    // the rows in sight drawn again.
    QAbstractItemView::doItemsLayout();
    setState(previous);
}

void RowListView::updateGeometries() {
    const int rows = count();
    QScrollBar* bar = verticalScrollBar();
    if (geometry().isEmpty() || rows == 0) {
        bar->setRange(0, 0);
    } else {
        const int height = rowHeight();
        const int page = viewport()->height();
        const qint64 contents = static_cast<qint64>(rows) * height;
        bar->setSingleStep(height);
        bar->setPageStep(page);
        bar->setRange(0, static_cast<int>(std::clamp<qint64>(contents - page, 0, INT_MAX)));
    }
    // The rows are as wide as the viewport: nothing lies beside them.
    horizontalScrollBar()->setRange(0, 0);
    // QListView's would size the layout it keeps, which is empty here.
    QAbstractItemView::updateGeometries();
}

int RowListView::horizontalOffset() const {
    const QScrollBar* bar = horizontalScrollBar();
    return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

int RowListView::verticalOffset() const {
    return verticalScrollBar()->value();
}

QRect RowListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() != modelColumn()) {
        return {};
    }
    layOutIfPending();
    const int height = rowHeight();
    return {-horizontalOffset(), index.row() * height - verticalOffset(), viewport()->width(),
            height};
}

QModelIndex RowListView::indexAt(const QPoint& point) const {
    layOutIfPending();
    const int y = point.y() + verticalOffset();
    if (point.x() < 0 || point.x() >= viewport()->width() || y < 0) {
        return {};
    }
    const int row = y / rowHeight();
    return row < count() ? indexOfRow(row) : QModelIndex();
}

void RowListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (index.parent() != rootIndex() || index.column() != modelColumn()) {
        return;
    }
    const QRect rect = visualRect(index);
    if (!rect.isValid()) {
        return;
    }
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    QScrollBar* bar = verticalScrollBar();
    int value = bar->value();
    if (hint == PositionAtTop || above) {
        value += rect.top();
    } else if (hint == PositionAtBottom || below) {
        value += std::min(rect.top(), rect.bottom() - area.height() + 1);
    } else if (hint == PositionAtCenter) {
        value += rect.top() - (area.height() - rect.height()) / 2;
    }
    bar->setValue(value);
}

void RowListView::scrollContentsBy(int dx, int dy) {
    // QListView's stops the scroll to a pressed row that waits out a double click; it moves
    // nothing, holding no layout. The rows drawn are moved here, as every item view moves them.
    QListView::scrollContentsBy(dx, dy);
    const int x = isRightToLeft() ? -dx : dx;
    scrollDirtyRegion(x, dy);
    viewport()->scroll(x, dy);
}

QModelIndex RowListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    layOutIfPending();
    const int rows = count();
    const auto enabledFrom = [this, rows](int row) {
        while (row < rows && !isEnabledRow(row)) {
            ++row;
        }
        return row < rows ? row : -1;
    };
    const auto enabledUpFrom = [this](int row) {
        while (row >= 0 && !isEnabledRow(row)) {
            --row;
        }
        return row;
    };
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        const int row = enabledFrom(0);
        return row < 0 ? QModelIndex() : indexOfRow(row);
    }
    const int row = current.row();
    const int height = rowHeight();
    const int page = viewport()->height();
    switch (cursorAction) {
        case MoveUp:
        case MovePrevious: {
            const int to = enabledUpFrom(row - 1);
            return to < 0 ? current : indexOfRow(to);
        }
        case MoveDown:
        case MoveNext: {
            const int to = enabledFrom(row + 1);
            return to < 0 ? current : indexOfRow(to);
        }
        case MovePageUp:
            if (height >= page) {
                return moveCursor(MoveUp, modifiers);
            }
            // The highest row that shows together with the current one.
            return indexOfRow(std::max(0, row + 1 - page / height));
        case MovePageDown:
            if (height >= page) {
                return moveCursor(MoveDown, modifiers);
            }
            // The lowest row that shows together with the current one.
            return indexOfRow(std::min(rows - 1, row - 1 + page / height));
        case MoveHome:
            return indexOfRow(0);
        case MoveEnd:
            return indexOfRow(rows - 1);
        case MoveLeft:
        case MoveRight:
            break;
    }
    return current;
}

void RowListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (selectionModel() == nullptr) {
        return;
    }
    layOutIfPending();
    const int rows = count();
    const int height = rowHeight();
    const int offset = verticalOffset();
    // The row at a height of the viewport, -1 above the first row or below the last.
    const auto rowAt = [rows, height, offset](int y) {
        const int at = y + offset;
        return at < 0 || at / height >= rows ? -1 : at / height;
    };
    QItemSelection selection;
    if (rect.width() == 1 && rect.height() == 1) {
        // A press takes the row under it.
        const int row = rect.left() >= 0 ? rowAt(rect.top()) : -1;
        if (row >= 0 && isEnabledRow(row)) {
            selection.select(indexOfRow(row), indexOfRow(row));
        }
    } else if (state() == DragSelectingState) {
        // A dragged band takes every row it touches.
        const QRect band = rect.normalized();
        const int first = std::max(0, (band.top() + offset) / height);
        const int last = std::min(rows - 1, (band.bottom() + offset) / height);
        if (band.right() >= 0 && band.bottom() + offset >= 0 && first <= last) {
            selection.select(indexOfRow(first), indexOfRow(last));
        }
    } else {
        // Keys and shift-clicks take the rows from one corner's to the other's.
        const int from = rect.left() >= 0 ? rowAt(rect.top()) : -1;
        const int to = rect.right() >= 0 ? rowAt(rect.bottom()) : -1;
        if (from >= 0 && to >= 0 && isEnabledRow(from) && isEnabledRow(to)) {
            selection.select(indexOfRow(std::min(from, to)), indexOfRow(std::max(from, to)));
        }
    }
    selectionModel()->select(selection, command);
}

void RowListView::hoverUnderCursor() {
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(point)) {
        _hovered = indexAt(point);
    }
}

void RowListView::verticalScrollbarValueChanged(int value) {
    QListView::verticalScrollbarValueChanged(value);
    hoverUnderCursor();
}

void RowListView::horizontalScrollbarValueChanged(int value) {
    QListView::horizontalScrollbarValueChanged(value);
    hoverUnderCursor();
}

void RowListView::mouseMoveEvent(QMouseEvent* event) {
    // QAbstractItemView lights the row under the mouse unless the view is laying out, dragging
    // or editing.
    const State before = state();
    QListView::mouseMoveEvent(event);
    if (isVisible() && before != ExpandingState && before != CollapsingState &&
        before != DraggingState && state() != EditingState) {
        _hovered = indexAt(event->position().toPoint());
    }
}

bool RowListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverMove:
        case QEvent::HoverEnter:
            _hovered = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
            break;
        case QEvent::HoverLeave:
        case QEvent::Leave:
            _hovered = QPersistentModelIndex();
            break;
        default:
            break;
    }
    return QListView::viewportEvent(event);
}

void RowListView::paintEvent(QPaintEvent* event) {
    const int rows = count();
    if (rows == 0) {
        return;
    }
    const int height = rowHeight();
    const int offset = verticalOffset();
    const int left = -horizontalOffset();
    const int width = viewport()->width();
    const QRect dirty = event->rect();
    const int first = std::max(0, (dirty.top() + offset) / height);
    const int last = std::min(rows - 1, (dirty.bottom() + offset) / height);

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // On the viewport, as QListView paints: the style sees the viewport as the widget drawn.
    QStylePainter painter(viewport());
    const QModelIndex current = currentIndex();
    const QItemSelectionModel* selections = selectionModel();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    const bool editing = this->state() == EditingState;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = indexOfRow(row);
        option.rect = QRect(left, row * height - offset, width, height);
        option.state = state;
        if (selections != nullptr && selections->isSelected(index)) {
            option.state |= QStyle::State_Selected;
        }
        if (enabled) {
            const bool rowEnabled = isEnabledRow(row);
            option.state.setFlag(QStyle::State_Enabled, rowEnabled);
            option.palette.setCurrentColorGroup(rowEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && current == index) {
            option.state |= QStyle::State_HasFocus;
            if (editing) {
                option.state |= QStyle::State_Editing;
            }
        }
        option.state.setFlag(QStyle::State_MouseOver, index == _hovered);
        if (alternatingRowColors()) {
            option.features.setFlag(QStyleOptionViewItem::Alternate, (row & 1) != 0);
            // The alternate shade under the row; the delegate draws the rest.
            QStyleOptionViewItem shade = option;
            shade.state &= ~QStyle::State_Selected;
            painter.drawPrimitive(QStyle::PE_PanelItemViewRow, shade);
        }
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index)) {
            delegate->paint(&painter, option, index);
        }
    }
}

}  // namespace velastra::ui
