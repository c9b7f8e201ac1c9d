/*
 * Serves list rows from one of two stores, a vector or a function; whether _source is set decides
 * which one row() and rowCount() use. Each setter empties the other store and does so inside a
 * model reset, so that views drop what they knew of the old rows.
 */
#include "row_list_model.h"

#include <QListView>

#include <utility>

namespace velastra::ui {

void RowListModel::setRows(std::vector<ListRow> rows) {
    beginResetModel();
    _rows = std::move(rows);
    _source = {};
    _sourceCount = 0;
    endResetModel();
}

void RowListModel::setRowSource(int count, RowSource source) {
    beginResetModel();
    _rows.clear();
    _source = std::move(source);
    // An empty function gives an empty list, whatever `count` says.
    _sourceCount = _source ? count : 0;
    endResetModel();
}

ListRow RowListModel::row(int index) const {
    if (_source) {
        return _source(index);
    }
    // at() throws std::out_of_range for an index outside the vector.
    return _rows.at(static_cast<size_t>(index));
}

int RowListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return _source ? _sourceCount : static_cast<int>(_rows.size());
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // With a row source, this makes the row again for each role asked.
    const ListRow r = row(index.row());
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
    // The view may then take one row's height for all, which suits a delegate of fixed height.
    view->setUniformItemSizes(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMouseTracking(true);
    view->setResizeMode(QListView::Adjust);
}

}  // namespace velastra::ui
