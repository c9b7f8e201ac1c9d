#pragma once

#include <QScrollArea>

class QWidget;

namespace velastra::ui {

// Sizes a window as its content asks, but never larger than the free area of the screen it
// is on (leaving room for the window manager's frame), and moves it inside that area when it
// is shown already. A dialog calls it before it first shows and whenever its content grows,
// so that a long list or a refusal never pushes its buttons below the screen.
void fitToScreen(QWidget* window);

// The free area of the screen `widget` is on; an empty rectangle when there is no screen.
QRect screenRoom(const QWidget* widget);

// A part that scrolls only when the window is short: as large as its content asks while there
// is room, and down to a few lines when there is not, so that what lies around it (a dialog's
// heading, refusal and buttons; a screen's lists) stays in sight. It never scrolls sideways:
// the content takes its width. It is drawn on the background of what holds it.
class FittedScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    explicit FittedScrollArea(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace velastra::ui
