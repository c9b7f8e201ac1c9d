/*
 * Keeps the till's sync progress and its recently sent edits as two separate values in the
 * settings box. Reading is lenient: missing values become defaults, and list parts of the wrong
 * type are passed over. Writing replaces the whole value, so a change is made by loading, altering
 * and saving without another save in between, which would be lost.
 */
#include "sync_state.h"

#include "common/record_access.h"
#include "common/shop.h"
#include "store/settings_keys.h"

namespace velastra::sync {

// Ranges include their start and exclude their end: with a range 100 to 200, an entry starting at
// 100 was pulled and one starting at 200 was not.
bool BoxMark::wasPulled(std::uint64_t entryStart) const {
    for (const auto& [from, to] : pulled) {
        if (entryStart >= from && entryStart < to) {
            return true;
        }
    }
    return false;
}

namespace {

// A missing or negative number gives 0. Without the lower bound, a stored -1 would turn into the
// largest unsigned value and lie beyond any file's end.
std::uint64_t wholeOf(const Record& record, const char* field) {
    return static_cast<std::uint64_t>(std::max<qint64>(fieldWhole(record, field, 0), 0));
}

}  // namespace

SyncState SyncState::load(Shop& shop) {
    SyncState state;
    const std::optional<Record> stored =
        asRecord(shop.box(settings::kBox)->read(settings::kSyncState));
    // A till with nothing stored starts from feed 0 with no box marks.
    if (!stored) {
        return state;
    }
    state.feed = fieldWhole(*stored, "feed", 0);
    state.epoch = ss(fieldText(*stored, "epoch"));
    state.serial = fieldWhole(*stored, "serial", 0);
    state.refused = fieldWhole(*stored, "refused", 0);
    state.factsDisagreeing = fieldWhole(*stored, "factsDisagreeing", 0);
    state.farFeedCounted = fieldWhole(*stored, "farFeedCounted", 0);
    state.pullFirst = fieldIsTrue(*stored, "pullFirst");
    const Value* boxes = stored->get("boxes");
    // The fields read above are kept even when the marks cannot be read.
    if (boxes == nullptr || !boxes->isMap()) {
        return state;
    }
    for (const auto& [name, markValue] : boxes->map()) {
        if (!name.isText() || !markValue.isMap()) {
            continue;
        }
        BoxMark mark;
        mark.end = wholeOf(markValue.map(), "end");
        mark.lastStart = wholeOf(markValue.map(), "lastStart");
        if (const Value* pulled = markValue.map().get("pulled");
            pulled != nullptr && pulled->isList()) {
            const store::ValueList& bounds = pulled->list();
            // The ranges are stored flat: 100, 200, 350, 400 gives 100 to 200 and 350 to 400. A
            // last bound without a partner is left out.
            for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) {
                if (bounds[i].isWhole() && bounds[i + 1].isWhole()) {
                    mark.pulled.emplace_back(static_cast<std::uint64_t>(bounds[i].whole()),
                                             static_cast<std::uint64_t>(bounds[i + 1].whole()));
                }
            }
        }
        state.boxes[name.text()] = std::move(mark);
    }
    return state;
}

void SyncState::save(Shop& shop) const {
    store::Map boxesValue;
    for (const auto& [name, mark] : boxes) {
        store::ValueList bounds;
        // Start and end go in turn, the order in which load pairs them again.
        for (const auto& [from, to] : mark.pulled) {
            bounds.emplace_back(static_cast<std::int64_t>(from));
            bounds.emplace_back(static_cast<std::int64_t>(to));
        }
        boxesValue.set(name,
                       Value(store::Map{
                           {Value("end"), Value(static_cast<std::int64_t>(mark.end))},
                           {Value("lastStart"), Value(static_cast<std::int64_t>(mark.lastStart))},
                           {Value("pulled"), Value(std::move(bounds))},
                       }));
    }
    store::Map stored{{Value("feed"), Value(feed)}, {Value("boxes"), Value(std::move(boxesValue))}};
    // Left out when empty, as are a zero serial and an unset pullFirst below; load gives the same
    // defaults for absent fields.
    if (!epoch.empty()) {
        stored.set("epoch", Value(epoch));
    }
    if (serial != 0) {
        stored.set("serial", Value(serial));
    }
    // Only when set, so that a till that never refused anything stores its state as before.
    for (const auto& [name, count] :
         {std::pair{"refused", refused}, std::pair{"factsDisagreeing", factsDisagreeing},
          std::pair{"farFeedCounted", farFeedCounted}}) {
        if (count != 0) {
            stored.set(name, Value(count));
        }
    }
    if (pullFirst) {
        stored.set("pullFirst", Value(true));
    }
    shop.box(settings::kBox)->write(settings::kSyncState, Value(std::move(stored)));
}

std::vector<SentEdit> sentEdits(Shop& shop) {
    std::vector<SentEdit> sent;
    const std::optional<Value> stored = shop.box(settings::kBox)->read(settings::kSyncSentEdits);
    if (!stored || !stored->isList()) {
        return sent;
    }
    // Flat: serial, box, key, serial, box, key...
    const store::ValueList& parts = stored->list();
    // Steps by whole triples, so one with a wrong type is skipped without shifting those after it,
    // and an incomplete one at the end is ignored.
    for (std::size_t i = 0; i + 2 < parts.size(); i += 3) {
        if (parts[i].isWhole() && parts[i + 1].isText() && parts[i + 2].isText()) {
            sent.push_back({parts[i].whole(), parts[i + 1].text(), parts[i + 2].text()});
        }
    }
    return sent;
}

void noteSentEdits(Shop& shop, std::int64_t serial, const std::vector<SentEdit>& sent) {
    std::vector<SentEdit> kept = sentEdits(shop);
    // With kKeptPushes at 50 and serial 120, edits of push 70 and older go, and those of 71 to 119
    // stay beside the new ones.
    std::erase_if(kept, [&](const SentEdit& old) { return old.serial <= serial - kKeptPushes; });
    kept.insert(kept.end(), sent.begin(), sent.end());
    store::ValueList parts;
    for (const SentEdit& edit : kept) {
        parts.emplace_back(edit.serial);
        parts.emplace_back(edit.box);
        parts.emplace_back(edit.key);
    }
    // Written even when `sent` is empty, so callers with no edits can spare the write by not
    // calling.
    shop.box(settings::kBox)->write(settings::kSyncSentEdits, Value(std::move(parts)));
}

}  // namespace velastra::sync
