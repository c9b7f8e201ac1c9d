#include "inbox.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/edit_bases.h"
#include "common/record_access.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "edit_merge.h"
#include "products/lots.h"
#include "products/lots_between_tills.h"
#include "products/products_repo.h"
#include "pulled_check.h"
#include "record_facts.h"
#include "shared_boxes.h"
#include "store/box_file_reader.h"
#include "store/settings_keys.h"
#include "sync_state.h"
#include "till/receipt_numbers.h"
#include "till/sale_void.h"
#include "till/stock_journal.h"
#include "username_clash.h"

namespace velastra::sync {

namespace {

using store::ByteView;

// A checked change: its key and value read from the entry, the entry's bytes kept.
struct Readable {
    const IncomingChange* change;
    std::optional<Value> value;  // nothing for a removal
};

// Nothing when the entry cannot be read as one whole entry of its own key.
std::optional<Readable> readChange(const IncomingChange& change) {
    if (!change.entry) {
        return Readable{&change, std::nullopt};
    }
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(change.entry->data()),
                         change.entry->size());
    try {
        const std::optional<ByteView> whole = store::wholeEntryAt(bytes, 0);
        if (whole && whole->size() == bytes.size()) {
            const store::EntryLayout layout = store::checkEntry(*whole);
            if (!layout.tombstone && layout.key.isText() && layout.key.text() == change.key) {
                return Readable{&change, store::decodeValue(whole->subspan(layout.valueOffset,
                                                                           layout.valueLength))};
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A text of the server's as the console shows it: control characters replaced and cut short,
// since whoever wrote it may have meant to garble or flood the console.
std::string shown(std::string_view text) {
    constexpr std::size_t kLongest = 80;
    std::string kept;
    for (const char c : text.substr(0, kLongest)) {
        const auto byte = static_cast<unsigned char>(c);
        kept.push_back(byte < 0x20 || byte == 0x7f ? '?' : c);
    }
    if (text.size() > kLongest) {
        kept += "...";
    }
    return kept;
}

// A change left out: one console line, and counted for the "Servidor" screen.
void refuse(const IncomingChange& change, const std::string& why, SyncState& state,
            Applied& applied) {
    std::cerr << "Change " << change.feed << " of the server (" << shown(change.box) << " "
              << shown(change.key) << ") is refused: " << why << ".\n";
    ++state.refused;
    ++applied.refused;
}

std::string entryOf(const std::string& key, const Value& value) {
    store::Bytes bytes;
    store::encodeEntry(bytes, key, &value);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The stock changes of a batch, noted before they are written.
struct StockNote {
    qint64 before = 0;
    qint64 after = 0;
    std::vector<std::string> movements;
    // The product's lots and expiry once changed, when it keeps lots.
    std::optional<Value> lotsAfter;
    std::optional<Value> expiryAfter;
};

std::map<std::string, StockNote> readNote(Shop& shop) {
    std::map<std::string, StockNote> notes;
    const std::optional<Record> stored =
        asRecord(shop.box(settings::kBox)->read(settings::kPullPending));
    if (!stored) {
        return notes;
    }
    for (const auto& [id, value] : *stored) {
        if (!id.isText() || !value.isMap()) {
            continue;
        }
        StockNote note{
            fieldWhole(value.map(), "before", 0), fieldWhole(value.map(), "after", 0), {}, {}, {}};
        if (const Value* lots = value.map().get(kLotsField)) {
            note.lotsAfter = *lots;
        }
        if (const Value* expiry = value.map().get("expiry")) {
            note.expiryAfter = *expiry;
        }
        if (const Value* ids = value.map().get("movements"); ids != nullptr && ids->isList()) {
            for (const Value& movement : ids->list()) {
                if (movement.isText()) {
                    note.movements.push_back(movement.text());
                }
            }
        }
        notes[id.text()] = std::move(note);
    }
    return notes;
}

void writeNote(Shop& shop, const std::map<std::string, StockNote>& notes) {
    store::Map stored;
    for (const auto& [id, note] : notes) {
        store::ValueList ids;
        for (const std::string& movement : note.movements) {
            ids.emplace_back(movement);
        }
        store::Map noted{{Value("before"), Value(note.before)},
                         {Value("after"), Value(note.after)},
                         {Value("movements"), Value(std::move(ids))}};
        if (note.lotsAfter) {
            noted.set(kLotsField, *note.lotsAfter);
        }
        if (note.expiryAfter) {
            noted.set("expiry", *note.expiryAfter);
        }
        stored.set(id, Value(std::move(noted)));
    }
    shop.box(settings::kBox)->write(settings::kPullPending, Value(std::move(stored)));
}

qint64 stockOf(const Record& product) {
    return fieldWhole(product, "stock", 0);
}

// A noted change made whole: its stock, and its lots and expiry when it keeps lots.
Record withNoted(Record product, const StockNote& note) {
    product.set("stock", Value(note.after));
    if (note.lotsAfter) {
        product.set(kLotsField, *note.lotsAfter);
    }
    if (note.expiryAfter) {
        product.set("expiry", *note.expiryAfter);
    }
    return product;
}

// What the movements pulled for one product add: their units and, for a product that keeps
// lots or gains them, the lots they move, one movement after another.
struct ProductDelta {
    qint64 sum = 0;
    std::vector<std::string> ids;
    std::vector<LotMove> moves;
};

// The movements counted in a product's stock by a batch cut short: those of the products
// whose noted stock was written. Completes the products still at their stock before.
std::set<std::string> settleNote(Shop& shop) {
    std::set<std::string> counted;
    const auto notes = readNote(shop);
    const auto products = shop.box(boxes::kProducts);
    std::vector<std::pair<store::Key, Value>> completed;
    for (const auto& [id, note] : notes) {
        const std::optional<Record> product = asRecord(products->read(id));
        if (!product) {
            continue;
        }
        if (stockOf(*product) == note.before && note.before != note.after) {
            completed.emplace_back(id, Value(withNoted(*product, note)));
        } else if (stockOf(*product) != note.after) {
            continue;
        }
        counted.insert(note.movements.begin(), note.movements.end());
    }
    if (!completed.empty()) {
        products->writeAll(std::move(completed));
    }
    return counted;
}

// The sum of the movements held here, by product, read once when a new product needs it.
class HeldSums {
public:
    explicit HeldSums(Shop& shop) : _shop(shop) {}
    qint64 of(const std::string& productId) {
        if (!_read) {
            _shop.box(boxes::kStockLog)->forEachValue([&](const store::Key&, const Value& value) {
                if (value.isMap()) {
                    _sums[ss(fieldText(value.map(), "productId"))] +=
                        fieldWhole(value.map(), "quantityChange", 0);
                }
                return true;
            });
            _read = true;
        }
        const auto found = _sums.find(productId);
        return found == _sums.end() ? 0 : found->second;
    }

private:
    Shop& _shop;
    bool _read = false;
    std::map<std::string, qint64> _sums;
};

// Writes a box's batch and notes the file range it took, so that the push does not send
// back what came from the server.
void writeBatch(Shop& shop, const char* name, std::vector<std::pair<store::Key, Value>> writes,
                std::vector<store::Key> removals, SyncState& state, Applied& applied) {
    if (writes.empty() && removals.empty()) {
        return;
    }
    const auto box = shop.box(name);
    const std::uint64_t before = box->fileSize();
    applied.written += writes.size() + removals.size();
    if (!writes.empty()) {
        box->writeAll(std::move(writes));
    }
    if (!removals.empty()) {
        box->removeAll(removals);
    }
    if (box->fileSize() > before && sharingOf(name) == Sharing::Appended) {
        state.boxes[name].pulled.emplace_back(before, box->fileSize());
    }
}

// The (box, key) of the records edited here and not yet acknowledged by the server.
std::set<std::pair<std::string, std::string>> readPendingEdits(Shop& shop) {
    std::set<std::pair<std::string, std::string>> edits;
    const std::optional<Record> noted =
        asRecord(shop.box(settings::kBox)->read(settings::kSyncEdited));
    if (!noted) {
        return edits;
    }
    for (const auto& [box, keys] : *noted) {
        if (box.isText() && keys.isList()) {
            for (const Value& key : keys.list()) {
                if (key.isText()) {
                    edits.emplace(box.text(), key.text());
                }
            }
        }
    }
    return edits;
}

void dropPendingEdits(Shop& shop, const std::vector<std::pair<std::string, std::string>>& dropped) {
    const auto kv = shop.box(settings::kBox);
    std::optional<Record> noted = asRecord(kv->read(settings::kSyncEdited));
    if (!noted) {
        return;
    }
    for (const auto& [box, key] : dropped) {
        if (Value* keys = noted->get(box); keys != nullptr && keys->isList()) {
            store::ValueList left = keys->list();
            std::erase(left, Value(key));
            *keys = Value(std::move(left));
        }
    }
    kv->write(settings::kSyncEdited, Value(std::move(*noted)));
}

// The records renamed after a clash (outbox.cpp), by box and key.
std::set<std::pair<std::string, std::string>> readClashed(Shop& shop) {
    std::set<std::pair<std::string, std::string>> clashed;
    const std::optional<Value> noted = shop.box(settings::kBox)->read(settings::kSyncClashed);
    if (noted && noted->isList()) {
        const store::ValueList& parts = noted->list();
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].isText() && parts[i + 1].isText()) {
                clashed.emplace(parts[i].text(), parts[i + 1].text());
            }
        }
    }
    return clashed;
}

void writeClashed(Shop& shop, const std::set<std::pair<std::string, std::string>>& clashed) {
    const auto kv = shop.box(settings::kBox);
    if (clashed.empty()) {
        kv->remove(settings::kSyncClashed);
        return;
    }
    store::ValueList parts;
    for (const auto& [box, key] : clashed) {
        parts.emplace_back(box);
        parts.emplace_back(key);
    }
    kv->write(settings::kSyncClashed, Value(std::move(parts)));
}

// The base of an edit not yet acknowledged when `change` is a newer version to make it again
// on: the edit's record is still held (a removal here is final) and its base is known.
std::optional<EditBase> newerBase(const EditBases& bases, const IncomingChange& change, bool held) {
    std::optional<EditBase> base = bases.find(change.box, change.key);
    if (!held || !base || !base->record || change.version <= base->version) {
        return std::nullopt;
    }
    return base;
}

// A pulled version of a record that converges, checked: its version is the base of the next
// edit here. An edit waiting for it is made again on it, over the server's record that
// `readable` then holds; the record is then this version's until that edit is acknowledged.
// `remade` holds the edits made again by the batch so far, which a later version of the same
// record in the batch is made on.
void keepBase(Shop& shop, EditBases& bases, const IncomingChange& change, Readable& readable,
              const std::optional<EditBase>& remadeOn,
              std::map<std::pair<std::string, std::string>, Value>& remade) {
    if (change.box == boxes::kKv && !isSharedSetting(change.key)) {
        return;
    }
    if (!readable.value) {
        bases.erase(change.box, change.key);
        return;
    }
    // A version the server's sequence never gives is not kept: the next edit goes without.
    if (change.version <= 0) {
        return;
    }
    EditBase base{change.version, std::nullopt, 0};
    if (remadeOn) {
        const auto earlier = remade.find({change.box, change.key});
        const std::optional<Value> local = earlier != remade.end()
                                               ? std::optional<Value>(earlier->second)
                                               : shop.box(change.box)->read(change.key);
        base.record = baseView(change.box, *readable.value);
        readable.value = mergeEdit(change.box, *local, *remadeOn->record, *readable.value);
        remade[{change.box, change.key}] = *readable.value;
    }
    bases.set(change.box, change.key, base);
}

}  // namespace

void settlePullPending(Shop& shop) {
    (void)settleNote(shop);
}

namespace {

// The sale `own`, voided here, was voided first at another till: the server's version is
// stored, and the units this till's void gave back are taken back. Noted before the sale is
// stored, as a void is, so that the two are one unit whatever stops the program between them.
void takeBackLostVoid(Shop& shop, const Record& own, Value theServers, const std::string& tillCode,
                      SyncState& state, Applied& applied) {
    settleStockJournalToConsole(shop);
    const StockJournal journal = planLostVoidUndo(shop, own, qs(tillCode));
    shop.box(settings::kBox)->write(settings::kStockPending, journal.toValue());
    const std::string key = ss(fieldText(own, "id"));
    writeBatch(shop, boxes::kSales, {{store::Key(key), std::move(theServers)}}, {}, state, applied);
    applyStockJournal(shop, journal);
    std::cerr << "Sale " << key << " was voided first at another till: the units its void here "
              << "gave back are taken back.\n";
}

}  // namespace

Applied applyIncoming(Shop& shop, const std::vector<IncomingChange>& changes,
                      const std::string& tillCode, bool fillingOwnPast) {
    Applied applied;
    const std::set<std::string> counted = settleNote(shop);
    SyncState state = SyncState::load(shop);
    const std::int64_t feedBefore = state.feed;

    const std::set<std::pair<std::string, std::string>> pendingEdits = readPendingEdits(shop);
    const std::string ownBranch = ss(linkedBranchCode(shop));
    std::vector<std::pair<std::string, std::string>> editsDropped;
    // Read at the first record that converges: batches of sales and movements need no base.
    std::optional<EditBases> loadedBases;
    const auto bases = [&]() -> EditBases& {
        if (!loadedBases) {
            loadedBases = EditBases::load(shop);
        }
        return *loadedBases;
    };
    FactsReader facts(shop);
    std::map<std::pair<std::string, std::string>, Value> remade;
    std::map<std::string, std::vector<Readable>> byBox;
    // The records of write-once boxes taken from this batch, which hold their keys as the
    // records held here do.
    std::map<std::pair<std::string, std::string>, Value> takenOnce;
    std::set<std::pair<std::string, std::string>> clashed = readClashed(shop);
    const std::size_t clashedBefore = clashed.size();
    for (const IncomingChange& change : changes) {
        // A position the server's sequence never gives: never trusted, so the feed does not
        // jump past every later change.
        if (!isFeedInRange(change.feed)) {
            if (change.feed < kFirstFeed || change.feed > state.farFeedCounted) {
                refuse(change, "its feed number is out of range", state, applied);
                state.farFeedCounted = std::max(state.farFeedCounted, change.feed);
            }
            continue;
        }
        state.feed = std::max(state.feed, change.feed);
        if (!isSharedBox(change.box)) {
            refuse(change, "it names no box of this shop", state, applied);
            continue;
        }
        const auto box = shop.box(change.box);
        // This till's own records, while it holds them, are already here as they are there.
        if (change.till == tillCode && box->containsKey(change.key)) {
            continue;
        }
        // An edit made here and not yet acknowledged is made again on a newer version, field
        // by field, and sent after it; an older version, or one it cannot be made on, leaves
        // it as it is. A removal is final everywhere, so it is applied all the same.
        std::optional<EditBase> remadeOn;
        if (pendingEdits.contains({change.box, change.key})) {
            if (change.entry) {
                remadeOn = newerBase(bases(), change, box->containsKey(change.key));
                if (!remadeOn) {
                    continue;
                }
            } else {
                editsDropped.push_back({change.box, change.key});
            }
        }
        if (change.entry) {
            if (const std::optional<std::string> problem = entrySizeProblem(change.entry->size())) {
                refuse(change, *problem, state, applied);
                continue;
            }
        }
        std::optional<Readable> readable = readChange(change);
        if (!readable) {
            refuse(change, "it cannot be read", state, applied);
            continue;
        }
        if (readable->value) {
            std::optional<std::string> problem =
                recordProblem(change.box, change.key, *readable->value);
            if (!problem && change.box == boxes::kUsers) {
                problem = userBranchProblem(readable->value->map(), change.facts, ownBranch);
            }
            if (problem) {
                refuse(change, *problem, state, applied);
                continue;
            }
        }
        if (sharingOf(change.box) == Sharing::LatestChange) {
            keepBase(shop, bases(), change, *readable, remadeOn, remade);
        } else {
            const auto taken = takenOnce.find({change.box, change.key});
            const std::optional<Value> held = taken != takenOnce.end()
                                                  ? std::optional<Value>(taken->second)
                                                  : box->read(change.key);
            std::optional<std::string> problem;
            // This till's own record lost a clash and was renamed: the server's takes its key.
            if (!clashed.erase({change.box, change.key}) || !readable->value) {
                problem = appendedChangeProblem(change.box, held, readable->value);
            }
            if (!problem && change.box == boxes::kSales) {
                // Its own past comes only as its own login pushed it.
                problem = ownSaleProblem(readable->value->map(), held.has_value(), tillCode,
                                         fillingOwnPast && change.till == tillCode);
            }
            if (problem) {
                refuse(change, *problem, state, applied);
                continue;
            }
            takenOnce[{change.box, change.key}] = *readable->value;
            // The facts are what the server sums; the entry is what the till wrote, and stays.
            if (readable->value->isMap() &&
                !factsAgree(facts, change.box, readable->value->map(), change.facts)) {
                std::cerr << "Change " << change.feed << " of the server (" << change.box << " "
                          << shown(change.key)
                          << ") carries facts that disagree with its entry: stored as its "
                             "entry says.\n";
                ++state.factsDisagreeing;
                ++applied.factsDisagreeing;
            }
        }
        byBox[change.box].push_back(std::move(*readable));
    }
    applied.feedMoved = state.feed > feedBefore;
    if (clashed.size() != clashedBefore) {
        writeClashed(shop, clashed);
    }
    if (!editsDropped.empty()) {
        dropPendingEdits(shop, editsDropped);
    }

    // Movements not held here, and the stock they add to their products.
    const auto movements = shop.box(boxes::kStockLog);
    std::vector<std::pair<store::Key, Value>> movementWrites;
    std::map<std::string, ProductDelta> deltas;
    for (const Readable& incoming : byBox[boxes::kStockLog]) {
        const std::string& key = incoming.change->key;
        if (!incoming.value || !incoming.value->isMap()) {
            continue;
        }
        const std::optional<Value> held = movements->read(key);
        if (held && entryOf(key, *held) == *incoming.change->entry) {
            continue;
        }
        movementWrites.emplace_back(key, *incoming.value);
        if (!counted.contains(key)) {
            const Record& movement = incoming.value->map();
            ProductDelta& delta = deltas[ss(fieldText(movement, "productId"))];
            const qint64 change = fieldWhole(movement, "quantityChange", 0);
            delta.sum += change;
            delta.ids.push_back(key);
            delta.moves.push_back(LotMove{change, lotPartsOf(movement.get(kLotsField))});
        }
    }

    // Products: pulled fields with this till's stock, and the stock the movements add.
    const auto products = shop.box(boxes::kProducts);
    HeldSums heldSums(shop);
    std::map<std::string, Record> productWrites;
    std::vector<store::Key> productRemovals;
    std::map<std::string, StockNote> notes;
    for (const Readable& incoming : byBox[boxes::kProducts]) {
        const std::string& key = incoming.change->key;
        const std::optional<Record> local = asRecord(products->read(key));
        if (!incoming.value) {
            productWrites.erase(key);
            if (local) {
                productRemovals.emplace_back(key);
            }
            continue;
        }
        if (!incoming.value->isMap()) {
            continue;
        }
        const qint64 base = local ? stockOf(*local) : heldSums.of(key);
        productWrites[key] = withLocalLots(incoming.value->map(), local, base);
        std::erase(productRemovals, store::Key(key));
    }
    const QDate today = clock::now().date();
    for (const auto& [productId, delta] : deltas) {
        auto pending = productWrites.find(productId);
        std::optional<Record> current;
        if (pending != productWrites.end()) {
            current = pending->second;
        } else {
            current = asRecord(products->read(productId));
        }
        if (!current || std::find(productRemovals.begin(), productRemovals.end(),
                                  store::Key(productId)) != productRemovals.end()) {
            continue;
        }
        const std::optional<Record> local = asRecord(products->read(productId));
        const qint64 before = local ? stockOf(*local) : heldSums.of(productId);
        const qint64 after = stockOf(*current) + delta.sum;
        // The lots move from the stock before, which an unnamed lot is made of.
        Record changed = *current;
        applyLotMoves(changed, delta.moves, today);
        changed.set("stock", Value(after));
        StockNote note{before, after, delta.ids, {}, {}};
        if (keepsLots(changed)) {
            note.lotsAfter = *changed.get(kLotsField);
            note.expiryAfter = changed.get("expiry") != nullptr ? *changed.get("expiry") : Value();
        }
        notes[productId] = std::move(note);
        productWrites[productId] = std::move(changed);
    }

    if (!notes.empty()) {
        writeNote(shop, notes);
    }
    std::vector<std::pair<store::Key, Value>> productBatch;
    for (auto& [id, record] : productWrites) {
        const std::optional<Value> local = products->read(id);
        if (!local || !(*local == Value(record))) {
            productBatch.emplace_back(id, Value(std::move(record)));
        }
    }
    writeBatch(shop, boxes::kProducts, std::move(productBatch), std::move(productRemovals), state,
               applied);
    writeBatch(shop, boxes::kStockLog, std::move(movementWrites), {}, state, applied);

    std::vector<std::pair<std::string, Record>> pulledUsers;
    for (const Readable& incoming : byBox[boxes::kUsers]) {
        if (incoming.value && incoming.value->isMap()) {
            pulledUsers.emplace_back(incoming.change->key, incoming.value->map());
        }
    }
    giveWayToPulledUsers(shop, pulledUsers, pendingEdits, tillCode);

    // Everything else is stored as it came, when it differs from what is held.
    for (const SharedBox& shared : sharedBoxes()) {
        const std::string name = shared.name;
        if (name == boxes::kProducts || name == boxes::kStockLog) {
            continue;
        }
        const auto box = shop.box(name);
        std::vector<std::pair<store::Key, Value>> writes;
        std::vector<store::Key> removals;
        std::vector<std::pair<Record, Value>> lostVoids;  // held here, and the server's sale
        for (const Readable& incoming : byBox[name]) {
            const std::string& key = incoming.change->key;
            if (name == boxes::kKv && !isSharedSetting(key)) {
                continue;
            }
            const std::optional<Value> held = box->read(key);
            if (!incoming.value) {
                if (held) {
                    removals.emplace_back(key);
                }
            } else if (!held || !(*held == *incoming.value)) {
                if (name == boxes::kSales && held && held->isMap() && incoming.value->isMap() &&
                    isLostVoid(held->map(), incoming.value->map())) {
                    lostVoids.emplace_back(held->map(), *incoming.value);
                    continue;
                }
                writes.emplace_back(key, *incoming.value);
            }
        }
        writeBatch(shop, shared.name, std::move(writes), std::move(removals), state, applied);
        for (auto& [own, theServers] : lostVoids) {
            takeBackLostVoid(shop, own, std::move(theServers), tillCode, state, applied);
        }
    }

    // This till's own sales, pushed by its login (a computer it replaces): its next receipt
    // follows the highest of them. Both the server's word and the sale's must name this till.
    qint64 ownHighest = 0;
    for (const Readable& incoming : byBox[boxes::kSales]) {
        if (incoming.change->till == tillCode && incoming.value && incoming.value->isMap() &&
            fieldText(incoming.value->map(), kTillField) == qs(tillCode)) {
            ownHighest = std::max(ownHighest, fieldWhole(incoming.value->map(), "receiptNo", 0));
        }
    }
    if (ownHighest > 0 && ownHighest < ReceiptNumbers::kLast) {
        shop.part<ReceiptNumbers>().keepAbove(ownHighest);
    }

    // A remembered user switched off at another till is signed out here.
    const auto kv = shop.box(settings::kBox);
    if (const std::optional<Value> current = kv->read(settings::kCurrentUserId);
        current && current->isText()) {
        const std::optional<Record> user = asRecord(shop.box(boxes::kUsers)->read(current->text()));
        if (user && !fieldIsTrue(*user, "active")) {
            kv->remove(settings::kCurrentUserId);
            applied.currentUserSignedOut = true;
        }
    }

    if (loadedBases && loadedBases->changed()) {
        // After the records: cut short before it, the batch is read again and each edit made
        // again on the same version, with the same result.
        kv->write(settings::kSyncBases, loadedBases->toValue());
    }
    state.save(shop);
    if (!notes.empty() || kv->containsKey(settings::kPullPending)) {
        kv->remove(settings::kPullPending);
    }
    return applied;
}

}  // namespace velastra::sync
