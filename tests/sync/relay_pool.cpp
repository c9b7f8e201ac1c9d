/*
 * Gives the tests a set of relays that are made, switched, read and deleted on one thread of the
 * pool's own. Each call hands its work to `_home`, an object living on that thread, and waits
 * until it is done, so the lists need no lock.
 */
#include "relay_pool.h"

#include "tcp_relay.h"

namespace velastra::test {

RelayPool::RelayPool(QString upstreamHost, quint16 upstreamPort)
    : _upstreamHost(std::move(upstreamHost)), _upstreamPort(upstreamPort), _home(new QObject) {
    _home->moveToThread(&_thread);
    _thread.start();
}

RelayPool::~RelayPool() {
    onRelayThread([this] {
        for (TcpRelay* relay : _relays) {
            delete relay;
        }
    });
    _thread.quit();
    _thread.wait();
    delete _home;  // its thread has ended: nothing of it runs any more
}

template <typename Work>
void RelayPool::onRelayThread(Work work) {
    // Blocking, so work may hold references to the caller's locals, as bytes() does with `total`.
    // Called from the relays' own thread it would wait for itself for ever.
    QMetaObject::invokeMethod(_home, work, Qt::BlockingQueuedConnection);
}

int RelayPool::add() {
    onRelayThread([this] {
        _relays.push_back(new TcpRelay(_upstreamHost, _upstreamPort));
        _ports.push_back(_relays.back()->port());
    });
    return static_cast<int>(_relays.size()) - 1;
}

void RelayPool::down(int relay) {
    onRelayThread([this, relay] { _relays[static_cast<std::size_t>(relay)]->down(); });
}

void RelayPool::up(int relay) {
    onRelayThread([this, relay] { _relays[static_cast<std::size_t>(relay)]->up(); });
}

RelayPool::Bytes RelayPool::bytes() {
    Bytes total;
    onRelayThread([this, &total] {
        for (const TcpRelay* relay : _relays) {
            total.toServer += relay->forwarded();
            total.fromServer += relay->returned();
        }
    });
    return total;
}

}  // namespace velastra::test
