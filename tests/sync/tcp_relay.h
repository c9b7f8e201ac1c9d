#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <vector>

namespace velastra::test {

// A relay between tills and the test's server, on the test's event loop, that can be cut:
// tills connect to its port; "down" closes every connection and refuses new ones, and a cut
// can be set to fall in the middle of what a till sends.
class TcpRelay final : public QObject {
    Q_OBJECT

public:
    TcpRelay(QString upstreamHost, quint16 upstreamPort);
    quint16 port() const { return _port; }

    // Closes every connection and stops listening.
    void down();
    // Listens again on the same port.
    void up();
    // Every connection open now stops carrying anything either way, its close included, as a
    // path gone dead does; new connections are carried.
    void silence();
    // Drops every connection once tills have sent `bytes` more bytes.
    void cutAfter(std::int64_t bytes) { _cutAfter = bytes; }
    // Bytes the tills sent to the server, and the server sent back to them.
    std::int64_t forwarded() const { return _forwarded; }
    std::int64_t returned() const { return _returned; }
    int cuts() const { return _cuts; }

private:
    void accept();
    void dropAll();

    QString _upstreamHost;
    quint16 _upstreamPort;
    QTcpServer _server;
    quint16 _port = 0;
    std::int64_t _cutAfter = -1;
    std::int64_t _forwarded = 0;
    std::int64_t _returned = 0;
    int _cuts = 0;
    std::vector<std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> _pairs;
};

}  // namespace velastra::test
