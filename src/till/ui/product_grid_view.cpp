/*
 * Draws a model's rows as a scrolling grid of tiles and turns a click, or Enter or Space on the
 * current tile, into `tapped`. Tile positions come from a `TileGrid` made afresh from the
 * viewport's width and the row count. They are in content coordinates: the scroll bar's value is
 * subtracted to place a tile on the viewport and added to find the tile under a point. Whether a
 * tile is enabled is asked of the model's flags each time, so a product that runs out stops
 * reacting without any state kept here.
 */
#include "product_grid_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace velastra {

ProductGridView::ProductGridView(QWidget* parent) : QAbstractItemView(parent) {
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
}

int ProductGridView::count() const {
    // Zero before a model is set, which lets callers that check the count first return without
    // touching `model()`.
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

// Nothing is cached, so a new width or row count needs no invalidation; code that loops over tiles
// keeps one copy instead of calling this for each.
TileGrid ProductGridView::grid() const {
    return TileGrid(viewport()->width(), count());
}

bool ProductGridView::isEnabledTile(const QModelIndex& index) const {
    return index.isValid() && (index.flags() & Qt::ItemIsEnabled);
}

// In viewport coordinates, so the top is negative for a tile scrolled off above. An invalid index
// or a row past the end gives an empty rect, which `scrollTo` and `setHovered` rely on.
QRect ProductGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    return grid().tileRect(index.row()).translated(0, -verticalOffset());
}

void ProductGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (rect.isEmpty()) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    if (hint == PositionAtTop || (hint == EnsureVisible && rect.top() < 0)) {
        bar->setValue(bar->value() + rect.top());
    } else if (hint == PositionAtBottom || (hint == EnsureVisible && rect.bottom() >= height)) {
        // With a viewport 600 high and a tile whose bottom is at 649, the bar moves by 50 and the
        // bottom lands on 599, the last visible pixel.
        bar->setValue(bar->value() + rect.bottom() - height + 1);
    } else if (hint == PositionAtCenter) {
        bar->setValue(bar->value() + rect.center().y() - height / 2);
    }
}

QModelIndex ProductGridView::indexAt(const QPoint& point) const {
    const int item = grid().itemAt(point + QPoint(0, verticalOffset()));
    return item < 0 ? QModelIndex() : model()->index(item, 0, rootIndex());
}

QModelIndex ProductGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int total = count();
    if (total == 0) {
        return {};
    }
    const TileGrid layout = grid();
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // At least one row, so that the page keys still move when the viewport is shorter than a tile.
    const int rowsPerPage = std::max(
        1, static_cast<int>(viewport()->height() / (layout.tileHeight() + TileGrid::kGap)));
    int next = current;
    switch (cursorAction) {
        case MoveLeft:
        case MovePrevious:
            next = current - 1;
            break;
        case MoveRight:
        case MoveNext:
            next = current + 1;
            break;
        case MoveUp:
            next = current - layout.columns();
            break;
        case MoveDown:
            // With no current tile, `current` is -1, and adding the columns would land at the end
            // of the first row; start at the first tile instead.
            next = current < 0 ? 0 : current + layout.columns();
            break;
        case MovePageUp:
            next = current - rowsPerPage * layout.columns();
            break;
        case MovePageDown:
            next = current + rowsPerPage * layout.columns();
            break;
        case MoveHome:
            next = 0;
            break;
        case MoveEnd:
            next = total - 1;
            break;
    }
    // Steps past either end stop at the first or last tile: with 10 tiles in 4 columns, down from
    // 7 gives 11, cut to 9.
    return model()->index(std::clamp(next, 0, total - 1), 0, rootIndex());
}

int ProductGridView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// Only the tile under the rect's top left corner is selected, however large the rect.
void ProductGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QModelIndex index = indexAt(rect.topLeft());
    if (index.isValid()) {
        selectionModel()->select(index, command);
    }
}

QRegion ProductGridView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int total = count();
    if (total == 0) {
        return region;
    }
    // Only the tiles in sight are looked at: every sale changes the stock shown on all the
    // rows, and walking ten thousand of them would hold up the scan that made it.
    const TileGrid layout = grid();
    const int offset = verticalOffset();
    const int first = layout.firstRowFrom(offset) * layout.columns();
    // With 4 columns and rows 2 to 4 in sight, the tiles run from 8 to 19, cut to the last one
    // when the bottom row is not full.
    const int last = std::min(
        total - 1, (layout.lastRowTo(offset + viewport()->height()) + 1) * layout.columns() - 1);
    for (const QItemSelectionRange& range : selection) {
        for (int row = std::max(range.top(), first); row <= std::min(range.bottom(), last); ++row) {
            region += layout.tileRect(row).translated(0, -offset);
        }
    }
    return region;
}

