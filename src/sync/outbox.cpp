#include "outbox.h"

#include <QRandomGenerator>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "accounts/password_proof.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "common/edit_bases.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "record_facts.h"
#include "shared_boxes.h"
#include "store/box_file_reader.h"
#include "store/settings_keys.h"

namespace velastra::sync {

namespace {

std::string asText(store::ByteView bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Where sending the box starts: after the acknowledged mark when the file still holds the
// entry that ended there; from the start (everything sent again) when it was rewritten.
BoxMark startingMark(const store::RecordBox& box, const BoxMark& mark) {
    if (mark.end == 0) {
        return mark;
    }
    const std::optional<store::ByteView> last = box.entryBytesAt(mark.lastStart);
    if (last && mark.lastStart + last->size() == mark.end) {
        return mark;
    }
    return BoxMark{};
}

// Walks the entries written to an appended box since it was last acknowledged, leaving out
// those a pull wrote, and hands each to `take` while `hasRoom()`. Gives where the box then
// stands, and whether the walk stopped for want of room.
template <typename HasRoom, typename Take>
std::pair<BoxMark, bool> walkUnsent(const store::RecordBox& box, const BoxMark& acknowledged,
                                    HasRoom hasRoom, Take take) {
    BoxMark mark = startingMark(box, acknowledged);
    const BoxMark from = mark;
    bool stopped = false;
    box.forEachEntryFrom(from.end, [&](store::ByteView entry, std::uint64_t start) {
        if (!hasRoom()) {
            stopped = true;
            return false;
        }
        mark.end = start + entry.size();
        mark.lastStart = start;
        if (from.wasPulled(start)) {
            return true;
        }
        const store::EntryLayout layout = store::checkEntry(entry);
        if (layout.key.isText()) {  // no record of this program is stored under a number
            take(entry, layout);
        }
        return true;
    });
    std::erase_if(mark.pulled, [&](const auto& range) { return range.second <= mark.end; });
    return {std::move(mark), stopped};
}

BoxMark acknowledgedMark(const SyncState& state, const char* name) {
    const auto known = state.boxes.find(name);
    return known == state.boxes.end() ? BoxMark{} : known->second;
}

void collectAppended(FactsReader& factsReader, Shop& shop, const char* name, const SyncState& state,
                     std::size_t limit, Outbox& out) {
    const BoxMark acknowledged = acknowledgedMark(state, name);
    auto [mark, stopped] = walkUnsent(
        *shop.box(name), acknowledged, [&] { return out.changes.size() < limit; },
        [&](store::ByteView entry, const store::EntryLayout& layout) {
            OutgoingChange change;
            change.box = name;
            change.key = layout.key.text();
            if (!layout.tombstone) {
                change.entry = asText(entry);
                const store::ByteView value = entry.subspan(layout.valueOffset, layout.valueLength);
                change.identity = recordIdentity(name, value);
                change.stage = recordStage(name, value);
                RecordFacts facts = factsReader.facts(name, value);
                change.day = std::move(facts.day);
                change.facts = std::move(facts.json);
            }
            out.changes.push_back(std::move(change));
        });
    out.marksMoved = out.marksMoved || mark.end != acknowledged.end ||
                     mark.lastStart != acknowledged.lastStart || mark.pulled != acknowledged.pulled;
    out.marksAfter[name] = std::move(mark);
    out.more = out.more || stopped;
}

// The keys noted as edited here and not yet acknowledged, in a box that converges by the
// latest change.
const store::ValueList* editedKeys(const std::optional<Record>& noted, const char* name) {
    const Value* keys = noted ? noted->get(name) : nullptr;
    return keys != nullptr && keys->isList() ? &keys->list() : nullptr;
}

// The whole entry that would store the key's current record; nothing when it is absent.
std::optional<std::string> currentEntry(Shop& shop, const std::string& boxName,
                                        const std::string& key) {
    const std::optional<Value> value = shop.box(boxName)->read(key);
    if (!value) {
        return std::nullopt;
    }
    store::Bytes entry;
    store::encodeEntry(entry, key, &*value);
    return asText(entry);
}

void collectEdited(Shop& shop, const char* name, std::optional<EditBases>& bases, std::size_t limit,
                   Outbox& out) {
    const std::optional<Record> noted =
        asRecord(shop.box(settings::kBox)->read(settings::kSyncEdited));
    const store::ValueList* keys = editedKeys(noted, name);
    if (keys == nullptr || keys->empty()) {
        return;
    }
    // Read only when an edit waits: the bases are one record as large as the catalogue.
    if (!bases) {
        bases = EditBases::load(shop);
    }
    for (const Value& key : *keys) {
        if (out.changes.size() >= limit) {
            out.more = true;
            return;
        }
        if (!key.isText()) {
            continue;
        }
        OutgoingChange change;
        change.box = name;
        change.key = key.text();
        change.entry = currentEntry(shop, name, key.text());
        if (change.entry && std::string_view(name) == boxes::kUsers) {
            if (const std::optional<Value> user = shop.box(name)->read(key.text())) {
                change.facts = userFacts(shop, *user);
            }
        }
        // A removal is final whatever the version: sent without one.
        if (const std::optional<EditBase> base = bases->find(name, key.text());
            base && change.entry) {
            change.base = base->version;
        }
        out.changes.push_back(std::move(change));
        out.edits[name].push_back(key.text());
    }
}

// The key's letters before its first digit ("s_", "log_"), and a new key with them.
std::string renamedKey(const std::string& key, const store::RecordBox& box) {
    const auto digit =
        std::find_if(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::string prefix(key.begin(), digit);
    std::string fresh;
    do {
        fresh = prefix + std::to_string(clock::now().toMSecsSinceEpoch()) + "_" +
                std::to_string(QRandomGenerator::global()->bounded(99999));
    } while (box.containsKey(fresh) || fresh == key);
    return fresh;
}

void renameClash(Shop& shop, const OutgoingChange& change) {
    const auto box = shop.box(change.box);
    std::optional<Value> value = box->read(change.key);
    if (!value || !value->isMap()) {
        return;
    }
    const std::string fresh = renamedKey(change.key, *box);
    Record record = value->map();
    if (const Value* id = record.get("id");
        id != nullptr && id->isText() && id->text() == change.key) {
        record.set("id", Value(fresh));
    }
    box->write(fresh, Value(std::move(record)));
    // The server's record under the old key is the one to hold there now: noted, so that the
    // pull takes it over this till's, which it refuses for any other record written once.
    const auto kv = shop.box(settings::kBox);
    const std::optional<Value> noted = kv->read(settings::kSyncClashed);
    store::ValueList clashed = noted && noted->isList() ? noted->list() : store::ValueList{};
    clashed.emplace_back(change.box);
    clashed.emplace_back(change.key);
    kv->write(settings::kSyncClashed, Value(std::move(clashed)));
    std::cerr << "Record " << change.key << " of box " << change.box
              << " was written by another till with other contents: kept here as " << fresh
              << ".\n";
}

// The record an entry sent holds.
std::optional<Value> sentRecord(const std::string& entry) {
    const store::ByteView bytes(reinterpret_cast<const std::uint8_t*>(entry.data()), entry.size());
    const store::EntryLayout layout = store::checkEntry(bytes);
    if (layout.tombstone) {
        return std::nullopt;
    }
    return store::decodeValue(bytes.subspan(layout.valueOffset, layout.valueLength));
}

// An edit the server stored, or held already: the version it left is the next edit's base.
// Edited again meanwhile, the record as sent is what that edit was made on.
void keepVersion(EditBases& bases, const OutgoingChange& change, std::int64_t version,
                 bool stillSent) {
    if (!change.entry) {
        bases.erase(change.box, change.key);
        return;
    }
    if (version <= 0) {
        return;
    }
    EditBase base{version, std::nullopt, 0};
    if (!stillSent) {
        if (const std::optional<Value> record = sentRecord(*change.entry)) {
            base.record = baseView(change.box, *record);
        }
    }
    bases.set(change.box, change.key, base);
}

// An edit made on an older version than the server's `version`: the pull brings that version
// and the edit is made again on it (inbox.cpp). A server that holds an older version than the
// one known here lost the later ones (a copy restored): the edit is sent again on its version
// as it is. So is an edit refused twice on the same version, which the pull did not bring (it
// was refused here): the till's record then stands over the server's, as before versions.
void remakeLater(EditBases& bases, const OutgoingChange& change, std::int64_t version) {
    std::optional<EditBase> base = bases.find(change.box, change.key);
    if (!base || version <= 0) {
        return;
    }
    if (version < base->version || base->refusedOn == version) {
        if (base->refusedOn == version) {
            std::cerr << "Record " << change.key << " of box " << change.box
                      << " was edited here on an older version than the server's, which did not "
                         "arrive: sent again over it.\n";
        }
        base->version = version;
        base->refusedOn = 0;
    } else {
        base->refusedOn = version;
    }
    bases.set(change.box, change.key, *base);
}

}  // namespace

Outbox collectOutgoing(Shop& shop, const SyncState& state, std::size_t limit) {
    Outbox out;
    out.epoch = state.epoch;
    out.serial = state.serial + 1;
    out.feed = state.feed;
    std::optional<EditBases> bases;
    FactsReader facts(shop);
    for (const SharedBox& shared : sharedBoxes()) {
        if (shared.sharing == Sharing::Appended) {
            collectAppended(facts, shop, shared.name, state, limit, out);
        } else {
            collectEdited(shop, shared.name, bases, limit, out);
        }
    }
    return out;
}

std::size_t countOutgoing(Shop& shop, const SyncState& state) {
    const std::optional<Record> noted =
        asRecord(shop.box(settings::kBox)->read(settings::kSyncEdited));
    std::size_t count = 0;
    for (const SharedBox& shared : sharedBoxes()) {
        if (shared.sharing == Sharing::Appended) {
            walkUnsent(
                *shop.box(shared.name), acknowledgedMark(state, shared.name), [] { return true; },
                [&](store::ByteView, const store::EntryLayout&) { ++count; });
        } else if (const store::ValueList* keys = editedKeys(noted, shared.name)) {
            count += static_cast<std::size_t>(std::count_if(
                keys->begin(), keys->end(), [](const Value& key) { return key.isText(); }));
        }
    }
    return count;
}

Acknowledged acknowledgePush(Shop& shop, const Outbox& outbox, const PushReply& reply) {
    Acknowledged done;
    const std::vector<PushAnswer>& answers = reply.answers;
    for (std::size_t i = 0; i < outbox.changes.size() && i < answers.size(); ++i) {
        if (answers[i] == PushAnswer::Clash) {
            renameClash(shop, outbox.changes[i]);
            done.renamed = true;
        } else if (answers[i] == PushAnswer::Refused) {
            std::cerr << "Record " << outbox.changes[i].key << " of box " << outbox.changes[i].box
                      << " was refused by the server: it is not this till's to write (the "
                         "chain's catalogue and users, another till's sale, or sums that do not "
                         "hold).\n";
        }
    }
    SyncState state = SyncState::load(shop);
    for (const auto& [name, mark] : outbox.marksAfter) {
        BoxMark& stored = state.boxes[name];
        // Pulls since the batch was read added ranges past its end: keep them.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> pulled = mark.pulled;
        for (const auto& range : stored.pulled) {
            if (range.second > mark.end &&
                std::find(pulled.begin(), pulled.end(), range) == pulled.end()) {
                pulled.push_back(range);
            }
        }
        stored = mark;
        stored.pulled = std::move(pulled);
    }
    const auto kv = shop.box(settings::kBox);
    std::vector<SentEdit> sent;
    if (!outbox.edits.empty()) {
        std::optional<Record> noted = asRecord(kv->read(settings::kSyncEdited));
        EditBases bases = EditBases::load(shop);
        std::map<std::string, std::set<std::string>> leaving;
        for (std::size_t i = 0; i < outbox.changes.size() && i < answers.size(); ++i) {
            const OutgoingChange& change = outbox.changes[i];
            if (!outbox.edits.contains(change.box)) {
                continue;
            }
            const std::int64_t version = i < reply.versions.size() ? reply.versions[i] : 0;
            const bool stillSent = currentEntry(shop, change.box, change.key) == change.entry;
            if (answers[i] == PushAnswer::Stale) {
                remakeLater(bases, change, version);
                done.stale = true;
                continue;
            }
            if (answers[i] == PushAnswer::Stored || answers[i] == PushAnswer::Same) {
                keepVersion(bases, change, version, stillSent);
            }
            // A key leaves the list when what was sent is still what is stored: one edited
            // again while the batch was on its way is sent again.
            if (!noted || !stillSent) {
                continue;
            }
            leaving[change.box].insert(change.key);
            sent.push_back({outbox.serial, change.box, change.key});
        }
        // The passwords' proofs went with the users' records; refused, they prove nothing more.
        if (const auto users = leaving.find(boxes::kUsers); users != leaving.end()) {
            notePasswordProofsSent(shop, {users->second.begin(), users->second.end()});
        }
        // Each box's list filtered once: a first push sends a whole catalogue.
        for (const auto& [box, keys] : leaving) {
            Value* listed = noted->get(box);
            if (listed != nullptr && listed->isList()) {
                store::ValueList left;
                for (const Value& key : listed->list()) {
                    if (!key.isText() || !keys.contains(key.text())) {
                        left.push_back(key);
                    }
                }
                *listed = Value(std::move(left));
            }
        }
        std::vector<std::pair<store::Key, Value>> writes;
        if (noted) {
            writes.emplace_back(settings::kSyncEdited, Value(std::move(*noted)));
        }
        if (bases.changed()) {
            // After the list: a write cut short leaves an edit on its older base, which the
            // server answers Stale, never one on a base it was not made on.
            writes.emplace_back(settings::kSyncBases, bases.toValue());
        }
        if (!writes.empty()) {
            kv->writeAll(std::move(writes));
        }
    }
    if (!sent.empty()) {
        noteSentEdits(shop, outbox.serial, sent);
    }
    state.serial = std::max(state.serial, outbox.serial);
    state.save(shop);
    return done;
}

std::string marksJson(const Outbox& outbox) {
    std::string json = "{";
    for (const auto& [name, mark] : outbox.marksAfter) {
        if (json.size() > 1) {
            json += ',';
        }
        // Box names are plain words: nothing to escape.
        json += '"' + name + "\":[" + std::to_string(mark.end) + ',' +
                std::to_string(mark.lastStart) + ']';
    }
    return json + '}';
}

}  // namespace velastra::sync
