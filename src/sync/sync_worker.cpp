/*
 * Carries pushes and fetches to the server over one connection made on first need, and answers
 * each with a signal. Both requests go through connection(), which reuses the open session or
 * starts a new one, and both hand any exception to fail(), which drops the session so that the
 * next request starts afresh. Between requests, a notifier on the same socket turns the server's
 * announcements into woken().
 */
#include "sync_worker.h"

#include "pg_connection.h"
#include "server_exchange.h"
#include "till_link.h"

namespace velastra::sync {

namespace {

// Beyond the server's own limit on a till's statement (30 s): an answer later than this will
// not come.
constexpr int kAnswerTimeoutMs = 45'000;

}  // namespace

SyncWorker::SyncWorker(std::vector<std::pair<std::string, std::string>> options,
                       std::string tillCode, std::string token)
    : _options(std::move(options)), _tillCode(std::move(tillCode)), _token(std::move(token)) {}

SyncWorker::~SyncWorker() {
    drop();
}

// The notifier watches the connection's socket, so it goes before the connection does. Calling
// this with nothing open does nothing.
void SyncWorker::drop() {
    _notifier.reset();
    _connection.reset();
}

// If startSession or listen throws, _connection is set but has no notifier yet. The caller's catch
// reaches fail(), which drops it, so a half-started session is not taken for a ready one.
PgConnection& SyncWorker::connection() {
    if (_connection && _connection->isBroken()) {
        drop();
    }
    if (!_connection) {
        _connection = std::make_unique<PgConnection>(_options);
        // Set before the first exchange, so that the wait for startSession is bounded too.
        _connection->setAnswerTimeout(kAnswerTimeoutMs);
        ServerExchange server(*_connection);
        const TillClaim claim = server.startSession(_tillCode, _token);
        emit sessionStarted(std::make_shared<const ServerTillState>(server.tillState()));
        server.listen(claim.branch);
        _notifier = std::make_unique<QSocketNotifier>(_connection->socket(), QSocketNotifier::Read);
        connect(_notifier.get(), &QSocketNotifier::activated, this, [this] {
            try {
                if (_connection && !_connection->takeNotifications().empty()) {
                    emit woken();
                }
            } catch (const std::exception&) {
                drop();
                emit woken();  // the next cycle finds the connection gone and says so
            }
        });
    }
    return *_connection;
}

namespace {

// Both places are filled in one pass, so a "%1" inside the server's own text stays as it came.
QString consoleLine(const char* step, const std::exception& error) {
    return QStringLiteral("Server sync failed (%1): %2")
        .arg(QLatin1String(step), QString::fromStdString(error.what()));
}

}  // namespace

void SyncWorker::fail(const char* step, const std::exception& error) {
    // A new session follows the server's state whatever happened (sessionStarted).
    drop();
    if (const auto* refusal = dynamic_cast<const PgError*>(&error);
        refusal != nullptr && refusal->sqlState() == kServerMoved) {
        // A move is reported by this signal alone, without failed().
        emit moved();
        return;
    }
    emit failed(serverFailureMessage(error), consoleLine(step, error));
}

void SyncWorker::push(std::shared_ptr<const Outbox> outbox) {
    try {
        ServerExchange server(connection());
        auto reply = std::make_shared<const PushReply>(server.push(*outbox));
        // The outbox is moved only now, after the server call has read it.
        emit pushed(std::move(outbox), std::move(reply));
    } catch (const std::exception& error) {
        fail("push", error);
    }
}

void SyncWorker::fetch(std::int64_t feed, int limit, const std::string& epoch) {
    try {
        ServerExchange server(connection());
        emit fetched(std::make_shared<const FetchedBatch>(server.fetch(feed, limit, epoch)));
    } catch (const std::exception& error) {
        fail("pull", error);
    }
}

}  // namespace velastra::sync
