/*
 * Drives a linked till's exchange as a chain of short steps on the thread that owns the boxes,
 * while a worker does the network part on its own thread. startCycle leads to sendNext, repeated
 * while there is more to send, then to fetchNext, repeated until the feed is read, and cycleDone
 * sets the next start; cycleFailed ends the chain at a failed step. _busy keeps a second chain
 * from starting, and wake-ups that come meanwhile are noted in _again. Progress passes between
 * steps through the saved SyncState, which each send or fetch loads anew.
 */
#include "sync_controller.h"

#include <algorithm>
#include <iostream>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/shop.h"
#include "last_contact.h"
#include "server_link.h"
#include "shared_boxes.h"
#include "store/settings_keys.h"
#include "sync_cycle.h"
#include "sync_state.h"
#include "sync_worker.h"

namespace velastra::sync {

namespace {

// The server's announcements wake the till at each change; the poll behind them is for an
// announcement lost with a connection.
constexpr int kCycleMs = 30'000;
// How often the boxes' ends are looked at, so that a sale is sent at once rather than at the
// next cycle.
constexpr int kWatchMs = 50;
constexpr int kRetryMs = 5000;
// The longest wait before asking again for changes held back by another till's transaction.
constexpr int kLongestHeldBackWaitMs = 2000;
// How long a cycle may take before the status line stops saying "ligado".
constexpr int kSilentMs = 10'000;

}  // namespace

SyncController::SyncController(Shop& shop, QString passwordFile, QObject* parent)
    : QObject(parent), _shop(shop), _passwordFile(std::move(passwordFile)) {
    // Single shot: cycleDone and cycleFailed each set the next start themselves, with the wait
    // that fits how the cycle ended.
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &SyncController::startCycle);
    _heldBack.setSingleShot(true);
    connect(&_heldBack, &QTimer::timeout, this, [this] {
        if (_busy) {
            _again = true;
        } else {
            startCycle();
        }
    });
    _silent.setSingleShot(true);
    _silent.setInterval(kSilentMs);
    connect(&_silent, &QTimer::timeout, this, [this] {
        // A cycle that does not end: the server or the network has stopped answering.
        if (_busy && _connected) {
            // Only the status changes here: the cycle stays busy, so no second one starts beside
            // it, and a late answer still carries it on to cycleDone, which restores the status.
            _connected = false;
            _offlineSince = clock::now();
            setStatus(offlineStatus());
        }
    });
    _watch.setInterval(kWatchMs);
    connect(&_watch, &QTimer::timeout, this, [this] {
        // While out of touch, local writes start nothing and the retry timer alone decides.
        // Records stored by a pull move the ends too, so such a cycle is followed by another.
        if (_connected && !_busy && boxEnds() != _endsAtCycle) {
            startCycle();
        }
    });
    relink();
}

SyncController::SyncController(Shop& shop) : SyncController(shop, defaultPasswordFile()) {}

// The thread must have ended before the _thread member is destroyed, as Qt aborts on destroying a
// running QThread. quit takes effect once the worker returns to its event loop, so wait lasts as
// long as the step it is in.
SyncController::~SyncController() {
    if (_linked && _connected) {
        keepLastContact();
    }
    _timer.stop();
    _thread.quit();
    _thread.wait();
}

