/*
 * Builds the payment controls of the till and keeps them in step with a Cart that it only reads.
 * What the user does leaves as signals; the owner changes the cart and calls showState, which
 * writes the result back into the fields. That round trip doesn't loop, because the signals
 * forwarded are those Qt sends for the user's own actions and not for values set by code. The
 * change of the last sale comes separately, through showLastChange, and the busy flag given to
 * showState drives the ring on the finish button.
 */
#include "payment_pane.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/labels.h"
#include "common/money.h"
#include "common/payment_ref.h"
#include "common/utils.h"
#include "till/cart.h"
#include "ui/character_filter.h"
#include "ui/choice_box.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace velastra {
namespace {

constexpr int kIconSize = 20;
// Longer than any code of the card terminals or the mobile money services.
constexpr int kRefMaxLength = 40;

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("fieldLabel"));
    return label;
}

// The icon in one colour when the button can be pressed and another when it cannot.
QIcon twoStateIcon(ui::Icon icon, const QColor& enabled, const QColor& disabled) {
    // Without a pixmap of its own for the disabled mode, Qt would derive a greyed one from the
    // enabled icon.
    QIcon both = ui::makeIcon(icon, enabled, kIconSize);
    both.addPixmap(ui::makeIcon(icon, disabled, kIconSize).pixmap(QSize(kIconSize, kIconSize), 2.0),
                   QIcon::Disabled);
    return both;
}

// One frame of the progress ring that stands in for the finish button's icon.
QIcon spinnerFrame(int degrees, const QColor& color) {
    // Drawn at 40 by 40 pixels and marked with a ratio of 2.0 at the end, so that it fills the 20
    // by 20 icon and stays sharp on dense screens.
    const int side = kIconSize * 2;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke reaches 2.5 to either side of the arc, which fits in the margin of 5 left around
    // it.
    QPen pen(color, 5.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Angles are in sixteenths of a degree, counter-clockwise.
    painter.drawArc(QRectF(5, 5, side - 10, side - 10), -degrees * 16, 270 * 16);
    painter.end();
    // Set only after the drawing: with the ratio already in place, the painter would count in 20
    // by 20 coordinates and the arc would come out too large.
    pixmap.setDevicePixelRatio(2.0);
    QIcon icon(pixmap);
    // The button is disabled while the ring turns, so the disabled mode needs the same frame, or
    // Qt would grey it.
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

}  // namespace

// The members are created in the order the header declares them, and Tab moves through the fields
// and buttons in that order of creation.
PaymentPane::PaymentPane(QWidget* parent)
    : QWidget(parent),
      _payment(new ui::ChoiceBox(this)),
      _amountLabel(fieldLabel(QString(), this)),
      _amount(new QLineEdit(this)),
      _changeHint(new QLabel(this)),
      _refLabel(fieldLabel(QString::fromUtf8(kPaymentRefCaption), this)),
      _ref(new QLineEdit(this)),
      _total(new QLabel(this)),
      _lastChange(new QLabel(this)),
      _cancel(new QPushButton(QStringLiteral("Cancelar Venda"), this)),
      _finish(new QPushButton(QStringLiteral("Finalizar Venda"), this)) {
    const ui::ColorScheme& colors = ui::colors();

    const QString paymentCaption = QStringLiteral("Tipo de Pagamento");
    QLabel* paymentLabel = fieldLabel(paymentCaption, this);
    paymentLabel->setBuddy(_payment);
    _payment->setAccessibleName(paymentCaption);
    for (const CodeLabel& method : kPaymentMethods) {
        // The code travels as the item's data: showState finds the item by it and paymentChosen
        // reports it, so the label can change freely.
        _payment->addItem(QString::fromUtf8(method.label), QString::fromLatin1(method.code));
    }

    _amountLabel->setBuddy(_amount);
    ui::keepOnly(_amount, money::kAmountCharacters);
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _changeHint->setObjectName(QStringLiteral("muted"));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(4);
    fields->setColumnStretch(0, 1);
    fields->setColumnStretch(1, 1);
    fields->addWidget(paymentLabel, 0, 0);
    fields->addWidget(_payment, 1, 0);
    fields->addWidget(_amountLabel, 0, 1);
    fields->addWidget(_amount, 1, 1);
    fields->addWidget(_changeHint, 2, 1);
    // Optional: the transaction code of the card slip or of the customer's message.
    _refLabel->setBuddy(_ref);
    _ref->setAccessibleName(QString::fromUtf8(kPaymentRefCaption));
    _ref->setMaxLength(kRefMaxLength);
    fields->addWidget(_refLabel, 3, 0, 1, 2);
    fields->addWidget(_ref, 4, 0, 1, 2);

    auto* totalCaption = new QLabel(QStringLiteral("Total"), this);
    totalCaption->setObjectName(QStringLiteral("totalCaption"));
    QFont totalFont = _total->font();
    totalFont.setPointSizeF(18);
    totalFont.setBold(true);
    _total->setFont(totalFont);
    _total->setObjectName(QStringLiteral("total"));
    _lastChange->setObjectName(QStringLiteral("lastChange"));
    _lastChange->setAlignment(Qt::AlignCenter);
    _lastChange->setWordWrap(true);
    QFont changeFont = _lastChange->font();
    changeFont.setPointSizeF(24);
    changeFont.setBold(true);
    _lastChange->setFont(changeFont);
    _lastChange->setStyleSheet(QStringLiteral("color: %1;").arg(colors.primary.name()));
    _lastChange->hide();

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(totalCaption);
    totalRow->addStretch(1);
    totalRow->addWidget(_total);

    _cancel->setIcon(twoStateIcon(ui::Icon::Refresh, colors.primary, colors.outline));
    _cancel->setIconSize(QSize(kIconSize, kIconSize));
    _cancel->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; }"
                       "QPushButton:disabled { border-color: %2; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(colors.outline.name(), colors.outlineVariant.name(), colors.primary.name()));
    // Kept as a member because setSpinning puts it back when the ring stops.
    _finishIcon = twoStateIcon(ui::Icon::CheckCircle, colors.onPrimary, colors.onSurfaceVariant);
    _finish->setIcon(_finishIcon);
    _finish->setIconSize(QSize(kIconSize, kIconSize));
    _finish->setProperty("filled", true);
    _finish->setToolTip(QStringLiteral("Finalizar Venda (F12)"));
    _amount->setToolTip(QStringLiteral("Valor recebido (F4)"));
    for (QPushButton* button : {_cancel, _finish}) {
        button->setCursor(Qt::PointingHandCursor);
        // In a dialog, an auto-default button could be pressed by Enter typed in a field.
        button->setAutoDefault(false);
        button->setMinimumHeight(40);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_cancel);
    buttons->addStretch(1);
    buttons->addWidget(_finish);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addLayout(fields);
    column->addWidget(_lastChange);
    column->addLayout(totalRow);
    column->addLayout(buttons);

    // One turn every 900 ms, repeated until setSpinning stops it; each step draws a new icon for
    // the button.
    _spin.setStartValue(0);
    _spin.setEndValue(360);
    _spin.setDuration(900);
    _spin.setLoopCount(-1);
    connect(&_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& degrees) {
        _finish->setIcon(spinnerFrame(degrees.toInt(), ui::colors().onSurfaceVariant));
    });

    // activated comes only from a choice by the user, so setCurrentIndex in showState isn't
    // reported as one.
    connect(_payment, &QComboBox::activated, this,
            [this](int index) { emit paymentChosen(_payment->itemData(index).toString()); });
    // textEdited, unlike textChanged, stays silent when showState calls setText.
    connect(_amount, &QLineEdit::textEdited, this, &PaymentPane::amountEdited);
    connect(_ref, &QLineEdit::textEdited, this, &PaymentPane::refEdited);
    connect(_cancel, &QPushButton::clicked, this, &PaymentPane::cancelPressed);
    connect(_finish, &QPushButton::clicked, this, &PaymentPane::finishPressed);
}

