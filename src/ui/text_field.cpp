/*
 * Stacks a label over a line edit and hands out the edit's text as it stands.
 */
#include "text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velastra::ui {

TextField::TextField(const QString& label, Echo echo, QWidget* parent)
    : QWidget(parent), _label(new QLabel(label, this)), _edit(new QLineEdit(this)) {
    _label->setObjectName(QStringLiteral("fieldLabel"));
    // With a buddy, a mnemonic in the label's text, such as "&Name", moves the focus to the edit.
    _label->setBuddy(_edit);
    _edit->setAccessibleName(label);
    if (echo == Echo::Hidden) {
        _edit->setEchoMode(QLineEdit::Password);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(_label);
    column->addWidget(_edit);
}

QString TextField::text() const {
    return _edit->text();
}

}  // namespace velastra::ui
