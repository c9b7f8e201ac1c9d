/*
 * Keeps the screens in a vector, bottom first, beside a stacked layout that shows the last of
 * them. Each change drops or adds screens and then calls settle() once, so changed() comes when
 * the new top is already in place.
 */
#include "screen_stack.h"

#include <QApplication>
#include <QStackedLayout>

#include "screen.h"

namespace velastra::ui {

ScreenStack::ScreenStack(QWidget* parent) : QWidget(parent), _layout(new QStackedLayout(this)) {}

void ScreenStack::push(std::unique_ptr<Screen> screen) {
    // Back on top later, the covered screen's focus is where the user left it: the card
    // opened, the row pressed.
    if (Screen* covered = top()) {
        QWidget* focused = QApplication::focusWidget();
        covered->_focusBeforeCovered =
            focused != nullptr && covered->isAncestorOf(focused) ? focused : nullptr;
    }
    add(std::move(screen));
    settle();
}

void ScreenStack::pop() {
    if (_screens.size() < 2) {
        return;
    }
    dropTop();
    settle();
}

void ScreenStack::replaceTop(std::unique_ptr<Screen> screen) {
    if (!_screens.empty()) {
        dropTop();
    }
    add(std::move(screen));
    settle();
}

void ScreenStack::replaceAll(std::unique_ptr<Screen> screen) {
    while (!_screens.empty()) {
        dropTop();
    }
    add(std::move(screen));
    settle();
}

Screen* ScreenStack::top() const {
    return _screens.empty() ? nullptr : _screens.back();
}

void ScreenStack::add(std::unique_ptr<Screen> screen) {
    Screen* added = screen.release();
    _layout->addWidget(added);  // the layout's widget now owns it
    _screens.push_back(added);
}

// Needs at least one screen. The screen is off the list and marked gone before closed() is
// emitted, so a handler sees the stack without it; deletion is put off because the call may come
// from the screen's own code.
void ScreenStack::dropTop() {
    Screen* leaving = _screens.back();
    _screens.pop_back();
    _layout->removeWidget(leaving);
    leaving->hide();
    leaving->markGone();
    emit leaving->closed();
    leaving->deleteLater();
}

void ScreenStack::settle() {
    for (std::size_t i = 0; i < _screens.size(); ++i) {
        _screens[i]->setBackAvailable(i > 0);
    }
    if (Screen* shown = top()) {
        _layout->setCurrentWidget(shown);
        // Null if that widget was deleted meanwhile. isVisibleTo asks about visibility within the
        // screen, so the answer holds even while the window itself is not shown.
        QWidget* before = shown->_focusBeforeCovered;
        shown->_focusBeforeCovered = nullptr;
        if (before != nullptr && before->isVisibleTo(shown) && before->isEnabled()) {
            before->setFocus();
        } else {
            shown->setFocus();
        }
    }
    emit changed();
}

}  // namespace velastra::ui
