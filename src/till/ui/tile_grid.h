#pragma once

#include <QRect>

namespace velastra {

// Where the tiles of a grid sit: as many columns as fit with tiles at most kMaxTileWidth
// wide, kGap apart both ways, each kAspect times as wide as high. Pure arithmetic, so that a
// grid of any length is laid out in constant time.
class TileGrid final {
public:
    static constexpr double kMaxTileWidth = 250.0;
    static constexpr double kGap = 8.0;
    // High enough for three lines of name above the expiry and the price.
    static constexpr double kAspect = 1.7;

    TileGrid(int width, int count);

    int columns() const { return _columns; }
    int rows() const { return _rows; }
    double tileWidth() const { return _tileWidth; }
    double tileHeight() const { return _tileWidth / kAspect; }
    // From the top of the first row to the bottom of the last.
    int contentHeight() const;

    // The tile of item `item`, with the top of the content at y = 0.
    QRect tileRect(int item) const;
    // The item whose tile holds the point (content coordinates), or -1 for a gap or nothing.
    int itemAt(const QPoint& point) const;
    // The first and last row that reach into [top, bottom), clamped to the rows there are.
    int firstRowFrom(int top) const;
    int lastRowTo(int bottom) const;

private:
    double rowPitch() const { return tileHeight() + kGap; }
    double columnPitch() const { return _tileWidth + kGap; }

    int _count;
    int _columns;
    int _rows;
    double _tileWidth;
};

}  // namespace velastra
