/*
 * Assembles modal forms from a heading, a stack of fields, a line for refusals and two buttons.
 * The free functions build the parts that other dialogs can use too, and FormDialog combines them.
 * Callers add fields, may set a check, and then show the dialog. Pressing confirm runs the check:
 * an empty answer accepts, while any other text is shown and the dialog stays open.
 */
#include "form_dialog.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "choice_box.h"
#include "notice.h"
#include "screen_fit.h"
#include "text_field.h"

namespace velastra::ui {

// Installs the column as the dialog's layout, so it is for a dialog that has none yet. What the
// caller adds goes below the heading.
QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title) {
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(heading);
    return column;
}

// Appends the button row at the column's present end, so it is called after the content above it
// has been added.
DialogButtons addCancelAndConfirm(QDialog* dialog, QVBoxLayout* column,
                                  const QString& confirmText) {
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), dialog);
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(confirmText, dialog);
    confirm->setProperty("filled", true);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field would
    // then press one. With both switched off, Enter presses neither until a caller makes one the
    // default.
    confirm->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return {cancel, confirm};
}

QPushButton* addDialogButtons(QDialog* dialog, QVBoxLayout* column, const QString& confirmText) {
    return addCancelAndConfirm(dialog, column, confirmText).confirm;
}

// Cancel is kept and renamed, not confirm, because it is already connected to reject(): closing
// this way never counts as accepting.
void keepOnlyClose(const DialogButtons& buttons) {
    buttons.confirm->hide();
    buttons.cancel->setText(QStringLiteral("Fechar"));
    buttons.cancel->setProperty("filled", true);
    buttons.cancel->setDefault(true);
    buttons.cancel->setFocus();
}

// Reaches only the inputs that exist at the time of the call, at any depth. Line edits become
// read-only, so their text can still be selected and copied; the other kinds are disabled. Buttons
// are left alone.
void makeReadOnly(QWidget* form) {
    for (QWidget* input : form->findChildren<QWidget*>()) {
        if (auto* edit = qobject_cast<QLineEdit*>(input)) {
            edit->setReadOnly(true);
        } else if (qobject_cast<QComboBox*>(input) != nullptr ||
                   qobject_cast<QAbstractSpinBox*>(input) != nullptr ||
                   qobject_cast<QPlainTextEdit*>(input) != nullptr) {
            input->setEnabled(false);
        }
    }
}

FormDialog::FormDialog(const QString& title, const QString& confirmText, QWidget* parent)
    : QDialog(parent), _fields(new QVBoxLayout) {
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(380);

    QVBoxLayout* column = dialogColumn(this, title);
    _fields->setSpacing(12);
    // The fields scroll when the screen is too short for them all; the heading, the refusal
    // and the buttons stay in sight.
    auto* body = new QWidget;
    body->setLayout(_fields);
    _fields->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives spare height to the fields, and the rows below keep their own.
    column->addWidget(new FittedScrollArea(body, this), 1);
    _refusal = new QLabel(this);
    _refusal->setObjectName(QStringLiteral("dialogRefusal"));
    _refusal->setWordWrap(true);
    // Takes no room until there is something to say.
    _refusal->hide();
    column->addWidget(_refusal);
    _buttons = addCancelAndConfirm(this, column, confirmText);
    // The button's own accept runs only without a check.
    disconnect(_buttons.confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(_buttons.confirm, &QPushButton::clicked, this, [this] {
        // The check runs anew at each click and sees the fields as they are then. Without one, the
        // empty string lets the dialog accept.
        const QString refused = _check ? _check() : QString();
        if (refused.isEmpty()) {
            accept();
            return;
        }
        _refusal->setText(refused);
        _refusal->show();
        // Grown by the refusal's lines, and still inside the screen.
        fitToScreen(this);
    });
}

// Call it after the fields have been added, since later ones would stay editable. The reason goes
// in at index 0, above them all.
void FormDialog::setReadOnly(const QString& reason) {
    _fields->insertWidget(0, new Notice(reason, this));
    makeReadOnly(this);
    keepOnlyClose(_buttons);
}

void FormDialog::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Fitting only on the program's own show leaves the size alone in that case.
    if (!event->spontaneous()) {
        fitToScreen(this);
    }
    QDialog::showEvent(event);
}

// Replaces an earlier check; an empty function removes it.
void FormDialog::setCheck(std::function<QString()> check) {
    _check = std::move(check);
}

QString FormDialog::refusal() const {
    // Asks isHidden(), not isVisible(), so the text can be read even while the dialog itself is
    // not on screen.
    return _refusal->isHidden() ? QString() : _refusal->text();
}

TextField* FormDialog::addTextField(const QString& label, bool hidden) {
    auto* field =
        new TextField(label, hidden ? TextField::Echo::Hidden : TextField::Echo::Shown, this);
    _fields->addWidget(field);
    // The first field is ready for typing, even below a paragraph.
    if (findChildren<TextField*>().size() == 1) {
        // The count already includes the field just added, so 1 means it is the first.
        field->edit()->setFocus();
    }
    return field;
}

QLabel* FormDialog::addText(const QString& text) {
    auto* paragraph = new QLabel(text, this);
    paragraph->setWordWrap(true);
    paragraph->setObjectName(QStringLiteral("dialogText"));
    _fields->addWidget(paragraph);
    return paragraph;
}

// The dialog takes over ownership, whatever parent the widget had before.
void FormDialog::addWidget(QWidget* field) {
    field->setParent(this);
    _fields->addWidget(field);
}

// Returns an empty drop-down for the caller to fill. An empty label leaves out the caption, and
// the accessible name is then empty too.
QComboBox* FormDialog::addChoice(const QString& label) {
    auto* choice = new ChoiceBox(this);
    choice->setAccessibleName(label);
    auto* column = new QVBoxLayout;
    // Holds the caption close to its drop-down, within the wider gap between fields.
    column->setSpacing(4);
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, this);
        caption->setObjectName(QStringLiteral("fieldLabel"));
        // Lets a mnemonic in the caption move the focus to the drop-down.
        caption->setBuddy(choice);
        column->addWidget(caption);
    }
    column->addWidget(choice);
    _fields->addLayout(column);
    return choice;
}

// Changes the gap between fields, 12 at first; a caption's distance from its drop-down stays as it
// is.
void FormDialog::setFieldSpacing(int gap) {
    _fields->setSpacing(gap);
}

}  // namespace velastra::ui
