#include "record_box.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "box_file_reader.h"
#include "box_history.h"
#include "box_store.h"
#include "format.h"
#include "store_error.h"

namespace velastra::store {
namespace {

// "20261216T101112" in local time, for the names of files kept aside.
std::string localStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &parts);
    return text;
}

// The index of a box as its file is read at opening. The entries come as copies from a window
// over the file, while the index points into the file as read (`mapped`), so that building it
// touches none of the file's pages: the greatest key met so far is kept as a copy, and a key
// above it (record ids carry their creation time, so nearly every key is) goes to the end of
// the index without reading the entries already there.
class OpeningIndex final : public LiveEntrySet {
public:
    OpeningIndex(EntryIndex& index, const std::uint8_t* mapped, const OpeningObserver& observer)
        : _index(index), _mapped(mapped), _observer(observer) {}

    bool put(const HistoryEntry& entry) override {
        if (_observer.entry) {
            _observer.entry(entry.value(), entry.offset, entry.end());
        }
        const BoxEntry placed{_mapped + entry.offset, static_cast<std::int64_t>(entry.offset)};
        if (aboveAll(entry.key())) {
            _index.append(placed);
            return false;
        }
        return _index.put(placed);
    }

    bool erase(const HistoryEntry& tombstone) override {
        const KeyView key = tombstone.key();
        return !aboveAll(key) && _index.erase(key);
    }

private:
    // Whether `key` is above every key met so far; it is the greatest from then on.
    bool aboveAll(const KeyView& key) {
        if (_anyKey && compareKeys(_greatest, key) >= 0) {
            return false;
        }
        _anyKey = true;
        _greatest = key;
        if (!key.isNumber) {
            _greatestText.assign(key.text);
            _greatest.text = _greatestText;
        }
        return true;
    }

    EntryIndex& _index;
    const std::uint8_t* _mapped;
    const OpeningObserver& _observer;
    bool _anyKey = false;
    KeyView _greatest;
    std::string _greatestText;
};

}  // namespace

RecordBox::RecordBox(BoxStore& store, std::string name, std::string dir)
    : _store(store),
      _name(std::move(name)),
      _boxPath(dir + pathSeparator() + _name + format::kBoxSuffix),
      _compactionPath(dir + pathSeparator() + _name + format::kCompactionSuffix),
      _lockPath(dir + pathSeparator() + _name + format::kLockSuffix),
      _dir(std::move(dir)),
      _fs(store.fileSystem()) {}

RecordBox::~RecordBox() = default;

std::optional<RecordBox::Scan> RecordBox::lockAndScan() {
    // The lock comes first: settling the companion files of a box that another process is
    // compacting would destroy its work, and its appends would change what is read.
    _lock = _fs->lock(_lockPath);
    if (_fs->exists(_compactionPath) || !_fs->exists(_boxPath)) {
        return std::nullopt;
    }
    // Opened as it will be written, so that a box file that is a link, a FIFO or another box's
    // file too is refused before a byte of it is read.
    _fs->openForAppend(_boxPath);
    return scanFile();
}

void RecordBox::openFiles(std::optional<Scan> scanned) {
    if (!_lock) {
        _lock = _fs->lock(_lockPath);
    }

    const bool hasBox = _fs->exists(_boxPath);
    const bool hasCompaction = _fs->exists(_compactionPath);
    if (hasBox && hasCompaction) {
        // A compaction stopped before its rename; the box file is still whole.
        _fs->remove(_compactionPath);
    } else if (!hasBox && hasCompaction) {
        _store.console("Restoring compacted file.");
        _fs->rename(_compactionPath, _boxPath);
    }

    _appendFile = _fs->openForAppend(_boxPath);
    // Also when the box file was there: an earlier opening or compaction in this process may
    // have made or renamed it and then failed to sync the directory, and every write to it
    // would vanish in a crash with its name.
    _fs->syncDirectory(_dir);
    adopt(scanned ? std::move(*scanned) : scanFile());
    _open = true;
}

RecordBox::Scan RecordBox::scanFile() const {
    Scan scan;
    scan.file = _fs->readContents(_boxPath);
    if (_openingObserver.started) {
        _openingObserver.started();
    }
    OpeningIndex live(scan.index, scan.file->bytes().data(), _openingObserver);
    BoxHistory history(live);
    scan.damagedAt = history.read(*scan.file);
    scan.superseded = history.counts().superseded;
    return scan;
}

