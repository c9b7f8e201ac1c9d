/*
 * Builds a screen as a title bar over a body layout and ties it to the stack that shows it. The
 * stack is looked up through the parents at each use, not stored, so leaving by arrow or Esc and
 * showing messages all start from stack() and cope with there being none.
 */
#include "screen.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include <iostream>

#include "common/repo_error.h"
#include "message_bar.h"
#include "screen_stack.h"
#include "title_bar.h"

namespace velastra::ui {

Screen::Screen(const QString& title, QWidget* parent)
    : QWidget(parent), _titleBar(new TitleBar(title, this)) {
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_titleBar);
    _body = new QVBoxLayout;
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    column->addLayout(_body, 1);
    connect(_titleBar, &TitleBar::backRequested, this, &Screen::goBack);
}

// The body is the outermost layout here and _titleBar stays null, which is why title() and
// setBackAvailable() test it.
Screen::Screen(HostOnly, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("screen"));
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
}

QString Screen::title() const {
    return _titleBar != nullptr ? _titleBar->title() : QString();
}

ScreenStack* Screen::stack() const {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* found = qobject_cast<ScreenStack*>(w)) {
            return found;
        }
    }
    return nullptr;
}

void Screen::setBackAvailable(bool available) {
    _backAvailable = available;
    if (_titleBar != nullptr) {
        _titleBar->setBackVisible(available);
    }
}

// A screen hosted inside another finds the stack too, but is not its top, so it gets false and its
// Esc travels on to the host. After pop() this object still exists, since its deletion waits for
// the event loop.
bool Screen::goBack() {
    ScreenStack* s = stack();
    if (s == nullptr || s->top() != this || s->depth() < 2) {
        return false;
    }
    s->pop();
    return true;
}

void Screen::keyPressEvent(QKeyEvent* event) {
    // Reached only when the focused widget left Esc alone. A screen that hides its back arrow
    // (the lock) offers no way back by Esc either.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && _escapeGoesBack &&
        _backAvailable && goBack()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Screen::_toast(const QString& message) const {
    ScreenStack* s = stack();
    if (s == nullptr || s->messageBar() == nullptr) {
        std::cerr << message.toStdString() << '\n';
        return;
    }
    s->messageBar()->show(message);
}

void Screen::_showFailure(const std::exception& error) const {
    std::cerr << error.what() << '\n';
    _toast(errorText(error));
}

// Screens hosted inside, at any depth, are not in the stack's own list, so they are marked from
// here.
void Screen::markGone() {
    _gone = true;
    for (Screen* inner : findChildren<Screen*>()) {
        inner->_gone = true;
    }
}

}  // namespace velastra::ui
