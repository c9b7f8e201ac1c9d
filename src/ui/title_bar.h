#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace velastra::ui {

// The bar at the top of a screen: the back control (only when a screen lies beneath), the
// title, and the screen's actions at the right end in the order they were added.
class TitleBar final : public QFrame {
    Q_OBJECT
public:
    explicit TitleBar(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    void addAction(QWidget* action);
    void setBackVisible(bool visible);
    QToolButton* backButton() const { return _back; }

signals:
    void backRequested();

private:
    QToolButton* _back;
    QLabel* _title;
    QHBoxLayout* _actions;
};

}  // namespace velastra::ui
