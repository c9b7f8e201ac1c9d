#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/box_store.h"
#include "store/entry_codec.h"

namespace velastra {

// A few facts of every record of a box, for screens over years of records that must not read
// all of them. The facts are gathered while the box is read at its opening, when its bytes
// pass by anyway, and brought up to date with the records written since; each record is known
// by the offset where its entry starts, to be read with RecordBox::readAt. When the box was
// opened without being watched or its file rewritten, the facts are gathered again by a walk
// over every record. What items() hands out stays as it was while it is held; the digest
// changes a copy of its own.
//
// `Gatherer` makes the facts of one record: `Fact gather(const store::StoredRecord&)`; its
// `clear()` comes before every gathering from the start. It must not throw: it runs while the
// box opens.
template <typename Gatherer>
class RecordDigest {
public:
    using Fact =
        decltype(std::declval<Gatherer&>().gather(std::declval<const store::StoredRecord&>()));
    struct Item {
        std::uint64_t offset;
        Fact fact;
    };

    explicit RecordDigest(std::string box) : _boxName(std::move(box)) {}
    RecordDigest(const RecordDigest&) = delete;
    RecordDigest& operator=(const RecordDigest&) = delete;

    // Has every later opening of the box gather the facts.
    void followOpenings(const std::string& watcher) {
        const auto started = [this](std::uint64_t fileSize) {
            _items = std::make_shared<Items>();
            // Room for a record in every hundred bytes, more than a box of records holds:
            // growing a list of a million records would copy it again and again, and the
            // room never used is never touched.
            _items->reserve(static_cast<std::size_t>(fileSize / 100));
            _gatherer.clear();
            _end = 0;
            _gatheredAtOpening = true;
        };
        const auto entry = [this](store::ByteView value, std::uint64_t start, std::uint64_t end) {
            _end = end;
            if (_record.read(value)) {
                _items->push_back({start, _gatherer.gather(_record)});
            }
        };
        store::BoxStore::observeOpening(_boxName, watcher, {started, entry});
    }

    using Items = std::vector<Item>;

    // The facts of every live record of the open box, by offset ascending.
    std::shared_ptr<const Items> items() {
        const auto box = store::BoxStore::find(_boxName);
        if (_gatheredAtOpening) {
            // Gathered by the opening of this box, unless it was rewritten since.
            _gatheredAtOpening = false;
            _box = box;
            _rewrites = 0;
            _superseded = 0;
        }
        if (!sameBox(box) || box->rewrites() != _rewrites || box->fileSize() < _end ||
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
    bool sameBox(const std::shared_ptr<store::RecordBox>& box) const {
        return !_box.owner_before(box) && !box.owner_before(_box);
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
        _gatherer.clear();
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

    std::string _boxName;
    Gatherer _gatherer;
    std::shared_ptr<Items> _items = std::make_shared<Items>();  // by offset
    store::StoredRecord _record;
    std::weak_ptr<store::RecordBox> _box;
    std::uint64_t _end = 0;  // where the file ended when the items were last brought up to date
    std::uint64_t _rewrites = 0;
    std::uint64_t _superseded = 0;  // the box's count when dead records were last taken out
    bool _gatheredAtOpening = false;
};

}  // namespace velastra
