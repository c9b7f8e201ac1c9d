#pragma once

#include <QFrame>
#include <QStringList>
#include <QTimer>

class QLabel;

namespace velastra::ui {

// The transient message bar at the bottom of the window. One message is on show at a time
// for the standard display time; messages issued meanwhile wait their turn in order.
class MessageBar final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDisplayMs = 4000;

    explicit MessageBar(QWidget* parent = nullptr);

    void show(const QString& message);
    // The message on show, or the empty text.
    QString current() const { return _current; }
    const QStringList& waiting() const { return _waiting; }

signals:
    // A message has come on show; the window places the bar.
    void shown();

private:
    void next();

    QLabel* _text;
    QTimer _timer;
    QString _current;
    QStringList _waiting;
};

}  // namespace velastra::ui
