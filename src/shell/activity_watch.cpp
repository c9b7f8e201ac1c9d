#include "activity_watch.h"

#include <QApplication>
#include <QEvent>

#include <iostream>

#include "accounts/auth.h"
#include "accounts/lock_settings.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "common/shop.h"

namespace velastra {
namespace {

bool isUse(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
           type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin;
}

bool someoneSignedIn(Shop& shop) {
    const std::optional<store::Record> user = Auth::currentUser(shop);
    return user && fieldIsTrue(*user, userfield::kActive);
}

}  // namespace

ActivityWatch::ActivityWatch(Shop& shop, QObject* parent) : QObject(parent), _shop(shop) {
    const QDateTime now = clock::now();
    std::optional<QDateTime> stored;
    try {
        stored = readLastActivity(_shop);
    } catch (const std::exception& error) {
        std::cerr << "The time of the last use could not be read: " << error.what() << '\n';
    }
    _lastActivity = stored && *stored <= now ? *stored : now;
    _lastStored = _lastActivity;
    _timer.setInterval(kCheckEveryMs);
    connect(&_timer, &QTimer::timeout, this, &ActivityWatch::check);
    _timer.start();
    qApp->installEventFilter(this);
}

ActivityWatch::~ActivityWatch() {
    qApp->removeEventFilter(this);
}

void ActivityWatch::check() {
    _usedSinceCheck = false;
    if (_paused) {
        return;
    }
    try {
        if (!someoneSignedIn(_shop) ||
            !lockIsDue(_lastActivity, clock::now(), readLockMinutes(_shop))) {
            return;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return;
    }
    // The true last use, not now: a restart while locked asks for the password too.
    _store(_lastActivity);
    emit idle();
}

void ActivityWatch::setPaused(bool paused) {
    _paused = paused;
    _usedSinceCheck = false;
}

void ActivityWatch::restart() {
    _lastActivity = clock::now();
    _store(_lastActivity);
}

bool ActivityWatch::eventFilter(QObject* watched, QEvent* event) {
    if (_paused || _usedSinceCheck || !isUse(event->type())) {
        return QObject::eventFilter(watched, event);
    }
    // The first use between two checks is the one counted from, so that the clock is read
    // once per check rather than at every key: the lock may come up to one check early.
    _usedSinceCheck = true;
    const QDateTime now = clock::now();
    _lastActivity = now;
    if (now < _lastStored || _lastStored.secsTo(now) >= kStoreEverySecs) {
        _store(now);
    }
    return QObject::eventFilter(watched, event);
}

void ActivityWatch::_store(const QDateTime& moment) {
    _lastStored = moment;
    try {
        if (someoneSignedIn(_shop)) {
            writeLastActivity(_shop, moment);
        }
    } catch (const std::exception& error) {
        // Unstored, the next start counts from an older moment: the safe side.
        std::cerr << "The time of the last use could not be stored: " << error.what() << '\n';
    }
}

}  // namespace velastra
