#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class QStackedLayout;

namespace velastra::ui {

class MessageBar;
class Screen;

// The application's one stack of screens; only the top one is shown. The stack owns its
// screens; a screen that leaves it emits Screen::closed and is deleted once control returns
// to the event loop, so a screen may remove itself from inside its own handlers. The screen
// shown gets the focus (its focus proxy, when it has one); a screen that comes back to the top
// gets it back where it was when it was covered.
class ScreenStack final : public QWidget {
    Q_OBJECT
public:
    explicit ScreenStack(QWidget* parent = nullptr);

    void push(std::unique_ptr<Screen> screen);
    // Removes the top screen; the bottom screen is never popped.
    void pop();
    void replaceTop(std::unique_ptr<Screen> screen);
    // Removes every screen and makes `screen` the only one.
    void replaceAll(std::unique_ptr<Screen> screen);

    Screen* top() const;
    int depth() const { return static_cast<int>(_screens.size()); }
    const std::vector<Screen*>& screens() const { return _screens; }

    MessageBar* messageBar() const { return _messageBar; }
    void setMessageBar(MessageBar* bar) { _messageBar = bar; }

signals:
    void changed();

private:
    void add(std::unique_ptr<Screen> screen);
    void dropTop();
    void settle();

    QStackedLayout* _layout;
    std::vector<Screen*> _screens;
    MessageBar* _messageBar = nullptr;
};

}  // namespace velastra::ui
