#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QString>

#include <functional>
#include <vector>

#include "icons.h"

class QListView;

namespace velastra::ui {

// What one row of a simple list shows: an icon at the start, a title over a muted subtitle,
// and a text at the end.
struct ListRow {
    Icon icon = Icon::Add;
    QColor iconColor;
    // The icon sits in a circle tinted with a light shade of its colour.
    bool badge = false;
    QString title;
    QString subtitle;
    QString trailing;
    // Invalid: the ordinary text colour.
    QColor trailingColor;
    int trailingPixelSize = 14;
    bool trailingSemiBold = true;
};

// The rows of a list, replaced as a whole after each load. A screen with thousands of
// records keeps one of these instead of one widget per record; with hundreds of thousands it
// hands in a source that makes a row when it is shown.
class RowListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using RowSource = std::function<ListRow(int index)>;

    using QAbstractListModel::QAbstractListModel;

    // Every row made up front.
    void setRows(std::vector<ListRow> rows);
    // `count` rows, each made by `source` whenever it is asked for.
    void setRowSource(int count, RowSource source);

    ListRow row(int index) const;
    // The rows made up front; empty for a list with a row source.
    const std::vector<ListRow>& rows() const { return _rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    // The title as the display text; title, subtitle and end text for assistive tools.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<ListRow> _rows;
    int _sourceCount = 0;
    RowSource _source;
};

// A list view for long lists: no frame, no selection, rows of one height, smooth scrolling.
void configureListView(QListView* view);

}  // namespace velastra::ui
