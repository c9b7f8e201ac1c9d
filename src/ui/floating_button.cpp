/*
 * Positions a button by hand over its parent instead of through a layout. The parent's events are
 * filtered, and place() recomputes the geometry from the parent's size, the button's size hint and
 * the gaps. The same happens at construction and when the bottom gap changes.
 */
#include "floating_button.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QListView>

#include "theme.h"

namespace velastra::ui {

// The parent must not be null: it is watched and measured here. Colours are read once, at
// construction.
FloatingButton::FloatingButton(Icon icon, const QString& text, QWidget* parent)
    : QPushButton(makeIcon(icon, colors().onPrimaryContainer, 22), text, parent) {
    setObjectName(QStringLiteral("floatingButton"));
    setCursor(Qt::PointingHandCursor);
    // Keeps a dialog from choosing this button for Enter.
    setAutoDefault(false);
    setIconSize(QSize(22, 22));
    const ColorScheme& c = colors();
    setStyleSheet(QStringLiteral("QPushButton#floatingButton { background: %1; color: %2;"
                                 " border-radius: 16px; padding: 16px 20px 16px 16px;"
                                 " font-size: 14px; font-weight: 600; }"
                                 "QPushButton#floatingButton:hover { background: %3; }")
                      .arg(c.primaryContainer.name(), c.onPrimaryContainer.name(),
                           c.primaryContainer.darker(106).name()));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
    parent->installEventFilter(this);
    place();
}

void FloatingButton::setBottomGap(int gap) {
    _bottomGap = gap;
    place();
}

bool FloatingButton::eventFilter(QObject* watched, QEvent* event) {
    // LayoutRequest covers changed size hints, such as after a new text, where the parent's own
    // size stays the same.
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
    }
    return QPushButton::eventFilter(watched, event);
}

void FloatingButton::place() {
    const QSize size = sizeHint();
    const QWidget* host = parentWidget();
    // In a parent 400 wide, a button 120 wide starts at 400 - 12 - 120 = 268.
    setGeometry(host->width() - kRightGap - size.width(),
                host->height() - _bottomGap - size.height(), size.width(), size.height());
    // Siblings created later would otherwise lie on top.
    raise();
}

// Replaces whatever style sheet was set on the list itself, so other rules for it must not be set
// there.
void FloatingButton::leaveRoomBelow(QListView* list) const {
    list->setStyleSheet(QStringLiteral("QListView { padding-bottom: %1px; }")
                            .arg(sizeHint().height() + kBottomGap));
}

}  // namespace velastra::ui
