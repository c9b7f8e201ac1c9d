/*
 * Lays out the bar as one fixed-height row: the back button, the title, then a nested row that
 * grows with each added action. The bar does not navigate by itself; a click on the back button is
 * passed on as backRequested, and whoever connects to that signal decides what happens.
 */
#include "title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "icons.h"
#include "theme.h"

namespace velastra::ui {

TitleBar::TitleBar(const QString& title, QWidget* parent)
    : QFrame(parent),
      _back(new QToolButton(this)),
      _title(new QLabel(title, this)),
      _actions(new QHBoxLayout) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(64);
    _back->setObjectName(QStringLiteral("back"));
    _back->setIcon(makeIcon(Icon::ArrowBack, colors().onSurface));
    _back->setIconSize(QSize(24, 24));
    // Esc does the same: the tooltip says so.
    _back->setToolTip(QStringLiteral("Voltar (Esc)"));
    _back->setAccessibleName(QStringLiteral("Voltar"));
    // Hidden until setBackVisible(true) is called.
    _back->setVisible(false);
    _title->setObjectName(QStringLiteral("title"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(_back);
    // Stretch 1 gives the title the spare width, which pushes the actions to the right.
    row->addWidget(_title, 1);
    _actions->setSpacing(4);
    row->addLayout(_actions);

    connect(_back, &QToolButton::clicked, this, &TitleBar::backRequested);
}

QString TitleBar::title() const {
    return _title->text();
}

void TitleBar::setTitle(const QString& title) {
    _title->setText(title);
}

void TitleBar::addAction(QWidget* action) {
    _actions->addWidget(action);
}

void TitleBar::setBackVisible(bool visible) {
    _back->setVisible(visible);
}

}  // namespace velastra::ui
