#include "paste_names_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/frame/theme.h"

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
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));

    const ui::ColorScheme& c = ui::colors();
    _editor->setAccessibleName(title);
    _editor->setPlaceholderText(
        QStringLiteral("Ex.:\nParacetamol 500mg\nGencef inj 1 g (Ceftriaxone)\n..."));
    _editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    _editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2;"
                                          " border-radius: 6px; padding: 6px; font-size: 15px; }"
                                          "QPlainTextEdit:focus { border: 2px solid %3; }")
                               .arg(c.surface.name(), c.outline.name(), c.primary.name()));
    const int line = _editor->fontMetrics().lineSpacing();
    const int chrome = 2 * 8 + 2 * static_cast<int>(_editor->document()->documentMargin());
    _editor->setFixedWidth(kWidth);
    _editor->setMinimumHeight(kFewestLines * line + chrome);
    _editor->setMaximumHeight(kMostLines * line + chrome);

    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(QStringLiteral("Importar"), this);
    confirm->setProperty("filled", true);
    confirm->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(heading);
    column->addWidget(_editor, 1);
    column->addLayout(buttons);
    _editor->setFocus();

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

QString PasteNamesDialog::text() const {
    return _editor->toPlainText();
}

}  // namespace velastra
