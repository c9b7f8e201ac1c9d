#pragma once

#include <QObject>
#include <QPointer>

#include "modules.h"

namespace velastra {

class ActivityWatch;
class LockScreen;
class Shop;

namespace ui {
class MainWindow;
}

// Locks the window when the signed-in user has left the till for the lock time: the lock
// screen covers every screen, which stay exactly as they were beneath it (the till's cart
// included). Modal dialogs open at that moment are cancelled, as is any that opens while
// locked, and no key or click reaches anything but the lock. The right password takes the
// cover away; "Trocar de utilizador" signs out to the sign-in screen.
class ScreenLock final : public QObject {
    Q_OBJECT
public:
    // Lives as long as `window`, whose child it becomes.
    ScreenLock(Shop& shop, ui::MainWindow& window, ModuleServices services);

    ActivityWatch& watch() const { return *_watch; }
    // The lock on show, or nullptr.
    LockScreen* lockScreen() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _lock();
    void _unlock();
    void _switchUser();
    void _remove();
    bool _isOnLock(QObject* watched) const;

    Shop& _shop;
    ui::MainWindow& _window;
    ModuleServices _services;
    ActivityWatch* _watch;
    QPointer<LockScreen> _screen;
    QPointer<QWidget> _focusBefore;
};

}  // namespace velastra
