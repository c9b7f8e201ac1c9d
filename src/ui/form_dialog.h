#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velastra::ui {

class TextField;

// The column every dialog of the program is laid out in: 24-point margins, then its heading.
// The caller adds the dialog's body, then its buttons with addDialogButtons().
QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title);
struct DialogButtons {
    QPushButton* cancel;
    QPushButton* confirm;
};
// "Cancelar" beside a filled confirm button at the bottom right of the column; they reject and
// accept the dialog.
DialogButtons addCancelAndConfirm(QDialog* dialog, QVBoxLayout* column, const QString& confirmText);
// As addCancelAndConfirm; returns the confirm button.
QPushButton* addDialogButtons(QDialog* dialog, QVBoxLayout* column, const QString& confirmText);
// Leaves the dialog only a way out: the confirm button goes, and "Cancelar" becomes a filled
// "Fechar" that Enter and Esc press; what the dialog shows stays as it is.
void keepOnlyClose(const DialogButtons& buttons);
// Every line edit inside `form` read-only and every other input disabled, so that what they
// show can be read but not changed.
void makeReadOnly(QWidget* form);

// A modal dialog of fields with the buttons "Cancelar" and a filled confirm button. Only the
// confirm button answers yes; "Cancelar", Escape or closing the window answer no. Callers
// read the fields after exec() has returned, so a refused input is simply lost, unless a
// check is set: then the confirm button runs it first and a refusal stays in the dialog.
// The fields scroll when the screen has no room for them all, so that the buttons stay on it.
class FormDialog final : public QDialog {
    Q_OBJECT
public:
    FormDialog(const QString& title, const QString& confirmText, QWidget* parent);

    TextField* addTextField(const QString& label, bool hidden = false);
    // A paragraph of text, such as the question of a confirmation.
    QLabel* addText(const QString& text);
    // Any other field, which the dialog takes over.
    void addWidget(QWidget* field);
    // A drop-down under its label; with an empty label, the drop-down alone.
    QComboBox* addChoice(const QString& label);
    // The gap between two fields; 12 unless set.
    void setFieldSpacing(int gap);
    QPushButton* confirmButton() const { return _buttons.confirm; }
    // Shows `reason` above the fields, makes them read-only (makeReadOnly) and leaves only
    // "Fechar": for a form opened where its change would be refused. Call once the fields are
    // added.
    void setReadOnly(const QString& reason);
    // Run by the confirm button: an empty answer closes the dialog with yes; a sentence is
    // shown under the fields and the dialog stays, with everything typed in it.
    void setCheck(std::function<QString()> check);
    // The sentence shown by the last refused check; empty when none.
    QString refusal() const;

protected:
    // Sized to its fields, within the screen.
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* _fields;
    DialogButtons _buttons;
    QLabel* _refusal;
    std::function<QString()> _check;
};

}  // namespace velastra::ui
