/*
 * One label shows messages in turn: show() starts a single-shot timer, whose timeout runs next(),
 * which hides the bar and shows the first waiting message.
 */
#include "message_bar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velastra::ui {

MessageBar::MessageBar(QWidget* parent) : QFrame(parent), _text(new QLabel(this)) {
    setObjectName(QStringLiteral("messageBar"));
    _text->setObjectName(QStringLiteral("messageText"));
    _text->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->addWidget(_text);
    _timer.setSingleShot(true);
    _timer.setInterval(kDisplayMs);
    connect(&_timer, &QTimer::timeout, this, &MessageBar::next);
    QFrame::hide();
}

void MessageBar::show(const QString& message) {
    // The timer is asked too because an empty message on show leaves _current empty.
    if (!_current.isEmpty() || _timer.isActive()) {
        _waiting.append(message);
        return;
    }
    _current = message;
    _text->setText(message);
    QFrame::show();
    raise();
    emit shown();
    _timer.start();
}

void MessageBar::next() {
    // Cleared first, or show() below would put the message back at the end of the queue.
    _current.clear();
    QFrame::hide();
    if (!_waiting.isEmpty()) {
        show(_waiting.takeFirst());
    }
}

}  // namespace velastra::ui
