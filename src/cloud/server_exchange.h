#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "inbox.h"
#include "outbox.h"

namespace velastra::sync {

class PgConnection;

// The server cannot be used by this program as it is: a schema newer than the program, or
// none at all. `what()` is the console's English line; `message` the user's sentence.
class ServerRefusal : public std::runtime_error {
public:
    ServerRefusal(const std::string& console, std::string message)
        : std::runtime_error(console), _message(std::move(message)) {}
    const std::string& message() const { return _message; }

private:
    std::string _message;
};

// The statements a till runs on its server, over one connection on the caller's thread.
class ServerExchange {
public:
    explicit ServerExchange(PgConnection& connection) : _db(connection) {}

    // Refuses (ServerRefusal) a server without the schema or with a newer one.
    void checkSchema();
    // The shop's identity on this server.
    std::string shopId();
    // Whether the server holds any record.
    bool holdsRecords();
    // Whether the server holds any of these (box, key) records.
    bool holdsAnyOf(const std::vector<std::pair<std::string, std::string>>& records);
    // Claims the till's code with this till's token; false when another till holds it.
    bool claimTill(const std::string& code, const std::string& token);

    // Sends the changes in one transaction and gives the server's answer to each; nothing is
    // stored when it throws.
    std::vector<PushAnswer> push(const std::vector<OutgoingChange>& changes,
                                 const std::string& tillCode);
    // Up to `limit` changes of the feed after `feed`, in its order.
    std::vector<IncomingChange> fetch(std::int64_t feed, int limit);
    // Asks to be told of new changes (see PgConnection::takeNotifications).
    void listen();

private:
    PgConnection& _db;
};

}  // namespace velastra::sync
