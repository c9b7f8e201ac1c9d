#pragma once

#include <QStyledItemDelegate>

namespace velastra {

// Draws one product of the till's grid: the name on at most two lines, and below it the unit
// price at the left and a small bordered badge with the stock left at the right. A product out
// of stock has red borders, a red badge and a faint red fill.
class ProductTileDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace velastra
