#pragma once

#include <QListView>
#include <QPersistentModelIndex>

namespace velastra::ui {

// A QListView for lists of up to millions of rows of one height. QListView works out the place
// of every row before it shows the first, again after each reset and resize: for a million rows,
// tens of milliseconds each time. Here a row's place is its number times the row height, so
// opening, resetting and resizing cost the same for ten rows or a million, and only the rows in
// sight are asked for and drawn.
//
// Every row is as high as the delegate sizes the first (what uniformItemSizes tells QListView)
// and as wide as the viewport; rows run top to bottom and scroll by the pixel. Hidden rows,
// spacing, a grid, wrapping, the icon mode and drag and drop are not drawn by it. The rest is
// as QListView has it: the delegate's drawing with hover, focus, selection and alternate rows,
// the scroll bar's steps, scrolling to a row, the keys that move the current row, where a
// click lands and what a dragged selection takes in.
class RowListView final : public QListView {
    Q_OBJECT
public:
    explicit RowListView(QWidget* parent = nullptr);

    // How high each row is: the height the delegate gives the first row; 1 at least.
    int rowHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

protected slots:
    void verticalScrollbarValueChanged(int value) override;
    void horizontalScrollbarValueChanged(int value) override;

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    void updateGeometries() override;

private:
    int count() const;
    QModelIndex indexOfRow(int row) const;
    bool isEnabledRow(int row) const;
    // A layout still waiting for the event loop done now, as QListView does before it answers
    // where a row lies.
    void layOutIfPending() const;
    // The row under the mouse now that the scroll bar has moved the rows beneath it.
    void hoverUnderCursor();

    mutable int _rowHeight = 0;  // 0: not measured since the last layout
    // The row drawn lit, followed where QAbstractItemView follows its own (hover events, mouse
    // moves, scrolling under a still mouse), which QListView's drawing reads and this cannot.
    QPersistentModelIndex _hovered;
};

}  // namespace velastra::ui
