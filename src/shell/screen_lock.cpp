#include "screen_lock.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QShortcut>

#include "accounts/auth.h"
#include "activity_watch.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "common/shop.h"
#include "lock_screen.h"
#include "routes.h"
#include "ui/main_window.h"
#include "ui/message_bar.h"
#include "ui/screen_stack.h"

namespace velastra {
namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

// What is left open over the screens must not stay usable above the lock: menus close and
// modal dialogs are cancelled, as if the user had pressed Escape.
void cancelWhatIsOpen() {
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) {
            break;
        }
        popup->close();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible() && dialog->isModal()) {
            dialog->reject();
        }
    }
}

}  // namespace

ScreenLock::ScreenLock(Shop& shop, ui::MainWindow& window, ModuleServices services)
    : QObject(&window),
      _shop(shop),
      _window(window),
      _services(std::move(services)),
      _watch(new ActivityWatch(shop, this)) {
    connect(_watch, &ActivityWatch::idle, this, &ScreenLock::_lock);
}

LockScreen* ScreenLock::lockScreen() const {
    return _screen.data();
}

void ScreenLock::_lock() {
    const std::optional<store::Record> user = Auth::currentUser(_shop);
    if (!user || _screen != nullptr) {
        return;
    }
    _watch->setPaused(true);
    cancelWhatIsOpen();
    _focusBefore = QApplication::focusWidget();
    const LockedUser locked{fieldText(*user, userfield::kId), fieldText(*user, userfield::kName),
                            fieldText(*user, userfield::kUsername)};
    auto* screen = new LockScreen(_shop, locked, _window.messageBar());
    _screen = screen;
    connect(screen, &LockScreen::unlocked, this, &ScreenLock::_unlock);
    connect(screen, &LockScreen::switchUserRequested, this, &ScreenLock::_switchUser);
    _window.setCover(screen);
    screen->focusPassword();
    // Installed last, this filter sees each event before the filters of the screens beneath
    // (the till's scanner watch), and keeps their keys from them.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void ScreenLock::_unlock() {
    _remove();
    if (_focusBefore != nullptr) {
        _focusBefore->setFocus();
    }
    _watch->restart();
}

void ScreenLock::_switchUser() {
    try {
        Auth::logout(_shop);
    } catch (const std::exception& error) {
        // Still remembered: leaving the lock now would open this user's till to anyone.
        _window.messageBar()->show(errorText(error));
        return;
    }
    // Uncovered first, so that the stack can hand the sign-in screen the focus.
    _remove();
    _window.stack()->replaceAll(makeSignIn(_shop, _services));
}

void ScreenLock::_remove() {
    qApp->removeEventFilter(this);
    _window.setCover(nullptr);
    _screen = nullptr;
    _watch->setPaused(false);
}

bool ScreenLock::_isOnLock(QObject* watched) const {
    QObject* owner = watched;
    // A shortcut is sent to itself; it belongs where its widget is.
    if (auto* shortcut = qobject_cast<QShortcut*>(watched)) {
        owner = shortcut->parent();
    }
    auto* widget = qobject_cast<QWidget*>(owner);
    const QWidget* lock = _screen.data();
    return widget != nullptr && lock != nullptr &&
           (widget == lock || lock->isAncestorOf(widget) || widget == _window.messageBar() ||
            _window.messageBar()->isAncestorOf(widget));
}

bool ScreenLock::eventFilter(QObject* watched, QEvent* event) {
    if (_screen == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    // A dialog opened by work that ends while locked would sit above the lock and hold it.
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && dialog->isWindow() && dialog->isModal()) {
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    // Window-system events go to the window first and then to a widget: only the widget's
    // are judged, so the lock itself still gets its keys.
    const bool isWidgetOrShortcut =
        watched->isWidgetType() || qobject_cast<QShortcut*>(watched) != nullptr;
    if (isInput(event->type()) && isWidgetOrShortcut && !_isOnLock(watched)) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velastra