void ProductGridView::updateGeometries() {
    const TileGrid layout = grid();
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    // The bar's value is the offset itself: content 1500 high in a viewport of 600 scrolls from 0
    // to 900, and content that fits does not scroll.
    bar->setRange(0, std::max(0, layout.contentHeight() - height));
    bar->setPageStep(height);
    bar->setSingleStep(std::max(1, static_cast<int>(layout.tileHeight() / 2)));
    QAbstractItemView::updateGeometries();
}

void ProductGridView::paintEvent(QPaintEvent* event) {
    const int total = count();
    if (total == 0) {
        return;
    }
    QPainter painter(viewport());
    const TileGrid layout = grid();
    const int offset = verticalOffset();
    const QRect dirty = event->rect();
    const int first = layout.firstRowFrom(dirty.top() + offset) * layout.columns();
    const int last =
        std::min(total - 1, (layout.lastRowTo(dirty.bottom() + offset) + 1) * layout.columns() - 1);

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    for (int item = first; item <= last; ++item) {
        const QModelIndex index = model()->index(item, 0, rootIndex());
        option.rect = layout.tileRect(item).translated(0, -offset);
        // The range above covers whole rows, so tiles beside a narrow dirty rect are still to be
        // skipped.
        if (!option.rect.intersects(dirty)) {
            continue;
        }
        // One option serves all the tiles, so the state of the one before must be cleared first.
        option.state = QStyle::State_None;
        if (isEnabledTile(index)) {
            option.state |= QStyle::State_Enabled;
            if (index == _hovered) {
                option.state |= QStyle::State_MouseOver;
            }
        }
        if (index == current && hasFocus()) {
            option.state |= QStyle::State_HasFocus;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void ProductGridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // A new width can change the number of columns and so the content's height, not just the
    // visible part.
    updateGeometries();
}

void ProductGridView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (isEnabledTile(currentIndex())) {
                emit tapped(currentIndex());
            }
            // Accepted even when nothing was tapped, so that the key does not go on to the parent
            // widget.
            event->accept();
            return;
        default:
            QAbstractItemView::keyPressEvent(event);
    }
}

void ProductGridView::setHovered(const QPersistentModelIndex& index) {
    if (index == _hovered) {
        return;
    }
    // The old tile is repainted before `_hovered` is overwritten, the new one after; the early
    // return spares both while the pointer moves within one tile.
    viewport()->update(visualRect(_hovered));
    _hovered = index;
    viewport()->update(visualRect(_hovered));
    viewport()->setCursor(isEnabledTile(index) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ProductGridView::mouseMoveEvent(QMouseEvent* event) {
    setHovered(indexAt(event->position().toPoint()));
    QAbstractItemView::mouseMoveEvent(event);
}

void ProductGridView::leaveEvent(QEvent* event) {
    setHovered(QPersistentModelIndex());
    QAbstractItemView::leaveEvent(event);
}

void ProductGridView::mousePressEvent(QMouseEvent* event) {
    // Another button forgets the tile, so its release cannot count as a tap.
    _pressed =
        event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    QAbstractItemView::mousePressEvent(event);
}

void ProductGridView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A tap is a press and a release on the same enabled tile.
    const bool tap = event->button() == Qt::LeftButton && index.isValid() && index == _pressed &&
                     isEnabledTile(index);
    _pressed = QPersistentModelIndex();
    QAbstractItemView::mouseReleaseEvent(event);
    if (tap) {
        // Emitted last, when the press is forgotten and the base class has finished with the
        // event, so that slots run with no click half handled.
        emit tapped(index);
    }
}

void ProductGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    if (topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    } else {
        // The base class asks every row of the range for its rect, and each change of the
        // cart spans all ten thousand; painting draws only the tiles in sight anyway.
        viewport()->update();
    }
    // The pointer's shape follows a tile that has just run out or come back.
    if (_hovered.isValid()) {
        // `setHovered` returns early while the pointer stays on the same tile, so it would not
        // refresh the shape.
        viewport()->setCursor(isEnabledTile(_hovered) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

}  // namespace velastra
