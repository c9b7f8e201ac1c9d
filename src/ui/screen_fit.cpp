#include "screen_fit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace velastra::ui {
namespace {

// The window manager's frame, before a window is shown and has one of its own to measure:
// a title bar and thin borders.
constexpr QSize kFrameAllowance(16, 40);
// The fewest pixels of a scrolling part kept in sight when the screen is short.
constexpr int kFewestBodyPixels = 96;

}  // namespace

QRect screenRoom(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void fitToScreen(QWidget* window) {
    const QRect room = screenRoom(window);
    if (room.isEmpty()) {
        return;
    }
    const QSize measuredFrame = window->frameGeometry().size() - window->size();
    const QSize frame = window->isVisible() && !measuredFrame.isEmpty()
                            ? measuredFrame.expandedTo(QSize(0, 0))
                            : kFrameAllowance;
    const QSize most = (room.size() - frame).boundedTo(window->maximumSize());
    const int width = std::clamp(window->sizeHint().width(), window->minimumWidth(), most.width());
    const QLayout* layout = window->layout();
    const int wanted = layout != nullptr && layout->hasHeightForWidth()
                           ? layout->totalHeightForWidth(width)
                           : window->sizeHint().height();
    const int height = std::clamp(wanted, window->minimumHeight(), most.height());
    window->resize(width, height);
    if (!window->isVisible()) {
        return;  // placed when shown (a dialog centres itself over its parent)
    }
    QRect outer = window->frameGeometry();
    outer.moveRight(std::min(outer.right(), room.right()));
    outer.moveBottom(std::min(outer.bottom(), room.bottom()));
    outer.moveLeft(std::max(outer.left(), room.left()));
    outer.moveTop(std::max(outer.top(), room.top()));
    window->move(outer.topLeft());
}

FittedScrollArea::FittedScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("fittedBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from field to field inside it, the area scrolling each into sight, and never
    // stops on the area itself.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    content->setAutoFillBackground(false);
}

QSize FittedScrollArea::sizeHint() const {
    const QWidget* content = widget();
    if (content == nullptr) {
        return QScrollArea::sizeHint();
    }
    // QScrollArea caps its own hint at a few hundred pixels; a dialog's body asks for all of
    // its content, and the dialog decides how much of it the screen has room for.
    const QSize inner = content->sizeHint().expandedTo(content->minimumSizeHint());
    // Rows that wrap (a flow of cards, a wrapped label) are as tall as the width they are
    // given makes them: the width it has once laid out, not the narrowest it could take.
    const int width = std::max(inner.width(), viewport()->width());
    const int height =
        content->hasHeightForWidth() ? content->heightForWidth(width) : inner.height();
    return QSize(inner.width(), height) + QSize(2 * frameWidth(), 2 * frameWidth());
}

void FittedScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A new width may wrap the content onto more or fewer rows: asked for again.
    if (event->oldSize().width() != event->size().width()) {
        updateGeometry();
    }
}

QSize FittedScrollArea::minimumSizeHint() const {
    const QWidget* content = widget();
    if (content == nullptr) {
        return QScrollArea::minimumSizeHint();
    }
    // Room for the scroll bar beside the content, once it scrolls.
    const int width = content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                      2 * frameWidth();
    const int height = std::min(sizeHint().height(), kFewestBodyPixels);
    return {width, height};
}

}  // namespace velastra::ui
