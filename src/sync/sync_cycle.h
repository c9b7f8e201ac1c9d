#pragma once

#include <cstddef>
#include <string>

#include "inbox.h"

namespace velastra {
class Shop;
}

namespace velastra::sync {

class PgConnection;

// How many changes go in one push or one pull batch: the running till applies each between
// the screen's events.
inline constexpr std::size_t kBatchSize = 2000;
// How long a till waits before asking again for changes held back by another till's
// transaction still running, and how many times one cycle asks.
inline constexpr int kHeldBackWaitMs = 50;
inline constexpr int kHeldBackTries = 20;
// How many times one cycle sends again the edits refused as made on an older version.
inline constexpr int kRemakeRounds = 3;

// What one cycle did.
struct CycleResult {
    std::size_t sent = 0;
    std::size_t received = 0;
    bool currentUserSignedOut = false;
};

// One whole exchange on the caller's thread, which must be the one that writes the shop's
// boxes: sends everything written here since the last acknowledged push, batch by batch,
// then applies the server's feed until it is read to its end; the first exchange after a link
// reads the feed before it sends too; an edit refused as made on an older version than the
// server's is made again on the version pulled and sent again. A failure propagates; what
// was acknowledged or applied before it stays.
CycleResult syncOnce(Shop& shop, PgConnection& connection, const std::string& tillCode);

// The records written here and not yet acknowledged by the server (the status line's count).
std::size_t unsentCount(Shop& shop);

}  // namespace velastra::sync
