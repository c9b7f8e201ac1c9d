/*
 * Places two panes and the line between them by hand, without a layout, each time the widget is
 * resized.
 */
#include "pane_split.h"

#include <QFrame>

#include <algorithm>

#include "ui/theme.h"

namespace velastra {

PaneSplit::PaneSplit(QWidget* first, QWidget* second, QWidget* parent)
    : QWidget(parent), _first(first), _second(second), _divider(new QFrame(this)) {
    // As children of this widget, the panes are deleted with it.
    _first->setParent(this);
    _second->setParent(this);
    _divider->setObjectName(QStringLiteral("splitDivider"));
    _divider->setFrameShape(QFrame::NoFrame);
    _divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(ui::colors().outlineVariant.name()));
}

void PaneSplit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PaneSplit::place() {
    const int w = width();
    const int h = height();
    if (isSideBySide()) {
        // The divider's pixel comes off before the split: a width of 981 gives 980 * 3 / 5 = 588,
        // the divider, and 392 for the second pane.
        const int firstWidth = (w - 1) * 3 / 5;
        _first->setGeometry(0, 0, firstWidth, h);
        _divider->setGeometry(firstWidth, 0, 1, h);
        _second->setGeometry(firstWidth + 1, 0, w - firstWidth - 1, h);
    } else {
        // When the height runs short the first pane gives way: at 300 the second gets 299, the
        // divider 1 and the first 0.
        const int secondHeight = std::min(kNarrowSecondHeight, std::max(h - 1, 0));
        const int firstHeight = std::max(h - secondHeight - 1, 0);
        _first->setGeometry(0, 0, w, firstHeight);
        _divider->setGeometry(0, firstHeight, w, 1);
        _second->setGeometry(0, firstHeight + 1, w, secondHeight);
    }
}

}  // namespace velastra
