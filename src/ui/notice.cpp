/*
 * Builds a word-wrapping label whose text can be selected with the mouse.
 */
#include "notice.h"

namespace velastra::ui {

Notice::Notice(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("notice"));
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

}  // namespace velastra::ui
