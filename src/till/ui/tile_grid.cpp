/*
 * Computes the grid once from a width and an item count, then answers every question about
 * positions from the column count, tile width and row count. Tiles are numbered row by row, and
 * sizes stay fractional until a pixel edge is needed. Drawing and hit testing agree because
 * itemAt() checks its guess against tileRect().
 */
#include "tile_grid.h"

#include <algorithm>
#include <cmath>

namespace velastra {

TileGrid::TileGrid(int width, int count) : _count(std::max(count, 0)) {
    const double available = std::max(width, 1);
    // Enough columns that none is wider than the maximum: n tiles of kMaxTileWidth with
    // their n − 1 gaps must cover the width.
    _columns =
        std::max(1, static_cast<int>(std::ceil((available + kGap) / (kMaxTileWidth + kGap))));
    // A width of 800 gives ceil(808 / 258) = 4 columns, each (800 - 24) / 4 = 194 wide.
    _tileWidth = (available - kGap * (_columns - 1)) / _columns;
    // Division rounded up: 10 items in 4 columns make (10 + 3) / 4 = 3 rows.
    _rows = (_count + _columns - 1) / _columns;
}

int TileGrid::contentHeight() const {
    if (_rows == 0) {
        return 0;
    }
    return static_cast<int>(std::ceil(_rows * tileHeight() + (_rows - 1) * kGap));
}

QRect TileGrid::tileRect(int item) const {
    const int column = item % _columns;
    const int row = item / _columns;
    // Edges are rounded, not sizes, so that neighbouring tiles keep an even gap.
    const int left = static_cast<int>(std::lround(column * columnPitch()));
    const int right = static_cast<int>(std::lround(column * columnPitch() + _tileWidth));
    const int top = static_cast<int>(std::lround(row * rowPitch()));
    const int bottom = static_cast<int>(std::lround(row * rowPitch() + tileHeight()));
    // QRect counts its right and bottom pixels as inside, hence the 1 taken off each.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int TileGrid::itemAt(const QPoint& point) const {
    if (point.x() < 0 || point.y() < 0) {
        return -1;
    }
    const int column = static_cast<int>(point.x() / columnPitch());
    const int row = static_cast<int>(point.y() / rowPitch());
    if (column >= _columns) {
        return -1;
    }
    const int item = row * _columns + column;
    // A point in a gap divides into the tile before it, and the last row may be part empty; both
    // are turned away here.
    if (item >= _count || !tileRect(item).contains(point)) {
        return -1;
    }
    return item;
}

// An empty grid also yields 0, although it has no row 0, so callers must look at rows() first.
int TileGrid::firstRowFrom(int top) const {
    return std::clamp(static_cast<int>(std::max(top, 0) / rowPitch()), 0, std::max(_rows - 1, 0));
}

int TileGrid::lastRowTo(int bottom) const {
    return std::clamp(static_cast<int>(std::max(bottom, 0) / rowPitch()), 0,
                      std::max(_rows - 1, 0));
}

}  // namespace velastra
