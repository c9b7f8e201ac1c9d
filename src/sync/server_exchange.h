#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "inbox.h"
#include "outbox.h"
#include "server_failover.h"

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

// What the server says of the till an account is bound to.
struct TillClaim {
    std::string code;  // the till the account is bound to
    std::string branch;
    std::string branchName;
    bool editsChain = false;  // may change the chain's catalogue and users
    bool claimed = false;     // the code asked for is that till's, and its token this till's
};

// What a fetch read: changes of whole transactions, or none. `more`: the limit stopped the
// reading, ask again at once. `heldBack`: changes committed since wait for an older
// transaction of another till, ask again shortly.
struct FetchedBatch {
    std::vector<IncomingChange> changes;
    bool more = false;
    bool heldBack = false;
};

// The server's answer when a till last spoke with another copy of it.
inline constexpr const char* kServerMoved = "VL001";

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
    // Whether the server holds any record of this till's branch (the chain's are not).
    bool holdsBranchRecords();
    // Whether the server holds any of these (box, key) records.
    bool holdsAnyOf(const std::vector<std::pair<std::string, std::string>>& records);
    // Which of `keys` of `box` the server holds, among the records this till reads.
    std::set<std::string> heldKeys(const std::string& box, const std::vector<std::string>& keys);
    // Claims the till's code with this till's token, for the till the session's account is
    // bound to; throws PgError when the account is no till of this shop.
    TillClaim claimTill(const std::string& code, const std::string& token);
    // Checks the schema and claims the till, as every session of a linked till starts;
    // refuses (ServerRefusal) a code that is not this account's, or held by another till.
    TillClaim startSession(const std::string& code, const std::string& token);

    // Where the server stands with this till: its copy, and what it holds of the till's
    // pushes.
    ServerTillState tillState();

    // Sends the outbox's changes in one transaction, with where the till's boxes then stand,
    // and gives the server's answer to each, with the version a record that converges has
    // after it; nothing is stored when it throws. Refused (PgError kServerMoved) when the
    // outbox was read against another copy of the server.
    PushReply push(const Outbox& outbox);
    // About `limit` changes of the feed after `feed`, in its order, whole transactions only
    // (fewer than `limit` does not mean the last); refused as push is when `epoch` names
    // another copy of the server.
    FetchedBatch fetch(std::int64_t feed, int limit, const std::string& epoch = {});
    // Asks to be told of new changes of the chain and of `branch` (see
    // PgConnection::takeNotifications).
    void listen(const std::string& branch);

private:
    PgConnection& _db;
};

}  // namespace velastra::sync
