#include "main_window.h"

#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "message_bar.h"
#include "screen.h"
#include "screen_stack.h"

namespace velastra::ui {

MainWindow::MainWindow(std::unique_ptr<Screen> root, QWidget* parent)
    : QWidget(parent), _stack(new ScreenStack(this)), _messageBar(new MessageBar(this)) {
    setWindowTitle(QStringLiteral("Velastra"));
    // Never larger than the screen it opens on: at 1024x768 the title bars' actions stay in
    // reach. On a screen that small it opens maximized, so that the window manager fits its
    // frame inside the screen too (a window as large as the screen has its title bar and
    // borders beyond it).
    const QSize wanted(1200, 760);
    QSize size = wanted;
    if (const QScreen* shown = screen(); shown != nullptr) {
        size = size.boundedTo(shown->availableSize());
    }
    resize(size);
    if (size != wanted) {
        setWindowState(Qt::WindowMaximized);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_stack);
    _stack->setMessageBar(_messageBar);
    connect(_messageBar, &MessageBar::shown, this, &MainWindow::placeMessageBar);
    _stack->push(std::move(root));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCover();
    placeMessageBar();
}

void MainWindow::setCover(QWidget* cover) {
    if (_cover != nullptr) {
        _cover->hide();
        _cover->deleteLater();
    }
    _cover = cover;
    // Disabled, the screens beneath take no key, click or focus, and keep their own state.
    _stack->setEnabled(_cover == nullptr);
    if (_cover != nullptr) {
        _cover->setParent(this);
        placeCover();
        _cover->show();
        _cover->raise();
        _messageBar->raise();
    }
}

void MainWindow::placeCover() {
    if (_cover != nullptr) {
        _cover->setGeometry(rect());
    }
}

void MainWindow::placeMessageBar() {
    const int margin = 16;
    const int barWidth = std::min(width() - 2 * margin, 640);
    const int fitted = _messageBar->heightForWidth(barWidth);
    const int barHeight = fitted > 0 ? fitted : _messageBar->sizeHint().height();
    _messageBar->setGeometry((width() - barWidth) / 2, height() - barHeight - margin, barWidth,
                             barHeight);
    _messageBar->raise();
}

}  // namespace velastra::ui
