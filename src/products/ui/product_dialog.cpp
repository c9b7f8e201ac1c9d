/*
 * Builds the form for creating, editing or just viewing a product and gives its contents back as
 * they stand. The constructor settles the mode once: no record means a new product, and a
 * non-empty readOnlyReason locks the form. The texts live in the line edits and the date in
 * _expiry, which _showDate() copies onto the date button; fields() gathers both. Nothing here
 * converts the texts to numbers or stores the product, so that is left to the caller after the
 * dialog is accepted.
 */
#include "product_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "common/clock.h"
#include "common/money.h"
#include "common/utils.h"
#include "date_picker_dialog.h"
#include "products/products_repo.h"
#include "ui/character_filter.h"
#include "ui/form_dialog.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/text_field.h"
#include "ui/theme.h"

namespace velastra {
namespace {

constexpr const char* kBarcodeCharacters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

ProductDialog::ProductDialog(const std::optional<Record>& product, QWidget* parent,
                             const QString& readOnlyReason)
    : QDialog(parent), _dateBox(new QPushButton) {
    const bool isNew = !product.has_value();
    const bool readOnly = !readOnlyReason.isEmpty();
    // Read-only is asked first, so its title stands whether or not a product was given.
    const QString title = readOnly ? QStringLiteral("Produto")
                          : isNew  ? QStringLiteral("Novo Produto")
                                   : QStringLiteral("Editar Produto");
    setWindowTitle(title);
    setModal(true);
    setMaximumWidth(kMaxWidth);

    const ProductFields initial = fieldsOf(product);
    // Made without a parent: the scroll area takes ownership in setWidget() further down.
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("productForm"));
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    // Each call appends to the layout, so the order of the calls is the order on screen.
    auto addField = [&](const QString& label, const QString& text) {
        auto* field = new ui::TextField(label, ui::TextField::Echo::Shown, form);
        field->edit()->setText(text);
        fields->addWidget(field);
        return field;
    };
    _name = addField(QStringLiteral("Nome"), initial.name);
    _name->edit()->setMaxLength(static_cast<int>(kMaxProductNameLength));
    _barcode = addField(QStringLiteral("Código de barras (opcional)"), initial.barcode);
    ui::keepOnly(_barcode->edit(), kBarcodeCharacters);
    _barcode->edit()->setMaxLength(32);
    // A scanner ends its code with Enter, which must not confirm the dialog half filled.
    _barcode->edit()->installEventFilter(this);
    _stock = addField(
        isNew ? QStringLiteral("Stock Inicial") : QStringLiteral("Stock (gerido em Movimentos)"),
        initial.stock);
    _priceUnit = addField(QStringLiteral("Preço da Unidade (MZN)"), initial.priceUnit);
    _priceBox = addField(QStringLiteral("Preço da Caixa (MZN)"), initial.priceBox);
    _unitsPerBox = addField(QStringLiteral("Unidades por Caixa"), initial.unitsPerBox);
    if (isNew) {
        ui::keepOnly(_stock->edit(), ui::kDigits);
        _stock->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    } else {
        // An existing product's stock is shown but locked, since it changes through movements.
        // fields() still returns the text shown here.
        _stock->edit()->setReadOnly(true);
        _stock->setEnabled(false);
        _stock->edit()->setStyleSheet(
            QStringLiteral("QLineEdit:disabled { color: %1; background: %2; border-color: %3; }")
                .arg(ui::colors().onSurfaceVariant.name(), ui::colors().surfaceContainer.name(),
                     ui::colors().outlineVariant.name()));
    }
    for (ui::TextField* price : {_priceUnit, _priceBox}) {
        ui::keepOnly(price->edit(), money::kAmountCharacters);
        price->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    ui::keepOnly(_unitsPerBox->edit(), ui::kDigits);
    _unitsPerBox->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Only a new product gets these two fields, which is why fields() tests both pointers for null
    // and gives empty texts without them.
    if (isNew) {
        // The initial stock's lot expires with the product.
        _lot = addField(QStringLiteral("Lote do stock inicial (opcional)"), QString());
        _unitCost = addField(QStringLiteral("Custo por unidade (MZN, opcional)"), QString());
        _unitCost->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }

    const ui::ColorScheme& c = ui::colors();
    auto* dateLabel = new QLabel(QStringLiteral("Data de Validade"), form);
    dateLabel->setObjectName(QStringLiteral("fieldLabel"));
    dateLabel->setBuddy(_dateBox);
    _dateBox->setObjectName(QStringLiteral("dateBox"));
    _dateBox->setAccessibleName(QStringLiteral("Data de Validade"));
    _dateBox->setCursor(Qt::PointingHandCursor);
    _dateBox->setAutoDefault(false);
    _dateBox->setIcon(ui::makeIcon(ui::Icon::CalendarToday, c.onSurfaceVariant, 20));
    _dateBox->setIconSize(QSize(20, 20));
    _dateBox->setStyleSheet(
        QStringLiteral("QPushButton#dateBox { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 6px; padding: 8px 10px; font-size: 15px;"
                       " font-weight: normal; text-align: left; }"
                       "QPushButton#dateBox:hover { border-color: %4; }")
            .arg(c.surface.name(), c.onSurface.name(), c.outline.name(), c.primary.name()));
    auto* dateColumn = new QVBoxLayout;
    dateColumn->setSpacing(4);
    dateColumn->addWidget(dateLabel);
    dateColumn->addWidget(_dateBox);
    // The date button was made without a parent; joining the form's layout makes it a child of the
    // form.
    fields->addLayout(dateColumn);
    // Spare height gathers below the last field instead of spreading the fields apart.
    fields->addStretch(1);
    _expiry = initial.expiry;
    _showDate();

    auto* scroll = new QScrollArea(this);
    // The form takes the width of the viewport, so with the horizontal bar off it scrolls only up
    // and down.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    // The form lies on the dialog's own background, not on the screens' page colour.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#productForm"
                       " { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);

    QVBoxLayout* column = ui::dialogColumn(this, title);
    int noticeHeight = 0;
    if (readOnly) {
        // Said before anything is typed, not after the whole form was filled in vain.
        auto* notice = new ui::Notice(readOnlyReason, this);
        column->addWidget(notice);
        // The notice wraps its text, so its height has to be asked for at the width it will get.
        // It stays 0 without a notice, and the sum below then needs no case of its own.
        noticeHeight = notice->heightForWidth(kMaxWidth - 48) + 16;
    }
    column->addWidget(scroll, 1);
    const ui::DialogButtons buttons = ui::addCancelAndConfirm(
        this, column, isNew ? QStringLiteral("Criar") : QStringLiteral("Guardar"));
    QPushButton* confirm = buttons.confirm;

    // As tall as the form, unless the window is shorter: then the form scrolls.
    const int wanted = form->sizeHint().height() + column->itemAt(0)->sizeHint().height() +
                       noticeHeight + confirm->sizeHint().height() + 24 + 20 + 2 * 16;
    const QWidget* window = parent != nullptr ? parent->window() : nullptr;
    // Leaves 32 of the window's height free. With 700 wanted and a window 600 high, room is 568
    // and the dialog takes 568; if room fell below 240, the dialog would still be 240 high.
    // Without a parent there is no limit but the wanted height.
    const int room = window != nullptr ? window->height() - 32 : wanted;
    resize(kMaxWidth, std::max(240, std::min(wanted, room)));
    // A stored name is shown from its start; only a new product's empty name takes the focus.
    _name->edit()->setCursorPosition(0);
    if (readOnly) {
        // Has to come after the fields are added and the buttons made, as it works on both. The
        // date button is disabled as well, so the picker cannot be opened to change _expiry.
        ui::makeReadOnly(form);
        _dateBox->setEnabled(false);
        ui::keepOnlyClose(buttons);
    } else if (isNew) {
        _name->edit()->setFocus();
    }

    connect(_dateBox, &QPushButton::clicked, this, &ProductDialog::_pickDate);
}

// The values are matched to the members of ProductFields by position. Most of them are texts, so
// two swapped lines would still compile and put, say, the box price in the unit price. A new
// member needs its value at the same place here.
ProductFields ProductDialog::fields() const {
    return ProductFields{_name->text(),
                         _stock->text(),
                         _priceUnit->text(),
                         _priceBox->text(),
                         _unitsPerBox->text(),
                         _expiry,
                         _barcode->text(),
                         _lot != nullptr ? _lot->text() : QString(),
                         _unitCost != nullptr ? _unitCost->text() : QString()};
}

// Sees the barcode field's events before the field does. Enter moves the focus to the next widget,
// and returning true ends the key press there, so it never reaches the dialog's default button.
// Other events go on as usual. _barcode is read on each call, so it must be set before the filter
// is installed.
bool ProductDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _barcode->edit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main Enter key and Key_Enter the one on the keypad; a scanner may send
        // either.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ProductDialog::_pickDate() {
    const QDate today = clock::now().date();
    // Opens on the current expiry, or on today when there is none. The range is counted from
    // today, so with a today in 2025 an expiry of 2021-06-30 opens on 2023-01-01, yet the old date
    // is kept unless the user confirms.
    DatePickerDialog picker(_expiry.value_or(today), firstExpiryDay(today), lastExpiryDay(today),
                            this);
    if (picker.exec() != QDialog::Accepted) {
        return;
    }
    _expiry = picker.selectedDate();
    _showDate();
}

// Must be called after each change of _expiry, as the button does not follow it by itself. An
// empty _expiry shows the prompt to select a date.
void ProductDialog::_showDate() {
    _dateBox->setText(_expiry ? Utils::dateYmd(*_expiry) : QStringLiteral("— seleccionar —"));
}

}  // namespace velastra
