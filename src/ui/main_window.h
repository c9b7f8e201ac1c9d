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

    // Lays `cover` over the whole window, above the screens and below the message bar, and
    // takes it; nullptr removes the cover there is. The screens stay as they are beneath, but
    // out of reach of the mouse, the keys and the focus until the cover goes.
    void setCover(QWidget* cover);
    QWidget* cover() const { return _cover; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMessageBar();
    void placeCover();

    ScreenStack* _stack;
    MessageBar* _messageBar;
    QWidget* _cover = nullptr;
};

}  // namespace velastra::ui
