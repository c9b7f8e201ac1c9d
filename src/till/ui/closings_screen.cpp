/*
 * Reads the closings the signed-in user may see and shows them in a read-only table, one row each.
 * The list is read once, in the constructor, so a closing made later appears only on a newly built
 * screen. Row n of the table stands for _closings[n]; _printChosen relies on this to find the
 * record it hands to printClosingSlip, so the rows must not be sorted or removed on their own.
 */
#include "closings_screen.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounts/auth.h"
#include "closing_slip.h"
#include "common/labels.h"
#include "common/money.h"
#include "common/shared_edits.h"
#include "common/utils.h"
#include "documents/receipt_content.h"
#include "till/cash_sessions.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

namespace velastra {
namespace {

// Puts a dash in place of an empty text, so that a missing operator or till doesn't look like a
// cell left unfilled.
QString nameOr(const QString& name) {
    return name.isEmpty() ? QStringLiteral("—") : name;
}

QString momentText(const QString& stamp) {
    const QDateTime at = Utils::parseTimestamp(stamp);
    return Utils::dateYmd(at) + QStringLiteral(" ") + Utils::timeHm(at);
}

}  // namespace

ClosingsScreen::ClosingsScreen(Shop& shop, std::shared_ptr<PrintService> printService,
                               QWidget* parent)
    : ui::Screen(QStringLiteral("Fechos de caixa"), parent),
      _shop(shop),
      _printService(std::move(printService)),
      _table(new QTableWidget(this)) {
    auto* print = new QPushButton(ui::makeIcon(ui::Icon::Print, ui::colors().primary, 20),
                                  QStringLiteral("Imprimir talão"));
    print->setCursor(Qt::PointingHandCursor);
    titleBar()->addAction(print);
    connect(print, &QPushButton::clicked, this, &ClosingsScreen::_printChosen);

    const auto user = Auth::currentUser(_shop);
    const QString userId = user ? fieldText(*user, userfield::kId) : QString();
    // False when nobody is signed in, which limits the list to the user's own closings.
    const bool everybody = user && fieldText(*user, userfield::kRole) == QLatin1String(kRoleAdmin);
    // Without a user id there is nothing to ask for: the list stays empty and the screen shows its
    // "none" label.
    _closings =
        userId.isEmpty() ? std::vector<Record>{} : CashSessions::closings(_shop, userId, everybody);

    const QStringList headers{QStringLiteral("Fecho"),    QStringLiteral("Operador"),
                              QStringLiteral("Caixa"),    QStringLiteral("Vendas"),
                              QStringLiteral("Esperado"), QStringLiteral("Contado"),
                              QStringLiteral("Diferença")};
    _table->setColumnCount(static_cast<int>(headers.size()));
    _table->setHorizontalHeaderLabels(headers);
    _table->setRowCount(static_cast<int>(_closings.size()));
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One whole row at a time, so that the current row is enough to tell which closing to print.
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->verticalHeader()->hide();
    for (int row = 0; row < _table->rowCount(); ++row) {
        const Record& closing = _closings[static_cast<std::size_t>(row)];
        const QString till = fieldText(closing, kTillField);
        const QStringList cells{
            momentText(fieldText(closing, cashfield::kDate)),
            // A user this till does not hold (made at another till, not shared) has no name.
            nameOr(cashierName(_shop, fieldText(closing, cashfield::kUserId))),
            till.isEmpty() ? nameOr(QString()) : tillLabel(till),
            QString::number(fieldWhole(closing, cashfield::kSalesCount)),
            Utils::money(fieldReal(closing, cashfield::kExpected)),
            Utils::money(fieldReal(closing, cashfield::kCounted)),
            differenceText(fieldReal(closing, cashfield::kDifference)),
        };
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // From "Vendas" on the columns hold numbers, aligned right so that their digits line
            // up. This index and the 6 below follow the order of `headers` and `cells`: a column
            // added or moved changes them too.
            if (column >= 3) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            // The sign is tested on the amount in cents, not on the double: a difference of -5.00
            // gives -500 and takes the error colour, while 0 or a surplus keeps the usual one.
            if (column == 6 && money::toCents(fieldReal(closing, cashfield::kDifference)) < 0) {
                item->setForeground(ui::colors().error);
            }
            // The table owns the item from here on.
            _table->setItem(row, column, item);
        }
    }
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    if (_table->rowCount() > 0) {
        // Makes the first row current, so that the print button works without a click in the table
        // first.
        _table->selectRow(0);
    }

    auto* none = new QLabel(QStringLiteral("Nenhum fecho de caixa."), this);
    none->setObjectName(QStringLiteral("muted"));
    none->setAlignment(Qt::AlignCenter);
    // Either the label or the table is visible, and the button follows the table.
    none->setVisible(_closings.empty());
    _table->setVisible(!_closings.empty());
    print->setEnabled(!_closings.empty());
    body()->setContentsMargins(12, 12, 12, 12);
    body()->addWidget(none);
    body()->addWidget(_table, 1);
}

void ClosingsScreen::_printChosen() {
    const int row = _table->currentRow();
    // currentRow() is -1 when no row is current, which would be no valid index into _closings;
    // without a print service the click does nothing.
    if (row < 0 || !_printService) {
        return;
    }
    try {
        const QString printerFailure =
            printClosingSlip(_shop, _closings[static_cast<std::size_t>(row)], *_printService);
        // A returned text isn't an exception: it is only shown in passing, whereas a thrown
        // failure goes to _showFailure.
        if (!printerFailure.isEmpty()) {
            _toast(printerFailure);
        }
    } catch (const std::exception& error) {
        _showFailure(error);
    }
}

}  // namespace velastra
