#pragma once

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QVBoxLayout;

namespace velastra::ui {

class ScreenStack;
class TitleBar;

// One screen of the application: a title bar above a body. Screens are shown on a
// ScreenStack, which owns them; a screen moves the user on through stack(). Esc goes back, as
// the title bar's back arrow does, while the stack offers a way back; a screen whose way back
// loses work turns that off (setEscapeGoesBack). Where the focus goes when the screen is shown
// is the screen's focus proxy, or, when it comes back to the top, what had it before.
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
    // Leaves for the screen beneath, as the back arrow does; false when there is no way back
    // (no screen beneath, or the screen is not the stack's top one).
    bool goBack();
    // On by default.
    void setEscapeGoesBack(bool goesBack) { _escapeGoesBack = goesBack; }
    bool escapeGoesBack() const { return _escapeGoesBack; }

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

    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ScreenStack;
    void markGone();

    TitleBar* _titleBar = nullptr;
    QVBoxLayout* _body = nullptr;
    bool _gone = false;
    bool _backAvailable = false;
    bool _escapeGoesBack = true;
    // Where the focus was when another screen was pushed above this one.
    QPointer<QWidget> _focusBeforeCovered;
};

using ScreenFactory = std::function<std::unique_ptr<Screen>()>;

}  // namespace velastra::ui
