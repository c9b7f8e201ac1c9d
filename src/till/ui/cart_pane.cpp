/*
 * Lays out the cart column: heading, note, the lines or the empty text, and the payment pane. Each
 * call to showLines throws away all the rows and builds new ones from the lines given, so the pane
 * keeps no copy of the cart. The signals of the rows are passed straight on as the pane's own, and
 * whoever handles them is expected to call showLines again with the result. The note is set
 * separately and survives a rebuild of the lines.
 */
#include "cart_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "cart_line_row.h"
#include "payment_pane.h"
#include "till/cart.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace velastra {
namespace {

// The frame shape is switched off, so the line's look is left to the style sheet, which can find
// it by its object name.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::NoFrame);
    return line;
}

}  // namespace

// Members are initialised in the order the header declares them, so `_list` must stay declared
// before `_rows`, which is built on it. `_list` starts without a parent and belongs to the scroll
// area once setWidget is called.
CartPane::CartPane(QWidget* parent)
    : QWidget(parent),
      _note(new QLabel(this)),
      _scroll(new QScrollArea(this)),
      _content(new QStackedWidget(this)),
      _empty(new QLabel(QStringLiteral("Sem itens no carrinho."), this)),
      _list(new QWidget),
      _rows(new QVBoxLayout(_list)),
      _payment(new PaymentPane(this)) {
    auto* icon = new QLabel(this);
    icon->setFont(ui::iconFont(22));
    icon->setText(ui::glyph(ui::Icon::ShoppingCart));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors().primary.name()));
    auto* heading = new QLabel(QStringLiteral("Carrinho"), this);
    heading->setObjectName(QStringLiteral("paneTitle"));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(17);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 8);
    header->setSpacing(8);
    header->addWidget(icon);
    header->addWidget(heading, 1);

    _empty->setAlignment(Qt::AlignCenter);
    _empty->setObjectName(QStringLiteral("muted"));
    _list->setObjectName(QStringLiteral("screenBody"));
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    // The list follows the width of the viewport, so long names wrap inside it; the horizontal
    // scroll bar can then stay off.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(_list);
    // The order of these two pages matters: showLines picks them by index, 0 for the empty text
    // and 1 for the lines.
    _content->addWidget(_empty);
    _content->addWidget(_scroll);
    _note->setObjectName(QStringLiteral("cartNote"));
    _note->setWordWrap(true);
    _note->setContentsMargins(12, 0, 12, 6);
    _note->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(_note);
    column->addWidget(_content, 1);
    column->addWidget(divider(this));
    column->addWidget(_payment);
}

void CartPane::showNote(const QString& text, bool refused) {
    _note->setText(text);
    _note->setProperty("refused", refused);
    // The style sheet reads the property when the label is polished again.
    _note->style()->unpolish(_note);
    _note->style()->polish(_note);
    // An empty text hides the label, so the lines move up into its place; this is how a note is
    // cleared.
    _note->setVisible(!text.isEmpty());
}

void CartPane::showLines(const std::vector<CartLine>& lines, const QString& changedKey) {
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    // The stretch at the end has no widget, and only its item is deleted.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // The row may hold the button whose press got here: let it go, delete it later.
            row->hide();
            // Leaving the parent now, not when the deletion happens, means that `_list` holds only
            // the new rows while the old ones wait for the event loop.
            row->setParent(nullptr);
            row->deleteLater();
        }
        delete item;
    }
    _content->setCurrentIndex(lines.empty() ? 0 : 1);
    // Shown at once rather than on the layout's next pass, so that the new lines and the
    // totals beside them appear together.
    CartLineRow* changedRow = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            QFrame* line = divider(_list);
            _rows->addWidget(line);
            line->show();
        }
        auto* row = new CartLineRow(lines[i], _list);
        // Without a key to mark, no row is marked, not even one whose own key is empty.
        const bool changed = !changedKey.isEmpty() && row->key() == changedKey;
        // Set before the row is first shown, so the style sheet finds the property when it first
        // polishes the row, and no second polish is needed as in showNote.
        row->setProperty("changed", changed);
        // Each signal is joined directly to the pane's signal of the same name. Qt drops these
        // connections when the row is deleted, so rebuilding does not pile them up.
        connect(row, &CartLineRow::decreasePressed, this, &CartPane::decreasePressed);
        connect(row, &CartLineRow::increasePressed, this, &CartPane::increasePressed);
        connect(row, &CartLineRow::removePressed, this, &CartPane::removePressed);
        connect(row, &CartLineRow::quantityTyped, this, &CartPane::quantityTyped);
        connect(row, &CartLineRow::quantityUnreadable, this, &CartPane::quantityUnreadable);
        _rows->addWidget(row);
        row->show();
        if (changed) {
            changedRow = row;
        }
    }
    // Takes up the spare height, so that a few rows stay at the top. The loop above removes it
    // with the rows, which is why it is added on each call.
    _rows->addStretch(1);
    if (changedRow != nullptr) {
        // The layout places the new rows first, so that the row can be scrolled to.
        _list->adjustSize();
        // With margins of 0 the list scrolls only as far as needed, and not at all when the row is
        // already in view.
        _scroll->ensureWidgetVisible(changedRow, 0, 0);
    }
}

}  // namespace velastra
