#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <cstdint>
#include <vector>

namespace velastra::test {

class TcpRelay;

// One TcpRelay per till, all on a thread of their own: every byte of the tills' exchanges
// passes through them, and the thread that reads the tills' reports must not hold them up.
// Each call waits for the relays' thread to carry it out.
class RelayPool {
public:
    RelayPool(QString upstreamHost, quint16 upstreamPort);
    ~RelayPool();
    RelayPool(const RelayPool&) = delete;
    RelayPool& operator=(const RelayPool&) = delete;

    // A new relay; gives its number.
    int add();
    quint16 port(int relay) const { return _ports[static_cast<std::size_t>(relay)]; }
    void down(int relay);
    void up(int relay);

    struct Bytes {
        std::int64_t toServer = 0;
        std::int64_t fromServer = 0;
    };
    // What went through every relay so far.
    Bytes bytes();

private:
    // Runs `work` on the relays' thread and waits for it.
    template <typename Work>
    void onRelayThread(Work work);

    QString _upstreamHost;
    quint16 _upstreamPort;
    QThread _thread;
    QObject* _home;  // lives on _thread: the context of the calls made there
    std::vector<TcpRelay*> _relays;
    std::vector<quint16> _ports;
};

}  // namespace velastra::test
