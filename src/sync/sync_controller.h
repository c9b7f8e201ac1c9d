#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "reports/server_contact.h"
#include "sync_cycle.h"

namespace velastra {
class Shop;
}

namespace velastra::sync {

class SyncWorker;

// Runs a linked till's exchange with its server while the program is open. The network is
// talked to on a thread of its own (SyncWorker), so that no write of the till ever waits for
// it; the boxes are read and written here, on the thread that owns them, in batches between
// the worker's steps. A cycle starts at once after a write here (the boxes' file ends are
// looked at every 50 ms), when the server announces a change, and every second; a server that
// cannot be reached is tried again every few seconds. Unlinked, it does nothing and opens no
// connection. It notes when the till was last in touch with its server (last_contact.h), as it
// goes out of touch and as it closes, so that the reports can say what they cannot see.
class SyncController final : public QObject, public ServerContact {
    Q_OBJECT

public:
    SyncController(Shop& shop, QString passwordFile, QObject* parent = nullptr);
    // With the password file of the program's configuration folder: the shop's one.
    explicit SyncController(Shop& shop);
    ~SyncController() override;

    // Reads the link again: starts, restarts or stops the exchange.
    void relink();
    // The status line: "Servidor: ligado", "Sem ligação desde 10:42 - 37 registos por
    // enviar", or why the server refused; empty while unlinked.
    QString statusText() const { return _status; }
    bool isLinked() const { return _linked; }
    // Out of touch: linked, and no exchange finished since the link was read or since the
    // last one failed.
    std::optional<QDateTime> outOfTouchSince() const override;

signals:
    void statusChanged(const QString& text);
    // Records from other tills were stored here: screens that list them read them again.
    void recordsArrived();
    // The signed-in user was switched off at another till and is signed out here.
    void currentUserSignedOut();
    // Pulled records were refused, or found with facts that disagree (sync_state.h's counts).
    void pullChecked();

private:
    void startCycle();
    void sendNext();
    void fetchNext();
    void cycleFailed(const QString& message, const QString& console);
    void cycleDone();
    // The feed read to its end: the cycle ends, or, when it read first, sends.
    void fetchEnded();
    // A box write of the exchange failed: said like a server failure, tried again later.
    void storeFailed(const std::exception& error);
    void setStatus(const QString& text);
    // Keeps the last contact for the next run; a settings box that cannot be written only
    // loses that.
    void keepLastContact();
    QString offlineStatus();
    // The ends of the shared boxes' files (the settings' aside), to notice a local write.
    std::vector<std::uint64_t> boxEnds() const;

    Shop& _shop;
    QString _passwordFile;
    QThread _thread;
    SyncWorker* _worker = nullptr;  // lives on _thread
    QTimer _timer;
    QTimer _watch;
    QTimer _heldBack;  // asks again for changes held back by another till's transaction
    int _heldBackMs = kHeldBackWaitMs;
    QTimer _silent;  // a cycle that takes too long: the status stops saying "ligado"
    std::vector<std::uint64_t> _endsAtCycle;
    // The records not yet sent, counted when the boxes (the settings with them) last changed:
    // after years offline the count walks years of entries, not to be done at every retry.
    std::vector<std::uint64_t> _countedAt;
    std::size_t _unsent = 0;
    bool _linked = false;
    bool _busy = false;
    bool _again = false;         // a wake-up came during a cycle
    bool _pullingFirst = false;  // the cycle after a link reads the feed before it sends
    bool _remade = false;        // an edit of this cycle was answered Stale
    int _remakeRounds = 0;       // cycles started at once in a row for such edits
    bool _connected = false;
    QDateTime _offlineSince;
    QDateTime _lastContact;  // the end of the last exchange; invalid when not known
    QString _refusal;
    QString _lastConsole;
    QString _status;
    std::string _tillCode;
};

}  // namespace velastra::sync
