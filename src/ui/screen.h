#pragma once

#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QVBoxLayout;

namespace velastra::ui {

class ScreenStack;
class TitleBar;

// One screen of the application: a title bar above a body. Screens are shown on a
// ScreenStack, which owns them; a screen moves the user on through stack().
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    // Nothing for a screen that only hosts another one.
    TitleBar* titleBar() const { return _titleBar; }
    // The stack the screen is shown on, or nullptr when it is on none.
    ScreenStack* stack() const;
    // True once the stack has let go of the screen (popped or replaced); work that finishes
    // afterwards must not touch the stack.
    bool isGone() const { return _gone; }

    // Called by the stack: whether a screen lies beneath this one.
    virtual void setBackAvailable(bool available);

signals:
    // The screen has left the stack.
    void closed();

protected:
    struct HostOnly {};
    // A screen without a title bar of its own, which shows another screen inside itself.
    explicit Screen(HostOnly, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return _body; }
    // Shows the message in the window's message bar; it waits while another is on show.
    void _toast(const QString& message) const;
    // A failed action: its text on the console and in the message bar; the screen goes on.
    void _showFailure(const std::exception& error) const;

private:
    friend class ScreenStack;
    void markGone();

    TitleBar* _titleBar = nullptr;
    QVBoxLayout* _body = nullptr;
    bool _gone = false;
};

using ScreenFactory = std::function<std::unique_ptr<Screen>()>;

}  // namespace velastra::ui
