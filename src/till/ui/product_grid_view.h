#pragma once

#include <QAbstractItemView>

#include "tile_grid.h"

namespace velastra {

// A scrolling grid of equal tiles drawn by the item delegate. Layout is arithmetic
// (TileGrid) and only the tiles in sight are painted, so ten thousand items cost no more
// than ten. A tap on an enabled tile, or Enter or Space on the current one, emits tapped();
// tiles that are not enabled ignore both.
class ProductGridView final : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ProductGridView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    TileGrid grid() const;

signals:
    void tapped(const QModelIndex& index);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    int count() const;
    bool isEnabledTile(const QModelIndex& index) const;
    void setHovered(const QPersistentModelIndex& index);

    QPersistentModelIndex _hovered;
    QPersistentModelIndex _pressed;
};

}  // namespace velastra
