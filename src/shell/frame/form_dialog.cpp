/*
 * Builds the frame that form dialogs share: a heading, a field column that starts empty, and a row
 * with the cancel and confirm buttons. The constructor lays this out once; callers then fill the
 * middle through the add methods, which append to the same _fields layout, so rows appear in call
 * order. Each add method returns its widget, through which the caller sets it up and reads the
 * input.
 */
#include "form_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "choice_box.h"
#include "text_field.h"

namespace velastra::ui {

FormDialog::FormDialog(const QString& title, const QString& confirmText, QWidget* parent)
    : QDialog(parent), _fields(new QVBoxLayout), _confirm(new QPushButton(confirmText, this)) {
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(380);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    // Push buttons in a dialog are auto-default unless told otherwise. With that off for both,
    // Enter in a field presses neither, unless a button is made the default.
    cancel->setAutoDefault(false);
    _confirm->setProperty("filled", true);
    _confirm->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(_confirm);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(heading);
    _fields->setSpacing(12);
    column->addLayout(_fields);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

TextField* FormDialog::addTextField(const QString& label, bool hidden) {
    auto* field =
        new TextField(label, hidden ? TextField::Echo::Hidden : TextField::Echo::Shown, this);
    _fields->addWidget(field);
    // count() already includes the field just added, so 1 means it is the first row. A text field
    // that follows addText() or addChoice() is not given the focus.
    if (_fields->count() == 1) {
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

QComboBox* FormDialog::addChoice(const QString& label) {
    auto* choice = new ChoiceBox(this);
    choice->setAccessibleName(label);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, this);
        caption->setObjectName(QStringLiteral("fieldLabel"));
        caption->setBuddy(choice);
        column->addWidget(caption);
    }
    column->addWidget(choice);
    _fields->addLayout(column);
    return choice;
}

void FormDialog::setFieldSpacing(int gap) {
    _fields->setSpacing(gap);
}

}  // namespace velastra::ui
