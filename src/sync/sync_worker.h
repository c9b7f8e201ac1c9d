#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inbox.h"
#include "outbox.h"
#include "server_exchange.h"
#include "server_failover.h"

namespace velastra::sync {

class PgConnection;

// The network side of a linked till, on a thread of its own: one connection to the server,
// kept open and made again after a failure, and the wake-up of the server's announcements.
// It never touches the boxes: the controller hands it what to send and takes what it read.
class SyncWorker final : public QObject {
    Q_OBJECT

public:
    // `tillCode` and `token`: the claim each new connection makes first.
    SyncWorker(std::vector<std::pair<std::string, std::string>> options, std::string tillCode,
               std::string token);
    ~SyncWorker() override;

    // Each runs on the worker's thread and answers with one signal.
    void push(std::shared_ptr<const Outbox> outbox);
    void fetch(std::int64_t feed, int limit, const std::string& epoch);

signals:
    void pushed(std::shared_ptr<const Outbox> outbox, std::shared_ptr<const PushReply> reply);
    void fetched(std::shared_ptr<const FetchedBatch> batch);
    // A connection was made: where the server stands with this till (followServer), sent
    // before any answer on that connection.
    void sessionStarted(std::shared_ptr<const ServerTillState> state);
    // A push or pull prepared against another copy of the server was refused: start again at
    // once, on a new session that follows the server's state (sessionStarted).
    void moved();
    // `message` for the status line, `console` the English line for standard error.
    void failed(const QString& message, const QString& console);
    void woken();

private:
    PgConnection& connection();
    void drop();
    // Drops the connection and reports why, or reports a move of the server.
    void fail(const char* step, const std::exception& error);

    std::vector<std::pair<std::string, std::string>> _options;
    std::string _tillCode;
    std::string _token;
    std::unique_ptr<PgConnection> _connection;
    std::unique_ptr<QSocketNotifier> _notifier;
};

}  // namespace velastra::sync
