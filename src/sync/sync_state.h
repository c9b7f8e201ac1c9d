#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velastra {
class Shop;
}

namespace velastra::sync {

// How far one box has been sent: the file end after the last acknowledged entry, and where
// that entry starts, so that a file rewritten since (a compaction) is noticed and the box is
// sent again from its start. `pulled` are the file ranges written by pulls since: their
// records came from the server and are not sent back.
struct BoxMark {
    std::uint64_t end = 0;
    std::uint64_t lastStart = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pulled;

    bool wasPulled(std::uint64_t entryStart) const;
};

// An edited record sent by the acknowledged push numbered `serial`.
struct SentEdit {
    std::int64_t serial = 0;
    std::string box;
    std::string key;

    bool operator==(const SentEdit&) const = default;
};

// Where this till stands with its server, kept in the settings box ("sync_state").
struct SyncState {
    std::int64_t feed = 0;  // the last change of the server's feed applied here
    std::map<std::string, BoxMark> boxes;
    // The copy of the server last spoken with (its timeline), and how many pushes it has
    // acknowledged. A promoted standby may lack the last of them: the edits they sent are kept
    // apart for a while (sentEdits), to be sent again.
    std::string epoch;
    std::int64_t serial = 0;
    // Pulled records refused by the checks of pulled_check.h, and pulled sales and expenses
    // whose facts disagree with their entries: the "Servidor" screen shows both.
    std::int64_t refused = 0;
    std::int64_t factsDisagreeing = 0;
    // The highest feed number out of range already counted: the server offers such a change
    // again at every fetch, and it is counted once.
    std::int64_t farFeedCounted = 0;
    // Set by linking: the next exchange reads the feed before it sends, so that a till linked
    // again, or a new computer taking a till's place, holds what the server holds of it (its
    // own past sales and their numbers) before it sends anything.
    bool pullFirst = false;

    static SyncState load(Shop& shop);
    void save(Shop& shop) const;
};

// How many acknowledged pushes' edits are kept to be sent again after a failover: the last
// pushes before a primary is lost are those its standby may lack.
inline constexpr std::int64_t kKeptPushes = 50;

// The edits sent by the last kKeptPushes acknowledged pushes (settings "sync_sent_edits"),
// written apart from the state so that a push without edits does not write them again.
std::vector<SentEdit> sentEdits(Shop& shop);
// Adds the edits acknowledged with push `serial` and forgets those of older pushes.
void noteSentEdits(Shop& shop, std::int64_t serial, const std::vector<SentEdit>& sent);

}  // namespace velastra::sync
