#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace velastra {

class Shop;

// Watches for a key press or a click anywhere in the application and says when the
// signed-in user has left the till for the lock time ("lock_minutes"). Time is read from the
// clock seam and the check runs on a timer, so a test moves the clock and calls check().
// The moment of the last use is stored in "last_activity" at most once a minute while in
// use, so a cut power leaves a moment at most that much older than the truth: the next start
// then asks for the password sooner, never later.
class ActivityWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckEveryMs = 15'000;
    static constexpr qint64 kStoreEverySecs = 60;

    // Counts from the stored last use when there is one, so restarting the program does not
    // lengthen the time before the lock.
    explicit ActivityWatch(Shop& shop, QObject* parent = nullptr);
    ~ActivityWatch() override;

    // Says idle() once the lock time has passed for a signed-in, active user.
    void check();
    // While paused (locked) nothing is counted, stored or said: keys typed at the lock are
    // not the user's use of the till.
    void setPaused(bool paused);
    // The count starts again from now, stored at once: the user has just proved who they are.
    void restart();
    QDateTime lastActivity() const { return _lastActivity; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void idle();

private:
    void _store(const QDateTime& moment);

    Shop& _shop;
    QTimer _timer;
    QDateTime _lastActivity;
    QDateTime _lastStored;
    bool _paused = false;
    bool _usedSinceCheck = false;
};

}  // namespace velastra