void RecordBox::adopt(Scan scan) {
    _index = std::move(scan.index);
    _superseded = scan.superseded;
    _writeOffset = scan.damagedAt.value_or(scan.file->bytes().size());
    if (scan.damagedAt) {
        scan.file = cutDamagedTail(std::move(scan.file), *scan.damagedAt);
    }
    _chunks.push_back(std::move(scan.file));
    _chunkStarts.push_back(0);
}

// A torn write at the end is the normal trace of a crash; but damage in the middle of the
// file would take every later good entry with it. The bytes are kept beside the box before
// the cut so that a technician can still recover them.
//
// The file as read may be a mapping of it, and a read through a mapping of a page that the cut
// takes away ends the process (SIGBUS); Windows refuses to cut a mapped file at all. So the
// bytes that stay are copied, the index moved onto the copy and the mapping released before the
// cut: a damaged tail is rare, and nothing of the box points into the cut bytes afterwards.
std::unique_ptr<const FileContents> RecordBox::cutDamagedTail(
    std::unique_ptr<const FileContents> file, std::uint64_t at) {
    _store.console("Recovering corrupted box.");
    keepCutBytes(*file, at);
    Bytes keptBytes(static_cast<std::size_t>(at));
    file->copyOut(0, keptBytes.data(), keptBytes.size());
    auto kept = std::make_unique<const BytesContents>(std::move(keptBytes));
    const std::uint8_t* start = kept->bytes().data();
    _index.forEachMutable([start](BoxEntry& entry) {
        entry.bytes = start + static_cast<std::uint64_t>(entry.offset);
    });
    file.reset();
    _appendFile->truncate(at);
    _appendFile->sync();
    return kept;
}

// Keeping the bytes is a courtesy to whoever looks into the damage, never a condition of
// opening: on a full disk the box must still open, and a copy that could not be written whole
// is removed so that every start does not leave another one behind.
void RecordBox::keepCutBytes(const FileContents& file, std::uint64_t from) {
    std::string keptPath = _boxPath + ".cut-" + localStamp();
    for (int n = 2; _fs->exists(keptPath); ++n) {
        keptPath = _boxPath + ".cut-" + localStamp() + "-" + std::to_string(n);
    }
    try {
        auto kept = _fs->createEmpty(keptPath);
        // In pieces read from the file, not through its mapping: a tail of gigabytes would
        // otherwise be held in memory whole while it is written.
        constexpr std::size_t kPiece = std::size_t{1} << 20;
        const std::uint64_t end = file.bytes().size();
        Bytes piece(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, end - from)));
        for (std::uint64_t offset = from; offset < end;) {
            const auto size =
                static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, end - offset));
            file.copyOut(offset, piece.data(), size);
            kept->writeAt(offset - from, ByteView(piece.data(), size));
            offset += size;
        }
        kept->sync();
        kept.reset();
        _fs->syncDirectory(_dir);
    } catch (const StoreError& error) {
        removeIfPresent(keptPath);
        _store.console(std::string("The cut bytes could not be kept: ") + error.what());
        return;
    }
    _store.console("The cut bytes were kept in " + keptPath);
}

// For files whose removal only frees space: a failure leaves nothing worse than before.
void RecordBox::removeIfPresent(const std::string& path) {
    try {
        if (_fs->exists(path)) {
            _fs->remove(path);
        }
    } catch (const StoreError&) {
    }
}

void RecordBox::ensureOpen() const {
    if (!_open) {
        throw StoreError("Box has already been closed.");
    }
}

Value RecordBox::decode(const BoxEntry& entry) const {
    return decodeValue(entry.value());
}

