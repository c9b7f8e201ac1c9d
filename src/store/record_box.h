#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entry_codec.h"
#include "entry_index.h"
#include "file_system.h"
#include "key.h"
#include "value.h"

namespace velastra::store {

class BoxStore;

// Sees the value of every entry of a box file as it is read at opening, in file order,
// superseded ones included, with the file offset where the entry ends: for a figure over the
// whole box that would otherwise need a walk over all of it later. Called on the thread
// that reads the file, with the offsets where the entry starts and ends; the bytes are valid
// during the call only.
struct OpeningObserver {
    std::function<void()> started;  // before the first entry of each opening
    std::function<void(ByteView value, std::uint64_t entryStart, std::uint64_t entryEnd)> entry;
};

// One open box: every live key in an ordered index, and a box file to which every change is
// appended. All operations run on the caller's thread; a write has reached the storage
// device when it returns. Operations other than close() throw StoreError("Box has already
// been closed.") once the box is closed.
//
// After a crash or a power cut, the box holds every batch whose call returned. Of a batch in
// flight it holds nothing or a leading part of its entries: the file has no batch frame, so
// the whole entries before a torn one stay readable. A batch whose call threw leaves nothing,
// unless its bytes could not even be cut off the file and the box is opened again before
// the next write to it.
class RecordBox {
public:
    ~RecordBox();
    RecordBox(const RecordBox&) = delete;
    RecordBox& operator=(const RecordBox&) = delete;

    const std::string& name() const { return _name; }
    bool isOpen() const { return _open; }

    // The value under the key, or nothing; a stored null reads as nothing.
    std::optional<Value> read(const Key& key) const;
    bool containsKey(const Key& key) const;

    void write(const Key& key, Value value);
    // Stores every pair as one batch appended with a single write. On failure the index is
    // as it was before the call, the file ends at the last complete batch, and the error
    // (with the operating system's text for a file failure) is thrown.
    void writeAll(std::vector<std::pair<Key, Value>> entries);
    void remove(const Key& key);
    // Writes a tombstone for each present key as one batch; absent keys are skipped and
    // nothing is written when none is present.
    void removeAll(const std::vector<Key>& keys);

    // Calls `visit` with each live value in key order; return false from it to stop.
    void forEachValue(const std::function<bool(const Key&, Value)>& visit) const;
    // Calls `visit` with each live record in key order, read in place (see StoredRecord):
    // nothing is built or copied unless the visitor asks, the key included. Values that are
    // not records are skipped; key and record are valid during the call only. Return false
    // from `visit` to stop.
    void forEachStoredRecord(
        const std::function<bool(const KeyView&, const StoredRecord&)>& visit) const;
    // The same from the key `first` on: records whose keys are time-ordered ids, since a time.
    void forEachStoredRecordFrom(
        const Key& first, const std::function<bool(const KeyView&, const StoredRecord&)>& visit) const;
    // The same, with the offset in the box file where each record's entry starts.
    void forEachStoredRecordAt(
        const std::function<bool(std::uint64_t entryStart, const StoredRecord&)>& visit) const;
    // Calls `visit` with each record written since the file ended at `fileEnd`, in the order
    // written, with the offset where its entry starts; records since overwritten or removed
    // too. False, visiting nothing, when the file did not end there between two writes
    // since the box opened or was rewritten.
    bool forEachStoredRecordSince(
        std::uint64_t fileEnd,
        const std::function<void(std::uint64_t entryStart, const StoredRecord&)>& visit) const;
    // Calls `visit` with the bytes of each whole entry (removals included) from `entryStart`
    // to the end of the file, in file order, with where each starts: what was written since
    // the file ended there, also in an earlier run of the program. False, having visited the
    // entries before it, where a whole entry does not start: `entryStart` was not where an
    // entry starts or the file ends (the file was rewritten since). The bytes are valid
    // during the call only; return false from `visit` to stop (true is then returned).
    bool forEachEntryFrom(
        std::uint64_t entryStart,
        const std::function<bool(ByteView entry, std::uint64_t entryStart)>& visit) const;
    // The bytes of the whole entry that starts at `entryStart`, live or not; nothing where no
    // whole entry starts. Valid until the next write.
    std::optional<ByteView> entryBytesAt(std::uint64_t entryStart) const;
    // Every live value in key order, decoded afresh.
    std::vector<Value> values() const;
    std::vector<Key> keys() const;
    std::size_t count() const;
    bool isEmpty() const;

