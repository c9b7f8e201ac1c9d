/*
 * A frame that acts as a button: the constructor stacks an icon glyph over a wrapped title, and
 * the mouse and key handlers both run the one stored action. Input they don't use goes on to
 * QFrame.
 */
#include "module_card.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace velastra {

ModuleCard::ModuleCard(ui::Icon icon, const QString& title, std::function<void()> action,
                       QWidget* parent)
    : QFrame(parent), _title(title), _action(std::move(action)) {
    setObjectName(QStringLiteral("card"));
    setAttribute(Qt::WA_Hover);
    setFixedWidth(kWidth);
    setMinimumHeight(140);
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy the card would be no Tab stop and keyPressEvent() would never see
    // Enter or Space.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);

    auto* image = new QLabel(ui::glyph(icon), this);
    image->setObjectName(QStringLiteral("cardIcon"));
    image->setFont(ui::iconFont(48));
    image->setAlignment(Qt::AlignCenter);
    auto* caption = new QLabel(title, this);
    caption->setObjectName(QStringLiteral("cardTitle"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(image);
    column->addWidget(caption);
    column->addStretch(1);
}

void ModuleCard::mouseReleaseEvent(QMouseEvent* event) {
    // The position is relative to the card, so a press dragged out and released at (-5, 20) lies
    // outside rect() and runs nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _action();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void ModuleCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        _action();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace velastra
