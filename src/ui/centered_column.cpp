/*
 * Nests a width-limited widget holding the caller's column inside a padded row.
 */
#include "centered_column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velastra::ui {

CenteredColumn::CenteredColumn(int maxWidth, QWidget* parent)
    : QWidget(parent), _column(new QVBoxLayout) {
    setObjectName(QStringLiteral("screenBody"));
    // Without this a QWidget subclass does not paint a style sheet's background.
    setAttribute(Qt::WA_StyledBackground);
    auto* inner = new QWidget(this);
    inner->setMaximumWidth(maxWidth);
    inner->setLayout(_column);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(12);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 24, 16, 24);
    // With factor 0 against the column's 1, the sides share only what exceeds maxWidth.
    row->addStretch(0);
    row->addWidget(inner, 1, Qt::AlignTop);
    row->addStretch(0);
}

}  // namespace velastra::ui
