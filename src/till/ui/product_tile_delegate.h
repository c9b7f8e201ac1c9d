#pragma once

#include <QStyledItemDelegate>

namespace velastra {

// Draws one product of the till's grid: the name on up to three lines (the whole name is the
// tile's tooltip), and below it the unit price at the left and a small bordered badge with the
// stock left at the right. A product out of stock has red borders, a red badge and a faint red
// fill.
class ProductTileDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The lines of the name as the tile at `rect` shows them, the last cut with an ellipsis
    // when the name goes on past the lines there is room for.
    static QStringList nameLines(const QRect& rect, const QFont& font, const QModelIndex& index);
};

}  // namespace velastra
