/*
 * Fills a titled screen with one empty widget, which WA_StyledBackground has drawn with the style
 * sheet's background.
 */
#include "placeholder_screen.h"

#include <QVBoxLayout>

namespace velastra {

PlaceholderScreen::PlaceholderScreen(const QString& title, QWidget* parent)
    : ui::Screen(title, parent) {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("screenBody"));
    empty->setAttribute(Qt::WA_StyledBackground);
    body()->addWidget(empty);
}

}  // namespace velastra
