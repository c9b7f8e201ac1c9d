#include "server_failover.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iostream>

#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "sync_state.h"

namespace velastra::sync {

std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> parseServerMarks(
    std::string_view json) {
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> marks;
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())))
            .object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonArray pair = it.value().toArray();
        if (pair.size() == 2 && pair.at(0).toDouble() >= 0 && pair.at(1).toDouble() >= 0) {
            marks[it.key().toStdString()] = {static_cast<std::uint64_t>(pair.at(0).toDouble()),
                                             static_cast<std::uint64_t>(pair.at(1).toDouble())};
        }
    }
    return marks;
}

bool followServer(Shop& shop, const ServerTillState& server) {
    SyncState state = SyncState::load(shop);
    if (state.epoch.empty()) {
        state.epoch = server.epoch;
        state.save(shop);
        return false;
    }
    // A copy restored from a dump or a snapshot keeps the timeline: it shows by holding fewer
    // of this till's pushes than the till knows it made.
    const bool otherCopy = state.epoch != server.epoch;
    const bool lostPushes = server.serial < state.serial;
    if (!otherCopy && !lostPushes) {
        return false;
    }
    if (otherCopy) {
        std::cerr << "The server is another copy of the shop's (timeline " << server.epoch
                  << ", was " << state.epoch << "): what it lacks of this till's pushes is sent "
                  << "again.\n";
    } else {
        std::cerr << "The server holds " << server.serial << " of this till's " << state.serial
                  << " pushes (a copy restored): what it lacks is sent again.\n";
    }
    for (auto& [name, mark] : state.boxes) {
        const auto held = server.marks.find(name);
        const std::pair<std::uint64_t, std::uint64_t> there =
            held == server.marks.end() ? std::pair<std::uint64_t, std::uint64_t>{0, 0}
                                       : held->second;
        if (there.first >= mark.end) {
            continue;
        }
        // Entries pulled here before the server's mark are behind it; those after it are
        // kept out of the sending as before.
        std::erase_if(mark.pulled, [&](const auto& range) { return range.second <= there.first; });
        mark.end = there.first;
        mark.lastStart = there.second;
    }
    // The edits of the pushes the copy lacks are noted again, box by box.
    std::map<std::string, std::vector<std::string>> again;
    for (const SentEdit& sent : sentEdits(shop)) {
        if (sent.serial > server.serial) {
            again[sent.box].push_back(sent.key);
        }
    }
    state.feed = std::min(state.feed, server.feed);
    state.epoch = server.epoch;
    state.save(shop);
    for (const auto& [box, keys] : again) {
        try {
            noteSharedEdit(shop, box.c_str(), keys);
        } catch (const RepoError&) {
            // The catalogue is no longer this till's to change: its old edits stay unsent.
        }
    }
    return true;
}

}  // namespace velastra::sync
