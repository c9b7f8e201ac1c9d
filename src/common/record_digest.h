#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/box_store.h"
#include "store/entry_codec.h"

namespace velastra {

// A few facts of every record of a box, for screens over years of records that must not read
// all of them. The facts are gathered once on another thread, from the box file read through
// the system (gatherInBackground), so that the box's own memory stays untouched, and are then
// brought up to date with the records written since; each record is known by the offset where
// its entry starts, to be read with RecordBox::readAt. Without a gathering in the background,
// or when the box was opened again or its file rewritten, the facts are gathered by a walk over
// every record. What items() hands out stays as it was while it is held; the digest changes a
// copy of its own.
//
// `Gatherer` makes the facts of one record: `Fact gather(const store::StoredRecord&)`; a fresh
// one is made for every gathering from the start.
template <typename Gatherer>
class RecordDigest {
public:
    using Fact =
        decltype(std::declval<Gatherer&>().gather(std::declval<const store::StoredRecord&>()));
    struct Item {
        std::uint64_t offset;
        Fact fact;
    };

    RecordDigest(const store::BoxStore& store, std::string box)
        : _store(store), _boxName(std::move(box)) {}
    RecordDigest(const RecordDigest&) = delete;
    RecordDigest& operator=(const RecordDigest&) = delete;
    ~RecordDigest() {
        if (_pending.valid()) {
            _pending.wait();
        }
    }

    // Starts gathering the facts of the open box on another thread; items() waits for it.
    void gatherInBackground() {
        if (_pending.valid()) {
            _pending.wait();
        }
        const auto box = _store.find(_boxName);
        _pending = std::async(
            std::launch::async, [box, end = box->fileSize(), rewrites = box->rewrites()] {
                Gathered gathered;
                gathered.box = box;
                gathered.end = end;
                gathered.rewrites = rewrites;
                try {
                    // Room for a record in every hundred bytes, more than a box of records holds:
                    // a list of a million records is not copied again and again as it grows, and
                    // the room never used is never touched.
                    gathered.items.reserve(static_cast<std::size_t>(end / 100));
                    store::StoredRecord record;
                    box->readFileAgain(end, [&](store::ByteView value, std::uint64_t start) {
                        if (record.read(value)) {
                            gathered.items.push_back({start, gathered.gatherer.gather(record)});
                        }
                    });
                    gathered.complete = true;
                } catch (const std::exception&) {
                    // Walked over instead when asked for.
                }
                return gathered;
            });
    }

    using Items = std::vector<Item>;

    // The facts of every live record of the open box, by offset ascending.
    std::shared_ptr<const Items> items() {
        const auto box = _store.find(_boxName);
        if (_pending.valid()) {
            adopt(_pending.get(), box);
        }
        if (!sameBox(_box, box) || box->rewrites() != _rewrites || box->fileSize() < _end ||
            !catchUp(*box)) {
            gatherAll(box);
        }
        if (box->supersededCount() != _superseded) {
            dropDead(*box);
        }
        return _items;
    }

    const Gatherer& gatherer() const { return _gatherer; }

private:
    // What the other thread gathered, and the box and file it read.
    struct Gathered {
        std::weak_ptr<store::RecordBox> box;
        std::uint64_t end = 0;
        std::uint64_t rewrites = 0;
        std::vector<Item> items;
        Gatherer gatherer;
        bool complete = false;
    };

    static bool sameBox(const std::weak_ptr<store::RecordBox>& a,
                        const std::shared_ptr<store::RecordBox>& b) {
        return !a.owner_before(b) && !b.owner_before(a);
    }

    // Takes what the other thread gathered, unless the box was opened again or its file
    // rewritten since it began.
    void adopt(Gathered gathered, const std::shared_ptr<store::RecordBox>& box) {
        if (!gathered.complete || !sameBox(gathered.box, box) ||
            box->rewrites() != gathered.rewrites || box->fileSize() < gathered.end) {
            return;
        }
        _items = std::make_shared<Items>(std::move(gathered.items));
        _gatherer = std::move(gathered.gatherer);
        _box = box;
        _end = gathered.end;
        _rewrites = gathered.rewrites;
        _superseded = 0;  // superseded entries were read too: taken out next
    }

    // The items to change: a copy when items() handed them out and they are still held.
    Items& own() {
        if (_items.use_count() > 1) {
            _items = std::make_shared<Items>(*_items);
        }
        return *_items;
    }

    bool catchUp(const store::RecordBox& box) {
        if (box.fileSize() == _end) {
            return true;
        }
        Items& items = own();
        const bool known = box.forEachStoredRecordSince(
            _end, [&](std::uint64_t start, const store::StoredRecord& record) {
                items.push_back({start, _gatherer.gather(record)});
            });
        if (known) {
            _end = box.fileSize();
        }
        return known;
    }

    void gatherAll(const std::shared_ptr<store::RecordBox>& box) {
        auto items = std::make_shared<Items>();
        _gatherer = Gatherer();
        box->forEachStoredRecordAt([&](std::uint64_t start, const store::StoredRecord& record) {
            items->push_back({start, _gatherer.gather(record)});
            return true;
        });
        const auto byOffset = [](const Item& a, const Item& b) { return a.offset < b.offset; };
        if (!std::is_sorted(items->begin(), items->end(), byOffset)) {
            std::sort(items->begin(), items->end(), byOffset);
        }
        _items = std::move(items);
        _box = box;
        _end = box->fileSize();
        _rewrites = box->rewrites();
        _superseded = box->supersededCount();
    }

    // Takes out the records whose key was written again or removed since they were gathered.
    void dropDead(const store::RecordBox& box) {
        const std::vector<std::uint64_t> live = box.liveOffsets();
        auto next = live.begin();
        std::erase_if(own(), [&](const Item& item) {
            next = std::lower_bound(next, live.end(), item.offset);
            return next == live.end() || *next != item.offset;
        });
        _superseded = box.supersededCount();
    }

    const store::BoxStore& _store;
    std::string _boxName;
    Gatherer _gatherer;
    std::shared_ptr<Items> _items = std::make_shared<Items>();  // by offset
    std::weak_ptr<store::RecordBox> _box;
    std::uint64_t _end = 0;  // where the file ended when the items were last brought up to date
    std::uint64_t _rewrites = 0;
    std::uint64_t _superseded = 0;  // the box's count when dead records were last taken out
    std::future<Gathered> _pending;
};

}  // namespace velastra
