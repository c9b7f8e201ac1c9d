#pragma once

#include <QStyledItemDelegate>

namespace velastra::ui {

// Draws the rows of a RowListModel: the icon (in its tinted circle for a badge), the title
// and the muted subtitle, each cut with an ellipsis when too long, the end text, and a thin
// divider under the row.
class RowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 68;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The light tint behind a badge's icon.
QColor tintOf(const QColor& color);

}  // namespace velastra::ui
