#pragma once

#include <QWidget>

#include <memory>

namespace velastra::ui {

class MessageBar;
class Screen;
class ScreenStack;

// The application's window, titled "Velastra": the screen stack, with the message bar
// floating over its bottom edge.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(std::unique_ptr<Screen> root, QWidget* parent = nullptr);

    ScreenStack* stack() const { return _stack; }
    MessageBar* messageBar() const { return _messageBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMessageBar();

    ScreenStack* _stack;
    MessageBar* _messageBar;
};

}  // namespace velastra::ui
