#pragma once

#include <QHash>
#include <QString>

#include <vector>

#include "common/record_access.h"
#include "ui/screen.h"

class QFrame;
class QLabel;
class QListView;
class QStackedWidget;

namespace velastra {

class Shop;

namespace ui {
class FloatingButton;
class RowListModel;
}  // namespace ui

// Every expense, newest first, the total of all of them and the way to record a new one.
// Every signed-in user may add expenses; there is no editing or removal. User names are read
// once, when the screen opens.
class ExpensesScreen final : public ui::Screen {
    Q_OBJECT
public:
    // Below the button while the total card shows, so that it does not cover the card.
    static constexpr int kRaisedGap = 96;

    explicit ExpensesScreen(Shop& shop, QWidget* parent = nullptr);

    ui::RowListModel* model() const { return _model; }
    QListView* list() const { return _list; }
    QFrame* totalCard() const { return _totalCard; }
    QLabel* totalLabel() const { return _total; }
    ui::FloatingButton* addButton() const { return _add; }

private:
    Shop& _shop;
    void _refresh();
    void _addExpense();

    std::vector<Record> _expenses;
    QHash<QString, QString> _userNames;
    ui::RowListModel* _model;
    QListView* _list;
    QLabel* _empty;
    QStackedWidget* _pages;
    QFrame* _totalCard;
    QLabel* _total;
    ui::FloatingButton* _add;
};

}  // namespace velastra
