/*
 * Builds one row of the cart from a line and turns what the cashier does on it into signals that
 * carry the line's key. The row never changes the quantity or the amounts itself: its texts are
 * fixed when it is built, and CartPane replaces the rows to show a new state. A typed quantity is
 * parsed here, so listeners receive either a whole number or the text that could not be read.
 */
#include "cart_line_row.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/utils.h"
#include "products/typed_units.h"
#include "till/cart.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace velastra {

CartLineRow::CartLineRow(const CartLine& line, QWidget* parent) : QFrame(parent), _key(line.key()) {
    setObjectName(QStringLiteral("cartLine"));
    setAttribute(Qt::WA_StyledBackground);

    auto* title = new QLabel(line.name, this);
    title->setObjectName(QStringLiteral("cartLineTitle"));
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setPixelSize(14);
    title->setFont(titleFont);
    auto* amounts = new QLabel(Utils::money(line.price) + QStringLiteral("  ×  ") +
                                   QString::number(line.qty) + QStringLiteral("  =  ") +
                                   Utils::money(line.price * static_cast<double>(line.qty)),
                               this);
    amounts->setObjectName(QStringLiteral("muted"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(amounts);

    // The text the field starts with is kept for comparison, because editingFinished also fires
    // when the focus merely passes through the field.
    const QString shownQty = QString::number(line.qty);
    auto* qty = new QLineEdit(shownQty, this);
    qty->setObjectName(QStringLiteral("cartLineQty"));
    qty->setAccessibleName(QStringLiteral("Quantidade"));
    qty->setAlignment(Qt::AlignCenter);
    qty->setFixedWidth(52);
    // Nothing typed is dropped: "1,5" with its comma dropped would read as 15.
    qty->setMaxLength(6);
    QFont qtyFont = qty->font();
    qtyFont.setWeight(QFont::DemiBold);
    qty->setFont(qtyFont);
    // A plain frame takes no keyboard focus by default; with this the row can be reached by Tab or
    // a click, and Delete works on the row itself.
    setFocusPolicy(Qt::StrongFocus);

    auto* decrease = iconButton(ui::Icon::RemoveCircleOutline, QStringLiteral("Diminuir"));
    auto* increase = iconButton(ui::Icon::AddCircleOutline, QStringLiteral("Aumentar"));
    auto* remove = iconButton(ui::Icon::Delete, QStringLiteral("Remover"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(2);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(decrease);
    row->addWidget(qty);
    row->addWidget(increase);
    row->addWidget(remove);

    // The key is passed by reference to this row's own member, so the row has to outlive the
    // handlers even when they rebuild the cart. CartPane::showLines therefore deletes old rows
    // later, not at once.
    connect(decrease, &QToolButton::clicked, this, [this] { emit decreasePressed(_key); });
    connect(increase, &QToolButton::clicked, this, [this] { emit increasePressed(_key); });
    connect(remove, &QToolButton::clicked, this, [this] { emit removePressed(_key); });
    connect(qty, &QLineEdit::editingFinished, this, [this, qty, shownQty] {
        // An emptied field counts as no answer, not as a quantity of zero, so it neither removes
        // the line nor reports an error.
        if (qty->text() == shownQty || qty->text().trimmed().isEmpty()) {
            return;
        }
        if (const std::optional<qint64> typed = readTypedUnits(qty->text())) {
            emit quantityTyped(_key, *typed);
        } else {
            emit quantityUnreadable(qty->text());
        }
    });
}

void CartLineRow::keyPressEvent(QKeyEvent* event) {
    // Qt passes a key that a child does not use on to its parent, which is how Delete on one of
    // the buttons arrives here. The quantity field uses Delete to edit its own text, so there it
    // does not remove the line.
    if (event->key() == Qt::Key_Delete) {
        emit removePressed(_key);
        return;
    }
    // The other keys go to the base class, which lets them travel on to the parent widgets.
    QFrame::keyPressEvent(event);
}

QToolButton* CartLineRow::iconButton(ui::Icon icon, const QString& tooltip) {
    auto* button = new QToolButton(this);
    button->setIcon(ui::makeIcon(icon, ui::colors().onSurfaceVariant, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    // The buttons show only an icon, so the tooltip text is also the name a screen reader gives.
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace velastra
