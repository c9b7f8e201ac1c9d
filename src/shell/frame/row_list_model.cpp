/*
 * Holds the rows of a flat list for a view: setRows() swaps the whole vector inside a model reset,
 * and data() gives the title as display text and a joined line for screen readers.
 * configureListView() sets up a view whose rows take neither selection nor focus.
 */
#include "row_list_model.h"

#include <QListView>

#include <utility>

namespace velastra::ui {

void RowListModel::setRows(std::vector<ListRow> rows) {
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

int RowListModel::rowCount(const QModelIndex& parent) const {
    // Rows of a flat list have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ListRow& r = row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return r.title;
        case Qt::AccessibleTextRole:
            return r.title + QStringLiteral(", ") + r.subtitle + QStringLiteral(", ") + r.trailing;
        default:
            return {};
    }
}

void configureListView(QListView* view) {
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    // The view measures one row for all, so rows must share one height.
    view->setUniformItemSizes(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMouseTracking(true);
    view->setResizeMode(QListView::Adjust);
}

}  // namespace velastra::ui