// A stored null reads as nothing, as an absent entry does.
std::optional<Value> RecordBox::readEntry(const BoxEntry* entry) const {
    if (entry == nullptr) {
        return std::nullopt;
    }
    Value value = decode(*entry);
    if (value.isNull()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Value> RecordBox::read(const Key& key) const {
    ensureOpen();
    return readEntry(_index.find(key.view()));
}

bool RecordBox::containsKey(const Key& key) const {
    ensureOpen();
    return _index.find(key.view()) != nullptr;
}

void RecordBox::write(const Key& key, Value value) {
    std::vector<std::pair<Key, Value>> batch;
    batch.emplace_back(key, std::move(value));
    writeAll(std::move(batch));
}

void RecordBox::writeAll(std::vector<std::pair<Key, Value>> entries) {
    ensureOpen();
    std::vector<std::pair<Key, std::optional<Value>>> batch;
    batch.reserve(entries.size());
    for (auto& [key, value] : entries) {
        batch.emplace_back(std::move(key), std::move(value));
    }
    applyBatch(std::move(batch));
}

void RecordBox::remove(const Key& key) {
    removeAll({key});
}

void RecordBox::removeAll(const std::vector<Key>& keys) {
    ensureOpen();
    std::vector<std::pair<Key, std::optional<Value>>> batch;
    for (const Key& key : keys) {
        if (_index.find(key.view()) != nullptr) {
            batch.emplace_back(key, std::nullopt);
        }
    }
    applyBatch(std::move(batch));
}

void RecordBox::applyBatch(std::vector<std::pair<Key, std::optional<Value>>> batch) {
    if (batch.empty()) {
        return;
    }
    // The index points into the batch's bytes, so it changes only once they are on the
    // device: a failed batch leaves it as it was.
    auto chunk = std::make_unique<Bytes>();
    std::vector<std::uint32_t> lengths;
    lengths.reserve(batch.size());
    for (const auto& [key, value] : batch) {
        lengths.push_back(encodeEntry(*chunk, key, value ? &*value : nullptr));
    }
    try {
        if (!_appendFile) {
            _appendFile = _fs->openForAppend(_boxPath);
        }
        if (_directoryUnsynced) {
            // The compacted file's name is not yet durable: a write acknowledged now would be
            // lost with it in a crash.
            _fs->syncDirectory(_dir);
            _directoryUnsynced = false;
        }
        if (_tailPastOffset) {
            // The bytes of a failed batch could not be cut off; a shorter batch written over
            // them would leave some of its entries readable at the next opening.
            _appendFile->truncate(_writeOffset);
            _tailPastOffset = false;
        }
        _appendFile->writeAt(_writeOffset, *chunk);
        _appendFile->sync();
    } catch (...) {
        // Nothing of a failed batch may come back at the next opening.
        try {
            if (_appendFile) {
                _appendFile->truncate(_writeOffset);
            }
        } catch (const StoreError&) {
            _tailPastOffset = true;
        }
        throw;
    }

    std::uint64_t at = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const BoxEntry entry{chunk->data() + at, static_cast<std::int64_t>(_writeOffset + at)};
        // With a key twice in one batch the later entry is the live one.
        if (batch[i].second ? _index.put(entry) : _index.erase(entry.key())) {
            ++_superseded;
        }
        at += lengths[i];
    }
    _chunkStarts.push_back(_writeOffset);
    _writeOffset += chunk->size();
    _chunks.push_back(std::make_unique<const BytesContents>(std::move(*chunk)));
    // The batch is stored whatever happens to the compaction: a failure there must not make
    // a completed write look failed, or a sale would be entered twice.
    try {
        compactIfDue();
    } catch (const StoreError& error) {
        _store.console(std::string("Could not compact box ") + _name + ": " + error.what());
    }
}

void RecordBox::forEachValue(const std::function<bool(const Key&, Value)>& visit) const {
    ensureOpen();
    _index.forEach(
        [&](const BoxEntry& entry) { return visit(entry.key().toKey(), decode(entry)); });
}

void RecordBox::forEachStoredRecord(
    const std::function<bool(const KeyView&, const StoredRecord&)>& visit) const {
    ensureOpen();
    StoredRecord record;
    _index.forEach([&](const BoxEntry& entry) {
        return !record.read(entry.value()) || visit(entry.key(), record);
    });
}

void RecordBox::forEachStoredRecordFrom(
    const Key& first, const std::function<bool(const KeyView&, const StoredRecord&)>& visit) const {
    ensureOpen();
    StoredRecord record;
    _index.forEachFrom(first.view(), [&](const BoxEntry& entry) {
        return !record.read(entry.value()) || visit(entry.key(), record);
    });
}

void RecordBox::forEachStoredRecordAt(
    const std::function<bool(std::uint64_t, const StoredRecord&)>& visit) const {
    ensureOpen();
    StoredRecord record;
    _index.forEach([&](const BoxEntry& entry) {
        return !record.read(entry.value()) ||
               visit(static_cast<std::uint64_t>(entry.offset), record);
    });
}

void RecordBox::readFileAgain(
    std::uint64_t fileEnd,
    const std::function<void(ByteView value, std::uint64_t entryStart)>& visit) const {
    const auto file = _fs->readContents(_boxPath);
    // Entries appended meanwhile lie past the end asked for; a batch still being written
    // reads as a damaged tail, which ends the scan there.
    scanBoxFileCopying(*file, [&](const CheckedEntry& checked, const std::uint8_t* copied) {
        if (checked.offset + checked.length <= fileEnd && !checked.shape.tombstone) {
            visit(ByteView(copied + checked.shape.valueOffset, checked.shape.valueLength),
                  checked.offset);
        }
    });
}

bool RecordBox::forEachStoredRecordSince(
    std::uint64_t fileEnd,
    const std::function<void(std::uint64_t, const StoredRecord&)>& visit) const {
    ensureOpen();
    if (fileEnd == _writeOffset) {
        return true;
    }
    // Each chunk after the first is one batch, written whole at its start.
    const auto first = std::find(_chunkStarts.begin() + 1, _chunkStarts.end(), fileEnd);
    if (first == _chunkStarts.end()) {
        return false;
    }
    StoredRecord record;
    for (auto chunk = static_cast<std::size_t>(first - _chunkStarts.begin());
         chunk < _chunks.size(); ++chunk) {
        const ByteView bytes = _chunks[chunk]->bytes();
        for (std::size_t at = 0; at < bytes.size();) {
            const BoxEntry entry{bytes.data() + at,
                                 static_cast<std::int64_t>(_chunkStarts[chunk] + at)};
            // A tombstone has no value bytes.
            if (!entry.value().empty() && record.read(entry.value())) {
                visit(_chunkStarts[chunk] + at, record);
            }
            at += entry.length();
        }
    }
    return true;
}

bool RecordBox::forEachEntryFrom(
    std::uint64_t entryStart,
    const std::function<bool(ByteView entry, std::uint64_t entryStart)>& visit) const {
    ensureOpen();
    if (entryStart > _writeOffset || _chunks.empty()) {
        return false;
    }
    const auto after = std::upper_bound(_chunkStarts.begin(), _chunkStarts.end(), entryStart);
    if (after == _chunkStarts.begin()) {
        return false;
    }
    for (auto chunk = static_cast<std::size_t>(after - _chunkStarts.begin() - 1);
         chunk < _chunks.size(); ++chunk) {
        const ByteView bytes = _chunks[chunk]->bytes();
        std::uint64_t at = entryStart > _chunkStarts[chunk] ? entryStart - _chunkStarts[chunk] : 0;
        while (at < bytes.size()) {
            const std::optional<ByteView> entry = wholeEntryAt(bytes, at);
            if (!entry) {
                return false;
            }
            if (!visit(*entry, _chunkStarts[chunk] + at)) {
                return true;
            }
            at += entry->size();
        }
    }
    return true;
}

std::optional<ByteView> RecordBox::entryBytesAt(std::uint64_t entryStart) const {
    ensureOpen();
    const auto after = std::upper_bound(_chunkStarts.begin(), _chunkStarts.end(), entryStart);
    if (after == _chunkStarts.begin()) {
        return std::nullopt;
    }
    const auto chunk = static_cast<std::size_t>(after - _chunkStarts.begin() - 1);
    return wholeEntryAt(_chunks[chunk]->bytes(), entryStart - _chunkStarts[chunk]);
}

std::optional<std::uint64_t> RecordBox::offsetOf(const Key& key) const {
    ensureOpen();
    const BoxEntry* entry = _index.find(key.view());
    return entry == nullptr
               ? std::nullopt
               : std::optional<std::uint64_t>(static_cast<std::uint64_t>(entry->offset));
}

const BoxEntry* RecordBox::liveEntryAt(std::uint64_t entryStart) const {
    const auto after = std::upper_bound(_chunkStarts.begin(), _chunkStarts.end(), entryStart);
    if (after == _chunkStarts.begin()) {
        return nullptr;
    }
    const auto chunk = static_cast<std::size_t>(after - _chunkStarts.begin() - 1);
    // The offset may be stale and point into the middle of an entry: only a whole entry with
    // its checksum right is read as one, and it must be the one the index holds for its key.
    const std::optional<ByteView> entryBytes =
        wholeEntryAt(_chunks[chunk]->bytes(), entryStart - _chunkStarts[chunk]);
    if (!entryBytes) {
        return nullptr;
    }
    try {
        if (checkEntryShape(*entryBytes).tombstone) {
            return nullptr;
        }
    } catch (const StoreError&) {
        return nullptr;
    }
    const BoxEntry* live = _index.find(entryKey(entryBytes->data()));
    return live != nullptr && static_cast<std::uint64_t>(live->offset) == entryStart ? live
                                                                                     : nullptr;
}

std::optional<Value> RecordBox::readAt(std::uint64_t entryStart) const {
    ensureOpen();
    return readEntry(liveEntryAt(entryStart));
}

std::vector<std::uint64_t> RecordBox::liveOffsets() const {
    ensureOpen();
    std::vector<std::uint64_t> offsets;
    offsets.reserve(_index.size());
    _index.forEach([&](const BoxEntry& entry) {
        offsets.push_back(static_cast<std::uint64_t>(entry.offset));
        return true;
    });
    if (!std::is_sorted(offsets.begin(), offsets.end())) {
        std::sort(offsets.begin(), offsets.end());
    }
    return offsets;
}

std::vector<Value> RecordBox::values() const {
    ensureOpen();
    std::vector<Value> all;
    all.reserve(_index.size());
    _index.forEach([&](const BoxEntry& entry) {
        all.push_back(decode(entry));
        return true;
    });
    return all;
}

std::vector<Key> RecordBox::keys() const {
    ensureOpen();
    std::vector<Key> all;
    all.reserve(_index.size());
    _index.forEach([&](const BoxEntry& entry) {
        all.push_back(entry.key().toKey());
        return true;
    });
    return all;
}

std::size_t RecordBox::count() const {
    ensureOpen();
    return _index.size();
}

bool RecordBox::isEmpty() const {
    return count() == 0;
}

void RecordBox::compactIfDue() {
    if (_compactionFailed || _superseded <= format::kCompactMinSuperseded) {
        return;
    }
    if (!_index.empty() && static_cast<double>(_superseded) / static_cast<double>(_index.size()) <=
                               format::kCompactMinRatio) {
        return;
    }
    compact();
}

void RecordBox::compact() {
    ensureOpen();
    if (_superseded == 0) {
        return;
    }
    // The count stays true: the obsolete entries are still in the file, and readers of the
    // box tell changes apart by it.
    if (_compactionFailed) {
        return;
    }

    std::vector<BoxEntry*> live;
    live.reserve(_index.size());
    _index.forEachMutable([&live](BoxEntry& entry) { live.push_back(&entry); });
    std::sort(live.begin(), live.end(),
              [](const BoxEntry* a, const BoxEntry* b) { return a->offset < b->offset; });

    auto compacted = std::make_unique<Bytes>();
    try {
        // The live entries' bytes are already in memory exactly as they lie in the file
        // (checked at opening or written by this box): copying them from there spares reading
        // the whole file again, superseded entries and all, which was most of the work.
        std::uint64_t total = 0;
        for (const BoxEntry* entry : live) {
            total += entry->length();
        }
        if (!_appendFile) {
            _appendFile = _fs->openForAppend(_boxPath);
        }
        // Sorted by offset, the last live entry reaches furthest into the file.
        const std::uint64_t end =
            live.empty() ? 0
                         : static_cast<std::uint64_t>(live.back()->offset) + live.back()->length();
        if (end > _appendFile->size()) {
            throw StoreError("Could not compact box: Unexpected EOF.");
        }
        compacted->reserve(total);
        for (const BoxEntry* entry : live) {
            compacted->insert(compacted->end(), entry->bytes, entry->bytes + entry->length());
        }
        // The new file must be on the device before it replaces the old one.
        auto out = _fs->createEmpty(_compactionPath);
        out->writeAt(0, *compacted);
        out->sync();
        out.reset();
        _appendFile.reset();
        _fs->rename(_compactionPath, _boxPath);
    } catch (...) {
        // The old box file stays in force; no further compaction until the box is reopened.
        // The partial compaction file would hold space that the sales need.
        _compactionFailed = true;
        removeIfPresent(_compactionPath);
        throw;
    }

    // From here on the compacted file is the box file.
    std::uint64_t at = 0;
    for (BoxEntry* entry : live) {
        const std::uint32_t length = entry->length();
        entry->bytes = compacted->data() + at;
        entry->offset = static_cast<std::int64_t>(at);
        at += length;
    }
    _writeOffset = at;
    _chunks.clear();
    _chunkStarts.clear();
    _chunks.push_back(std::make_unique<const BytesContents>(std::move(*compacted)));
    _chunkStarts.push_back(0);
    _superseded = 0;
    ++_rewrites;
    // The rename must be on the device before anything is appended to the new file; when
    // that fails here, the next write tries again before it is acknowledged.
    _directoryUnsynced = true;
    _fs->syncDirectory(_dir);
    _directoryUnsynced = false;
}

void RecordBox::close() {
    if (!_open) {
        return;
    }
    _open = false;
    _store.forget(*this);
    releaseFiles();
}

void RecordBox::releaseFiles() {
    _appendFile.reset();
    if (_lock) {
        // Delete while still holding the lock, so that no other process locks a file that is
        // about to disappear.
        try {
            _fs->remove(_lockPath);
        } catch (const StoreError&) {
        }
        _lock.reset();
    }
}

}  // namespace velastra::store
