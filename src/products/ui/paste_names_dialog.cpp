/*
 * Builds a modal dialog around one plain text editor, with its height limits worked out from the
 * font. It neither splits nor checks what is pasted: text() hands over the editor's whole content,
 * and reading the names out of it is left to the caller once the dialog is accepted.
 */
#include "paste_names_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/form_dialog.h"
#include "ui/theme.h"

namespace velastra {
namespace {

constexpr int kWidth = 520;
constexpr int kFewestLines = 8;
constexpr int kMostLines = 20;

}  // namespace

PasteNamesDialog::PasteNamesDialog(QWidget* parent)
    : QDialog(parent), _editor(new QPlainTextEdit(this)) {
    const QString title = QStringLiteral("Colar lista de nomes (um por linha)");
    setWindowTitle(title);
    setModal(true);
    const ui::ColorScheme& c = ui::colors();
    _editor->setAccessibleName(title);
    _editor->setPlaceholderText(
        QStringLiteral("Ex.:\nParacetamol 500mg\nGencef inj 1 g (Ceftriaxone)\n..."));
    // Without wrapping, one line on screen is one line of the text, so a long name cannot look
    // like two.
    _editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    _editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2;"
                                          " border-radius: 6px; padding: 6px; font-size: 15px; }"
                                          "QPlainTextEdit:focus { border: 2px solid %3; }")
                               .arg(c.surface.name(), c.outline.name(), c.primary.name()));
    const int line = _editor->fontMetrics().lineSpacing();
    // What the height needs besides the lines: 8 above and below cover the 6 of padding and the
    // border, up to 2 wide with focus, then comes the document's margin. With a line of 20 and a
    // margin of 4 this is 24, so the editor is 184 to 424 tall.
    const int chrome = 2 * 8 + 2 * static_cast<int>(_editor->document()->documentMargin());
    _editor->setFixedWidth(kWidth);
    _editor->setMinimumHeight(kFewestLines * line + chrome);
    _editor->setMaximumHeight(kMostLines * line + chrome);

    QVBoxLayout* column = ui::dialogColumn(this, title);
    column->addWidget(_editor, 1);
    ui::addDialogButtons(this, column, QStringLiteral("Importar"));
    // The editor has the focus from the start, so the list can be pasted without a click.
    _editor->setFocus();
}

QString PasteNamesDialog::text() const {
    return _editor->toPlainText();
}

}  // namespace velastra
