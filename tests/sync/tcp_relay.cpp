/*
 * Pairs each till socket with an upstream socket of its own and passes bytes both ways from
 * handlers on the event loop. accept() makes and wires the pairs; the handlers look at a "silent"
 * mark on the sockets and at the cut setting whenever a till's data arrives, so both also affect
 * connections already open. down() and a cut both end in dropAll(), but a cut leaves the relay
 * listening.
 */
#include "tcp_relay.h"

#include <QHostAddress>

namespace velastra::test {

TcpRelay::TcpRelay(QString upstreamHost, quint16 upstreamPort)
    : _upstreamHost(std::move(upstreamHost)), _upstreamPort(upstreamPort) {
    connect(&_server, &QTcpServer::newConnection, this, &TcpRelay::accept);
    // Port 0 lets the system pick a free port. It is kept in _port because a closed server no
    // longer knows it, and up() must listen where the tills expect it.
    _server.listen(QHostAddress::LocalHost, 0);
    _port = _server.serverPort();
}

void TcpRelay::down() {
    _server.close();
    dropAll();
}

void TcpRelay::up() {
    if (!_server.isListening()) {
        _server.listen(QHostAddress::LocalHost, _port);
    }
}

void TcpRelay::silence() {
    for (auto& [till, server] : _pairs) {
        for (QTcpSocket* socket : {till.data(), server.data()}) {
            if (socket != nullptr) {
                socket->setProperty("silent", true);
            }
        }
    }
}

// deleteLater() and not delete, because a cut calls this from inside the readyRead handler of one
// of these very sockets.
void TcpRelay::dropAll() {
    for (auto& [till, server] : _pairs) {
        if (till) {
            till->abort();
            till->deleteLater();
        }
        if (server) {
            server->abort();
            server->deleteLater();
        }
    }
    _pairs.clear();
}

void TcpRelay::accept() {
    while (QTcpSocket* till = _server.nextPendingConnection()) {
        auto* upstream = new QTcpSocket(this);
        upstream->connectToHost(_upstreamHost, _upstreamPort);
        _pairs.emplace_back(till, upstream);
        connect(till, &QTcpSocket::readyRead, this, [this, till, upstream] {
            if (till->property("silent").toBool()) {
                // Read and thrown away, so the till's writes go on succeeding while no answer
                // comes.
                till->readAll();
                return;
            }
            // A till may send before the upstream connection stands. Its bytes stay in its socket
            // meanwhile; after three seconds without a server the till is cut off.
            if (upstream->state() != QAbstractSocket::ConnectedState &&
                !upstream->waitForConnected(3000)) {
                till->abort();
                return;
            }
            QByteArray bytes = till->readAll();
            if (_cutAfter >= 0 && _forwarded + bytes.size() >= _cutAfter) {
                // Part of what the till sent reaches the server, then the line goes dead.
                upstream->write(bytes.left(static_cast<int>(_cutAfter - _forwarded)));
                // abort() in dropAll() discards whatever is still buffered, so the part is pushed
                // out first.
                upstream->flush();
                _cutAfter = -1;
                ++_cuts;
                dropAll();
                return;
            }
            _forwarded += bytes.size();
            upstream->write(bytes);
        });
        connect(upstream, &QTcpSocket::readyRead, this, [this, till, upstream] {
            const QByteArray bytes = upstream->readAll();
            if (upstream->property("silent").toBool()) {
                return;
            }
            _returned += bytes.size();
            till->write(bytes);
        });
        // A silent path carries no close either.
        connect(till, &QTcpSocket::disconnected, upstream, [till, upstream] {
            if (!till->property("silent").toBool()) {
                upstream->disconnectFromHost();
            }
        });
        // The other socket is each handler's context, so Qt removes the handler when that socket
        // is destroyed and the captured pointer is not used after it.
        connect(upstream, &QTcpSocket::disconnected, till, [till, upstream] {
            if (!upstream->property("silent").toBool()) {
                till->disconnectFromHost();
            }
        });
    }
}

}  // namespace velastra::test
