#include "sync_cycle.h"

#include <chrono>
#include <thread>

#include "outbox.h"
#include "server_exchange.h"
#include "server_link.h"

namespace velastra::sync {

CycleResult syncOnce(Shop& shop, PgConnection& connection, const std::string& tillCode) {
    CycleResult result;
    ServerExchange server(connection);
    const std::optional<ServerLink> link = readServerLink(shop);
    server.startSession(tillCode, link ? link->token.toStdString() : std::string());
    followServer(shop, server.tillState());
    settlePullPending(shop);
    const auto pull = [&](bool fillingOwnPast) {
        int waits = 0;
        for (;;) {
            const SyncState state = SyncState::load(shop);
            const FetchedBatch batch =
                server.fetch(state.feed, static_cast<int>(kBatchSize), state.epoch);
            if (!batch.changes.empty()) {
                const Applied applied =
                    applyIncoming(shop, batch.changes, tillCode, fillingOwnPast);
                result.received += applied.written;
                result.currentUserSignedOut =
                    result.currentUserSignedOut || applied.currentUserSignedOut;
                // A batch that moved nothing (all out of range) would come again as it was.
                if (!applied.feedMoved) {
                    break;
                }
            }
            if (batch.more) {
                continue;
            }
            // Another till's transaction still running holds back what committed after it:
            // wait for it a little, as the live till does.
            if (batch.heldBack && ++waits <= kHeldBackTries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kHeldBackWaitMs));
                continue;
            }
            break;
        }
    };
    // Linked anew: what the server holds of this till (a computer replaced) is its own past.
    if (SyncState::load(shop).pullFirst) {
        pull(true);
        SyncState state = SyncState::load(shop);
        state.pullFirst = false;
        state.save(shop);
    }
    // Gives whether an edit was refused as made on an older version than the server's.
    const auto send = [&] {
        bool stale = false;
        for (;;) {
            const Outbox outbox = collectOutgoing(shop, SyncState::load(shop), kBatchSize);
            if (outbox.empty()) {
                break;
            }
            const Acknowledged done = acknowledgePush(shop, outbox, server.push(outbox));
            stale = stale || done.stale;
            result.sent += outbox.changes.size();
            if (!outbox.more && !done.renamed) {
                break;
            }
        }
        return stale;
    };
    // Such an edit is made again on the version the pull brings, and sent again; a few rounds
    // at most, so that two tills never keep each other busy.
    for (int round = 0; round < kRemakeRounds; ++round) {
        const bool stale = send();
        pull(false);
        if (!stale) {
            break;
        }
    }
    return result;
}

std::size_t unsentCount(Shop& shop) {
    return countOutgoing(shop, SyncState::load(shop));
}

}  // namespace velastra::sync
