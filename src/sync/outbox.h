#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sync_state.h"

namespace velastra {
class Shop;
}

namespace velastra::sync {

// One record to send: its whole entry as stored here, or nothing for a removal.
struct OutgoingChange {
    std::string box;
    std::string key;
    std::optional<std::string> entry;
    std::optional<std::string> identity;
    int stage = 0;  // recordStage
    // Of a sale or an expense: its local day ("2026-12-18") and the facts the chain's figures
    // are summed from (recordFacts).
    std::string day;
    std::string facts;
    // Of an edit: the server's version it was made on, when known; the server refuses it
    // (Stale) when its version has moved since.
    std::optional<std::int64_t> base;
};

// What the server answered for a change.
// Refused: not this till's to write (the chain's catalogue and users without the right, a
// sale under another till's code, facts that do not hold): the server's version stands, as
// for Older. Stale: an edit made on an older version than the server's.
enum class PushAnswer { Stored, Same, Older, Clash, Refused, Stale };

// The server's answer to each change of a push and, for a record that converges, the version
// it has after the push (0 for the others).
struct PushReply {
    std::vector<PushAnswer> answers;
    std::vector<std::int64_t> versions;
};

// What acknowledging a push leaves to do.
struct Acknowledged {
    bool renamed = false;  // a record was given a new key after a clash: to be sent
    // An edit was made on an older version than the server's: it is made again on the version
    // the next pull brings, and sent again after it.
    bool stale = false;
};

// A batch of changes to send, read from the boxes on the thread that writes them, and where
// each box stands once the server has acknowledged the batch.
struct Outbox {
    std::vector<OutgoingChange> changes;
    std::map<std::string, BoxMark> marksAfter;              // appended boxes read
    std::map<std::string, std::vector<std::string>> edits;  // edited keys sent, by box
    bool more = false;  // the limit stopped the reading: send again at once
    // An appended box's mark moved since the last acknowledged push (past entries a pull
    // wrote, or to a file rewritten): noted on the server even without a change to send.
    bool marksMoved = false;
    // From the state it was read against: the server's copy it is for, the push's number and
    // the feed read so far, which the server keeps with the marks.
    std::string epoch;
    std::int64_t serial = 0;
    std::int64_t feed = 0;

    // Nothing to send nor to note: an idle till's cycle then only reads the feed.
    bool empty() const { return changes.empty() && !marksMoved; }
};

// Reads up to about `limit` changes written here since the last acknowledged push.
Outbox collectOutgoing(Shop& shop, const SyncState& state, std::size_t limit);

// How many changes collectOutgoing would give without a limit, counted without copying them.
std::size_t countOutgoing(Shop& shop, const SyncState& state);

// Stores where the boxes stand after the server acknowledged `outbox` with `reply` (one answer
// per change), and gives a record refused as a clash a new key here, writing a console line for
// it. The state is saved; edits written again since the batch was read stay noted, and so do
// edits answered Stale. The version an edit leaves becomes the base of the next edit of its
// record (common/edit_bases.h).
Acknowledged acknowledgePush(Shop& shop, const Outbox& outbox, const PushReply& reply);

// The appended boxes' marks after the outbox as the server keeps them: {"sales": [end,
// lastStart], ...}.
std::string marksJson(const Outbox& outbox);

}  // namespace velastra::sync
