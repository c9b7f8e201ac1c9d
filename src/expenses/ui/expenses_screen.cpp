/*
 * Shows the recorded expenses with their total and adds new ones through a dialog. _refresh reads
 * the records again and derives the rows, the total, the card and the button's position from that
 * one reading, so they agree with each other. The constructor calls it once at the end, and
 * _addExpense calls it after each expense stored. User names come from a map filled once, before
 * the first refresh.
 */
#include "expenses_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <iostream>

#include "accounts/auth.h"
#include "common/money.h"
#include "common/utils.h"
#include "expense_row.h"
#include "expenses/expense_entry.h"
#include "expenses/expenses_repo.h"
#include "ui/character_filter.h"
#include "ui/floating_button.h"
#include "ui/form_dialog.h"
#include "ui/row_delegate.h"
#include "ui/row_list_model.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "common/shop.h"

namespace velastra {

ExpensesScreen::ExpensesScreen(Shop& shop, QWidget* parent)
    : ui::Screen(QStringLiteral("Despesas"), parent),
      _shop(shop),
      _model(new ui::RowListModel(this)),
      _list(new QListView),
      _empty(new QLabel(QStringLiteral("Nenhuma despesa registada."))),
      _pages(new QStackedWidget),
      _totalCard(new QFrame),
      _total(new QLabel) {
    ui::configureListView(_list);
    _list->setModel(_model);
    _list->setItemDelegate(new ui::RowDelegate(_list));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setObjectName(QStringLiteral("muted"));
    // The list and the empty message share one place; _refresh decides which of the two is on
    // show.
    _pages->addWidget(_list);
    _pages->addWidget(_empty);

    const ui::ColorScheme& c = ui::colors();
    _totalCard->setObjectName(QStringLiteral("totalCard"));
    // The object name in the selector keeps the border on the card alone. QLabel derives from
    // QFrame, so a plain QFrame rule would also frame the caption and the total.
    _totalCard->setStyleSheet(
        QStringLiteral("QFrame#totalCard { background: %1; border: 1px solid %2;"
                       " border-radius: 12px; }"
                       "QFrame#totalCard QLabel { background: transparent; }")
            .arg(c.surfaceContainer.name(), c.outlineVariant.name()));
    auto* caption = new QLabel(QStringLiteral("Total de Despesas"), _totalCard);
    caption->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    _total->setObjectName(QStringLiteral("total"));
    _total->setStyleSheet(
        QStringLiteral("font-size: 22px; color: %1;").arg(QColor::fromRgba(ui::kRed).name()));
    auto* cardRow = new QHBoxLayout(_totalCard);
    cardRow->setContentsMargins(16, 14, 16, 14);
    cardRow->addWidget(caption);
    cardRow->addStretch(1);
    cardRow->addWidget(_total);

    // The button is a child of this widget but is in none of its layouts, so it takes no room in
    // the column and is placed by its bottom gap instead.
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("screenBody"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch gives all spare height to the list, and the card below keeps its natural height.
    column->addWidget(_pages, 1);
    auto* cardMargin = new QVBoxLayout;
    cardMargin->setContentsMargins(12, 8, 12, 12);
    cardMargin->addWidget(_totalCard);
    column->addLayout(cardMargin);
    _add = new ui::FloatingButton(ui::Icon::Add, QStringLiteral("Nova Despesa"), area);
    _add->leaveRoomBelow(_list);
    body()->addWidget(area, 1);

    // Must be done before _refresh, which looks up each expense's user here; with an empty map
    // every row would show "Desconhecido".
    for (const Record& user : Auth::listUsers(_shop)) {
        _userNames.insert(fieldText(user, userfield::kId), fieldText(user, userfield::kName));
    }
    connect(_add, &QPushButton::clicked, this, &ExpensesScreen::_addExpense);
    _refresh();
}

void ExpensesScreen::_refresh() {
    _expenses = ExpensesRepo::list(_shop);
    std::vector<ui::ListRow> rows;
    rows.reserve(_expenses.size());
    for (const Record& expense : _expenses) {
        rows.push_back(expenseRow(expense, _userNames));
    }
    _model->setRows(std::move(rows));
    // QLabel and QListView are different pointer types, so one branch is cast to their common base
    // for the conditional to compile.
    _pages->setCurrentWidget(_expenses.empty() ? static_cast<QWidget*>(_empty) : _list);

    const double total = expensesTotal(_expenses);
    // Counted in cents, so that a remainder smaller than a cent does not bring up a card showing
    // zero. No expenses gives 0.0, which is 0 cents, and the card is hidden.
    const bool showTotal = money::toCents(total) > 0;
    _total->setText(Utils::money(total));
    _totalCard->setVisible(showTotal);
    // The gap follows the card: raised to 96 while the card is there, and back to the button's own
    // gap when it is hidden.
    _add->setBottomGap(showTotal ? kRaisedGap : ui::FloatingButton::kBottomGap);
}

void ExpensesScreen::_addExpense() {
    ui::FormDialog dialog(QStringLiteral("Nova Despesa"), QStringLiteral("Adicionar"), this);
    dialog.setFieldSpacing(8);
    ui::TextField* description = dialog.addTextField(QStringLiteral("Descrição"));
    ui::TextField* amount = dialog.addTextField(QStringLiteral("Valor (MZN)"));
    // A filter on characters cannot tell whether the whole text is a number, so readExpenseEntry
    // still has to parse it.
    ui::keepOnly(amount->edit(), money::kAmountCharacters);
    amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The user is looked up after the dialog closes. With nobody signed in the id is empty, and
    // readExpenseEntry refuses that, so no expense is stored without a user. The two fields can
    // still be read because `dialog` lives until the function ends.
    const std::optional<Record> user = Auth::currentUser(_shop);
    const ExpenseReading reading = readExpenseEntry(
        description->text(), amount->text(), user ? fieldText(*user, userfield::kId) : QString());
    if (!reading.entry) {
        _toast(reading.refusal);
        return;
    }
    // Points into `reading`, so it is valid only as long as that is.
    const ExpenseEntry* entry = &*reading.entry;
    try {
        ExpensesRepo::create(_shop, entry->description, entry->userId, entry->amount);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return;
    }
    // The store does not tell the screen of a new record: without this call the list and the total
    // would stay as they were.
    _refresh();
    _toast(QStringLiteral("Despesa registada."));
}

}  // namespace velastra