    // Rewrites the box file without obsolete entries. Does nothing when none is obsolete. On
    // failure the box keeps its unchanged file, the partial compaction file is removed, and
    // no further compaction happens until the box is opened again.
    void compact();
    // Marks the box closed, takes it out of the store, releases its files and deletes the
    // lock file. Closing a closed box does nothing.
    void close();

    // Offsets of entries in the box file, for lists of years of records that keep where each
    // record lies instead of its key. They hold until the file is rewritten (rewrites()).
    //
    // Calls `visit` with the value of each entry in the box file before `fileEnd` (a size the
    // box had), superseded ones included, with where the entry starts, as the opening reads
    // them. The file is read through the system, not through the box's memory, and nothing
    // of the box changes: for another thread while the box is in use. A file rewritten
    // meanwhile gives other entries; compare rewrites() before and after.
    void readFileAgain(
        std::uint64_t fileEnd,
        const std::function<void(ByteView value, std::uint64_t entryStart)>& visit) const;
    // Where the live entry of the key starts, or nothing when the key is absent.
    std::optional<std::uint64_t> offsetOf(const Key& key) const;
    // The value of the live entry that starts at `entryStart`, or nothing when no live entry
    // starts there any more (its key was written again or removed, the file was rewritten) or
    // it holds null. Any offset is safe to ask for.
    std::optional<Value> readAt(std::uint64_t entryStart) const;
    // Where every live entry starts, ascending.
    std::vector<std::uint64_t> liveOffsets() const;
    // How many times the file has been rewritten by a compaction since the box opened; every
    // offset changes then.
    std::uint64_t rewrites() const { return _rewrites; }

    // Entries in the file made obsolete by later writes or deletions.
    std::uint64_t supersededCount() const { return _superseded; }
    std::uint64_t fileSize() const { return _writeOffset; }

private:
    friend class BoxStore;

    // What reading the box file gives, made apart from the box so that it can be made on
    // another thread: the index of its live entries and where a damaged tail starts.
    struct Scan {
        std::unique_ptr<const FileContents> file;
        EntryIndex index;
        std::uint64_t superseded = 0;
        std::optional<std::uint64_t> damagedAt;
    };

    RecordBox(BoxStore& store, std::string name, std::string dir);

    // Takes the lock and, when no companion file needs settling, reads the box file: every
    // step of opening that changes nothing on disk, for doing ahead on another thread.
    // Returns nothing when the file must be read after the settling.
    std::optional<Scan> lockAndScan();
    // Opens the box, with the scan made by lockAndScan when there is one.
    void openFiles(std::optional<Scan> scanned = std::nullopt);
    Scan scanFile() const;
    void adopt(Scan scan);
    // Cuts the file at `at` and returns a copy of the bytes before it, onto which the index
    // has moved; `file` (the file as read) is released before the cut.
    std::unique_ptr<const FileContents> cutDamagedTail(std::unique_ptr<const FileContents> file,
                                                       std::uint64_t at);
    void keepCutBytes(const FileContents& file, std::uint64_t from);
    void removeIfPresent(const std::string& path);
    void applyBatch(std::vector<std::pair<Key, std::optional<Value>>> batch);
    void compactIfDue();
    void releaseFiles();
    void ensureOpen() const;
    Value decode(const BoxEntry& entry) const;
    std::optional<Value> readEntry(const BoxEntry* entry) const;
    const BoxEntry* liveEntryAt(std::uint64_t entryStart) const;

    BoxStore& _store;
    std::string _name;
    std::string _boxPath;
    std::string _compactionPath;
    std::string _lockPath;
    std::string _dir;
    std::shared_ptr<FileSystem> _fs;
    OpeningObserver _openingObserver;

    bool _open = false;
    bool _compactionFailed = false;   // no further compaction until the box is opened again
    bool _directoryUnsynced = false;  // a compaction's rename may not survive a crash yet
    bool _tailPastOffset = false;     // bytes of a failed batch lie past the write offset
    EntryIndex _index;
    std::uint64_t _superseded = 0;
    std::uint64_t _writeOffset = 0;
    std::uint64_t _rewrites = 0;
    std::unique_ptr<WritableFile> _appendFile;
    std::unique_ptr<FileLock> _lock;
    // The bytes that live entries point into: the file as read at opening or after the
    // last compaction, then one chunk per write batch.
    std::vector<std::unique_ptr<const FileContents>> _chunks;
    std::vector<std::uint64_t> _chunkStarts;  // the file offset of each chunk's first byte
};

}  // namespace velastra::store