void SyncController::relink() {
    _timer.stop();
    _watch.stop();
    if (_worker != nullptr) {
        // The finished signal has the worker deleted by deleteLater, so here it is only waited for
        // and the pointer dropped.
        _thread.quit();
        _thread.wait();
        _worker = nullptr;
    }
    const std::optional<ServerLink> link = readServerLink(_shop);
    _linked = link.has_value();
    // The old worker may have been stopped in the middle of a cycle; left set, _busy would keep
    // startCycle from ever starting the new link's first one.
    _busy = false;
    _refusal.clear();
    _connected = false;
    _offlineSince = {};
    if (!_linked) {
        _lastContact = {};
        setStatus(QString());
        return;
    }
    try {
        _lastContact = readLastContact(_shop);
    } catch (const std::exception& error) {
        std::cerr << "The last contact with the server could not be read: " << error.what() << '\n';
        _lastContact = {};
    }
    _tillCode = link->tillCode.toStdString();
    _worker = new SyncWorker(link->connectionOptions(_passwordFile), _tillCode,
                             link->token.toStdString());
    _worker->moveToThread(&_thread);
    connect(&_thread, &QThread::finished, _worker, &QObject::deleteLater);
    // The worker lives on another thread, so this and the handlers below are queued and run on the
    // controller's thread, where the boxes may be touched.
    connect(_worker, &SyncWorker::woken, this, [this] {
        if (_busy) {
            _again = true;
        } else {
            startCycle();
        }
    });
    connect(_worker, &SyncWorker::failed, this, &SyncController::cycleFailed);
    connect(_worker, &SyncWorker::moved, this, [this] {
        // The cycle under way is given up and begun again from its start; startCycle would return
        // at once if _busy were still set.
        _busy = false;
        startCycle();
    });
    connect(_worker, &SyncWorker::sessionStarted, this,
            [this](std::shared_ptr<const ServerTillState> state) {
                try {
                    followServer(_shop, *state);
                } catch (const std::exception& error) {
                    storeFailed(error);
                }
            });
    connect(_worker, &SyncWorker::pushed, this,
            [this](std::shared_ptr<const Outbox> outbox, std::shared_ptr<const PushReply> reply) {
                try {
                    const Acknowledged done = acknowledgePush(_shop, *outbox, *reply);
                    // Kept over all the batches of the cycle, since a later batch without a stale
                    // edit must not hide an earlier one. cycleDone reads and clears it.
                    _remade = _remade || done.stale;
                    // Further sending goes back through sendNext, which collects from the state as
                    // it stands after this acknowledgement.
                    if (outbox->more || done.renamed) {
                        sendNext();
                    } else {
                        fetchNext();
                    }
                } catch (const std::exception& error) {
                    storeFailed(error);
                }
            });
    connect(_worker, &SyncWorker::fetched, this, [this](std::shared_ptr<const FetchedBatch> batch) {
        try {
            if (!batch->changes.empty()) {
                const Applied applied =
                    applyIncoming(_shop, batch->changes, _tillCode, _pullingFirst);
                if (applied.written > 0) {
                    emit recordsArrived();
                }
                if (applied.currentUserSignedOut) {
                    emit currentUserSignedOut();
                }
                if (applied.refused > 0 || applied.factsDisagreeing > 0) {
                    emit pullChecked();
                }
                // A batch that moved nothing (all out of range) would come again as it was.
                if (!applied.feedMoved) {
                    fetchEnded();
                    return;
                }
            }
            // The next fetch loads the state again and so asks from the feed position reached by
            // this batch.
            if (batch->more) {
                fetchNext();
                return;
            }
            if (batch->heldBack) {
                // Committed changes wait for another till's transaction: asked for again
                // shortly, then less and less often while the wait goes on.
                _heldBack.start(_heldBackMs);
                // Waits of 50, 100, 200, 400, 800 and 1600 ms, then 2000 ms each time, until a
                // fetch finds nothing held back and the wait returns to 50. The cycle itself ends
                // below, so the till is not kept busy meanwhile.
                _heldBackMs = std::min(_heldBackMs * 2, kLongestHeldBackWaitMs);
            } else {
                _heldBackMs = kHeldBackWaitMs;
            }
            fetchEnded();
        } catch (const std::exception& error) {
            storeFailed(error);
        }
    });
    _thread.start();
    setStatus(offlineStatus());
    // The first cycle starts from the event loop, after relink, and the constructor that calls it,
    // have returned.
    _timer.start(0);
    _watch.start();
}

void SyncController::startCycle() {
    if (!_linked || _busy) {
        return;
    }
    _busy = true;
    _again = false;
    _silent.start();
    // Taken before anything is collected, so that a sale written during the cycle leaves the ends
    // different and the watch starts another cycle for it.
    _endsAtCycle = boxEnds();
    try {
        settlePullPending(_shop);
        _pullingFirst = SyncState::load(_shop).pullFirst;
    } catch (const std::exception& error) {
        storeFailed(error);
        return;
    }
    if (_pullingFirst) {
        fetchNext();
        return;
    }
    sendNext();
}

void SyncController::fetchEnded() {
    if (!_pullingFirst) {
        cycleDone();
        return;
    }
    // Reached only when the first reading has ended: a failure before this leaves pullFirst
    // stored, and the next cycle reads first again. The sending that follows ends in a second
    // fetch, which finds the flag cleared and finishes the cycle. What the state throws is caught
    // by the fetched handler that calls this.
    _pullingFirst = false;
    SyncState state = SyncState::load(_shop);
    state.pullFirst = false;
    state.save(_shop);
    sendNext();
}

void SyncController::sendNext() {
    std::shared_ptr<const Outbox> outbox;
    try {
        outbox = std::make_shared<const Outbox>(
            collectOutgoing(_shop, SyncState::load(_shop), kBatchSize));
    } catch (const std::exception& error) {
        storeFailed(error);
        return;
    }
    // With nothing to send the cycle still goes on to read the feed.
    if (outbox->empty()) {
        fetchNext();
        return;
    }
    // Runs on the worker's thread. The pointer and the outbox are copied into the call, so nothing
    // of the controller is read from there.
    QMetaObject::invokeMethod(_worker, [worker = _worker, outbox] { worker->push(outbox); });
}

