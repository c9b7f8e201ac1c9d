#include "named_action.h"

#include <QToolButton>

#include "theme.h"

namespace velastra::ui {

void nameAction(QToolButton* button, Icon icon, const QString& name) {
    button->setIcon(makeIcon(icon, colors().primary, 20));
    button->setIconSize(QSize(20, 20));
    button->setText(name);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // The theme's look of a named action (its text's size and colour).
    button->setProperty("named", true);
}

}  // namespace velastra::ui
