/*
 * Puts the choice between a unit and a box to the user, and keeps the answer for the caller to
 * read once the dialog has closed. The constructor builds everything from the product record.
 * After that two paths run: a click goes to choose(), which stores the answer and accepts, and a
 * focus change comes through eventFilter() to highlight(), which restyles both buttons.
 */
#include "sell_choice_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/utils.h"
#include "till/cart.h"

namespace velastra {

SellChoiceDialog::SellChoiceDialog(const Record& product, QWidget* parent) : QDialog(parent) {
    const QString title = QStringLiteral("Vender ") + fieldText(product, "name");
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(380);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    auto* question = new QLabel(QStringLiteral("Como deseja vender este produto?"), this);
    question->setWordWrap(true);
    // The prices, so that the choice is made knowing them.
    auto* unitPrice = new QLabel(
        QStringLiteral("Unidade: ") + Utils::money(fieldReal(product, "priceUnit")), this);
    auto* boxPrice = new QLabel(
        QStringLiteral("Caixa (") + QString::number(fieldWhole(product, "unitsPerBox", 0)) +
            QStringLiteral(" un.): ") + Utils::money(fieldReal(product, "priceBox")),
        this);
    // Hidden by the same test that disables the box button below, so a price is not shown for a
    // sale that cannot be made.
    boxPrice->setVisible(Cart::canSellBox(product));

    _unit = new QPushButton(QStringLiteral("Vender Unidade"), this);
    _box = new QPushButton(QStringLiteral("Vender Caixa"), this);
    _box->setEnabled(Cart::canSellBox(product));
    for (QPushButton* button : {_unit, _box}) {
        // Enter presses the button that has the focus, which is the one highlighted.
        button->setAutoDefault(true);
        button->setCursor(Qt::PointingHandCursor);
        // The dialog watches its own buttons, because a focus change reaches the button and not
        // its parent.
        button->installEventFilter(this);
    }
    // Enter sells one unit, the most common sale; Tab moves to the box.
    _unit->setDefault(true);
    _unit->setFocus(Qt::OtherFocusReason);
    // The dialog is not on screen yet, so setFocus() above only settles where the focus will land
    // and sends no FocusIn. The first highlight is therefore set by hand.
    highlight(_unit);
    auto* unit = _unit;
    auto* box = _box;

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(unit);
    buttons->addWidget(box);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(heading);
    column->addWidget(question);
    column->addWidget(unitPrice);
    column->addWidget(boxPrice);
    column->addLayout(buttons);

    connect(unit, &QPushButton::clicked, this, [this] { choose(false); });
    connect(box, &QPushButton::clicked, this, [this] { choose(true); });
}

// Observes without consuming: the event goes on to the base class, so the button still handles its
// own focus. FocusOut is ignored, so the highlight stays put while the focus is elsewhere.
bool SellChoiceDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == _unit || watched == _box)) {
        highlight(static_cast<QPushButton*>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

void SellChoiceDialog::highlight(QPushButton* button) {
    for (QPushButton* each : {_unit, _box}) {
        each->setProperty("filled", each == button);
        // A style sheet rule that selects on a dynamic property is not evaluated again when the
        // property changes. Unpolishing and polishing makes the style look at "filled" afresh.
        each->style()->unpolish(each);
        each->style()->polish(each);
    }
}

void SellChoiceDialog::choose(bool isBox) {
    // Stored before accept(), which ends the dialog and notifies whoever waits for it, so that
    // choice() already holds the answer by then.
    _choice = isBox;
    accept();
}

}  // namespace velastra