void SyncController::fetchNext() {
    SyncState state;
    try {
        state = SyncState::load(_shop);
    } catch (const std::exception& error) {
        storeFailed(error);
        return;
    }
    QMetaObject::invokeMethod(_worker, [worker = _worker, feed = state.feed, epoch = state.epoch] {
        worker->fetch(feed, static_cast<int>(kBatchSize), epoch);
    });
}

std::vector<std::uint64_t> SyncController::boxEnds() const {
    std::vector<std::uint64_t> ends;
    for (const SharedBox& shared : sharedBoxes()) {
        // The exchange saves its own state in the settings box; counting that file would make each
        // cycle look like a local write and start the next.
        if (std::string_view(shared.name) != boxes::kKv) {
            ends.push_back(_shop.box(shared.name)->fileSize());
        }
    }
    return ends;
}

void SyncController::storeFailed(const std::exception& error) {
    const QString text = QString::fromStdString(error.what());
    cycleFailed(QStringLiteral("Erro ao guardar: ") + text,
                QStringLiteral("Server sync could not store in the boxes: ") + text);
}

void SyncController::cycleDone() {
    _busy = false;
    _silent.stop();
    _lastContact = clock::now();
    if (!_connected) {
        // Back in touch: noted now too, in case the program ends without a word.
        _connected = true;
        // Must follow the setting of _lastContact above, which is the value it stores.
        keepLastContact();
    }
    _refusal.clear();
    _lastConsole.clear();
    _offlineSince = {};
    setStatus(QStringLiteral("Servidor: ligado"));
    // An edit refused as made on an older version was made again on the one just read: sent
    // at once, a few times at most in a row, so that two tills never keep each other busy.
    bool again = _again;
    // Three immediate repeats at most: a fourth cycle in a row with a stale edit waits the usual
    // 30 seconds, unless a wake-up came. The count returns to 0 only after a cycle without one.
    if (_remade && _remakeRounds < kRemakeRounds) {
        again = true;
        ++_remakeRounds;
    } else if (!_remade) {
        _remakeRounds = 0;
    }
    _remade = false;
    _timer.start(again ? 0 : kCycleMs);
}

void SyncController::cycleFailed(const QString& message, const QString& console) {
    _busy = false;
    _silent.stop();
    // cycleDone clears the remembered line, so the same failure is printed again once the server
    // has been reached in between.
    if (console != _lastConsole) {
        // One line per failure, not one per retry.
        std::cerr << console.toStdString() << '\n';
        _lastConsole = console;
    }
    // Repeated failures keep the time of the first, so the status shows when contact was lost and
    // not the last retry.
    if (_connected || !_offlineSince.isValid()) {
        _offlineSince = clock::now();
    }
    if (_connected) {
        _connected = false;
        keepLastContact();
    }
    // An unreachable server is already told by the "Sem ligação" form of the status; any other
    // message is shown in its own words.
    _refusal = message == QStringLiteral("Servidor inacessível.") ? QString() : message;
    setStatus(offlineStatus());
    _timer.start(kRetryMs);
}

QString SyncController::offlineStatus() {
    std::vector<std::uint64_t> now = boxEnds();
    // The unsent count depends on the marks saved in the settings box too, so its end belongs to
    // the comparison. If counting fails, _countedAt stays as it was: the old count is shown and
    // the next call tries again.
    now.push_back(_shop.box(settings::kBox)->fileSize());
    if (now != _countedAt) {
        try {
            _unsent = unsentCount(_shop);
            _countedAt = std::move(now);
        } catch (const std::exception&) {
        }
    }
    const QString waiting = _unsent == 1 ? QStringLiteral("1 registo por enviar")
                                         : QStringLiteral("%1 registos por enviar").arg(_unsent);
    if (!_refusal.isEmpty()) {
        // The server's refusal in its own sentence, then what waits to be sent.
        return _refusal + QLatin1Char(' ') + waiting + QLatin1Char('.');
    }
    const QString since =
        _offlineSince.isValid()
            ? QStringLiteral("Sem ligação desde ") + _offlineSince.toString(QStringLiteral("HH:mm"))
            : QStringLiteral("A ligar ao servidor");
    return since + QStringLiteral(" - ") + waiting;
}

std::optional<QDateTime> SyncController::outOfTouchSince() const {
    if (!_linked || _connected) {
        return std::nullopt;
    }
    // May be an invalid time, when the till is linked but no earlier contact is known.
    return _lastContact;
}

void SyncController::keepLastContact() {
    if (!_lastContact.isValid()) {
        return;
    }
    // Also called from the destructor, where an escaping exception would end the program.
    try {
        noteLastContact(_shop, _lastContact);
    } catch (const std::exception& error) {
        std::cerr << "The last contact with the server could not be kept: " << error.what() << '\n';
    }
}

void SyncController::setStatus(const QString& text) {
    if (text != _status) {
        _status = text;
        emit statusChanged(text);
    }
}

}  // namespace velastra::sync
