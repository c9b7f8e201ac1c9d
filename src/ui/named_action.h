#pragma once

#include <QString>

#include "icons.h"

class QToolButton;

namespace velastra::ui {

// Gives `button` its icon with `name` beside it, and the same name as its tooltip and
// accessible name: an action found by reading, not by resting the mouse on an icon. The
// button takes Tab and Space.
void nameAction(QToolButton* button, Icon icon, const QString& name);

}  // namespace velastra::ui