// May be called after every change of the cart or of the busy flag: fields that already hold the
// right value, and a ring already turning, are left alone.
void PaymentPane::showState(const Cart& cart, bool busy) {
    const bool cash = cart.payment() == QLatin1String(kPaymentCash);
    // findData gives -1 for a method the box doesn't offer; the box then keeps the item it shows.
    const int shown = _payment->findData(cart.payment());
    if (shown >= 0 && shown != _payment->currentIndex()) {
        _payment->setCurrentIndex(shown);
    }
    // Rewriting the text while the user types would move the cursor to the end.
    if (_amount->text() != cart.receivedText()) {
        _amount->setText(cart.receivedText());
    }
    const QString amountCaption =
        cash ? QStringLiteral("Valor Recebido (MZN)") : QStringLiteral("Valor (MZN)");
    _amountLabel->setText(amountCaption);
    _amount->setAccessibleName(amountCaption);
    const qint64 totalCents = money::toCents(cart.total());
    // Cash can be typed even before anything is in the cart; for the other methods the field is
    // greyed out until there is a total to show.
    _amount->setEnabled(cash || totalCents > 0);
    // Card and mobile money take the total: the field shows it and is not typed into.
    _amount->setReadOnly(!cash);
    if (_ref->text() != cart.paymentRef()) {
        _ref->setText(cart.paymentRef());
    }
    _refLabel->setVisible(!cash);
    _ref->setVisible(!cash);
    // Only cash gives change, so the other methods show a dash.
    _changeHint->setText(cash ? QStringLiteral("Troco: ") + Utils::money(cart.change())
                              : QStringLiteral("—"));
    _total->setText(Utils::money(cart.total()));

    // POSScreen lets F12 finish a sale only while the finish button is enabled, so this rule holds
    // for the key as well.
    const bool canAct = !busy && totalCents != 0;
    _cancel->setEnabled(canAct);
    _finish->setEnabled(canAct);
    setSpinning(busy);
}

// Takes the amount already formatted. An empty text brings the hint under the amount field back.
void PaymentPane::showLastChange(const QString& change) {
    _lastChange->setText(change.isEmpty() ? QString() : QStringLiteral("Troco: ") + change);
    _lastChange->setVisible(!change.isEmpty());
    // One change figure at a time: the last sale's, or the one the amount typed gives.
    _changeHint->setVisible(change.isEmpty());
}

void PaymentPane::setSpinning(bool spinning) {
    const bool running = _spin.state() == QAbstractAnimation::Running;
    // showState calls this each time; starting again while running would throw the ring back to
    // its first position.
    if (spinning == running) {
        return;
    }
    if (spinning) {
        _finish->setIcon(spinnerFrame(0, ui::colors().onSurfaceVariant));
        _spin.start();
    } else {
        // Stopped before the icon is restored, so that no further frame replaces it.
        _spin.stop();
        _finish->setIcon(_finishIcon);
    }
}

}  // namespace velastra
