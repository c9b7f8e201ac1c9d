#pragma once

#include <QStyledItemDelegate>

#include "product_list_model.h"

class QListView;

namespace velastra {

// Draws one product of the products screen: the medicine badge in the expiry colour, the
// name, and below it three pill-shaped labels (stock, expiry in its colour, unit price) that
// wrap onto further lines when the row is narrow; at the end, the buttons the model's row
// actions offer, each an icon with its name beside it: "Editar" and "Remover", or "Ver" alone
// (in the place of "Editar"), which it also presses and names in tooltips. Every row has the
// same height, worked out from the list's width, so that a list of thousands of products lays
// out at once.
class ProductRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Edit is "Ver" where the rows only show their product.
    enum class Button { Edit, Remove };

    explicit ProductRowDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a button lies in a row drawn in `row` while the rows offer "Editar" and "Remover"
    // (`viewOnly` false), or "Ver" alone; an empty rect for a button not offered.
    static QRect buttonRect(const QRect& row, Button button, bool viewOnly = false);

signals:
    void editPressed(const QModelIndex& index);
    void removePressed(const QModelIndex& index);

protected:
    // Lays the rows out again when a change of the list's width changes their height.
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    int rowHeight(ProductListModel::RowActions actions) const;

    QListView* _view;
    mutable int _laidOutHeight = 0;
};

}  // namespace velastra
