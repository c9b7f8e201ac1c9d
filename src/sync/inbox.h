#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velastra {
class Shop;
}

namespace velastra::sync {

// One change read from the server's feed: the whole entry as the writing till stored it,
// or nothing for a removal.
struct IncomingChange {
    std::string box;
    std::string key;
    std::optional<std::string> entry;
    std::string till;
    std::int64_t feed = 0;
    // Of a sale or an expense: the facts its till sent, which the chain's figures sum.
    std::string facts;
    // Of a record that converges by the latest change: its version on the server.
    std::int64_t version = 0;
};

// What applying a batch did that the screens must know.
struct Applied {
    std::size_t written = 0;            // records written or removed here
    bool currentUserSignedOut = false;  // the remembered user was switched off elsewhere
};

// Stores a batch of the feed in the boxes, in batches per box, on the thread that writes
// them, and moves the state's feed past it:
// - a record is stored as the writing till stored it; a product keeps this till's stock,
//   which moves only by the movements it holds;
// - a movement not held here is stored and its change added to its product's stock, once:
//   the changes are noted ("pull_pending") before the stock is written, so a crash between
//   the writes completes them at the next batch and never adds one twice;
// - this till's own records are skipped while it holds them;
// - an entry that cannot be read is skipped with a console line.
// `tillCode` is this till's code. Store failures propagate; the feed then stays where it was.
Applied applyIncoming(Shop& shop, const std::vector<IncomingChange>& changes,
                      const std::string& tillCode);

// Completes the stock changes of a batch cut short by a crash (see applyIncoming): what
// start-up and every batch do first.
void settlePullPending(Shop& shop);

}  // namespace velastra::sync
