/*
 * Hands out shared handles to named boxes in one home directory. open() either takes over a
 * reading begun by openInBackground() or creates the box itself; both paths finish in
 * RecordBox::openFiles() on the caller's thread and then enter the box in _open. The maps are
 * keyed by the lower-cased name. A box receives its observers when it is created, so
 * observeOpening() has to come before open() or openInBackground(). destroy() and closeAll() first
 * wait for the pending readings and drop them.
 */
#include "box_store.h"

#include <iostream>

#include "format.h"
#include "store_error.h"

namespace velastra::store {

// Only the bytes A to Z change, whatever the locale, so multi-byte characters pass untouched:
// "KV2" gives "kv2".
std::string BoxStore::boxName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

BoxStore::BoxStore(std::string directory, std::shared_ptr<FileSystem> fileSystem)
    : _home(std::move(directory)), _fs(std::move(fileSystem)) {
    if (_home.empty()) {
        throw StoreError("The box store needs a home directory.");
    }
}

BoxStore::~BoxStore() {
    // An exception leaving a destructor would end the program, so whatever closeAll() throws stops
    // here.
    try {
        closeAll();
    } catch (...) {
        // Closing releases files and deletes lock files; a lock file left behind is taken
        // over at the next opening.
    }
}

std::string BoxStore::homeWithoutSeparator() const {
    std::string dir = _home;
    // Callers append their own separator, so "data/" becomes "data"; the size test keeps a bare
    // root directory from becoming empty.
    if (dir.size() > 1 && dir.back() == pathSeparator()) {
        dir.pop_back();
    }
    return dir;
}

std::shared_ptr<RecordBox> BoxStore::open(std::string_view name) {
    auto& store = *this;
    const std::string lower = boxName(name);
    if (auto it = store._open.find(lower); it != store._open.end()) {
        return it->second;
    }
    std::shared_ptr<RecordBox> box;
    std::optional<RecordBox::Scan> scanned;
    if (auto opening = store._opening.find(lower); opening != store._opening.end()) {
        box = opening->second.box;
        // The entry leaves _opening before get() waits for the thread, so after a failed scan the
        // next open() starts afresh. `box` keeps the object alive meanwhile, as the thread holds
        // only a raw pointer.
        std::future<std::optional<RecordBox::Scan>> scan = std::move(opening->second.scan);
        store._opening.erase(opening);
        try {
            scanned = scan.get();
        } catch (...) {
            box->releaseFiles();
            throw;
        }
    } else {
        const std::string dir = homeWithoutSeparator();
        if (!store._fs->exists(dir)) {
            store._fs->createDirectories(dir);
        }
        box.reset(new RecordBox(store, lower, dir));
        box->_openingObserver = store.observerOf(lower);
    }
    try {
        // `scanned` is empty when no background reading ran or when it returned nothing.
        box->openFiles(std::move(scanned));
    } catch (...) {
        box->releaseFiles();
        throw;
    }
    // Entered only after openFiles() succeeded, so find() never returns a half-opened box.
    store._open.emplace(lower, box);
    return box;
}

void BoxStore::openInBackground(const std::vector<std::string>& names) {
    auto& store = *this;
    const std::string dir = homeWithoutSeparator();
    if (!store._fs->exists(dir)) {
        store._fs->createDirectories(dir);
    }
    for (const std::string& name : names) {
        const std::string lower = boxName(name);
        // Also covers repeats within `names`: "KV" and "kv" start one reading.
        if (store._open.contains(lower) || store._opening.contains(lower)) {
            continue;
        }
        std::shared_ptr<RecordBox> box(new RecordBox(store, lower, dir));
        // Must be set before std::async starts the thread, which could otherwise read it while it
        // is being written.
        box->_openingObserver = store.observerOf(lower);
        RecordBox* reading = box.get();
        store._opening.emplace(lower,
                               BackgroundOpening{box, std::async(std::launch::async, [reading] {
                                                     return reading->lockAndScan();
                                                 })});
    }
}

void BoxStore::observeOpening(std::string_view name, const std::string& watcher,
                              OpeningObserver observer) {
    auto& watchers = _observers[boxName(name)];
    // An observer with neither callback removes the watcher. The box may keep an empty map, which
    // observerOf() treats as no observer.
    if (observer.started || observer.entry) {
        watchers[watcher] = std::move(observer);
    } else {
        watchers.erase(watcher);
    }
}

OpeningObserver BoxStore::observerOf(const std::string& lowerName) const {
    const auto it = _observers.find(lowerName);
    if (it == _observers.end() || it->second.empty()) {
        return {};
    }
    if (it->second.size() == 1) {
        return it->second.begin()->second;
    }
    std::vector<OpeningObserver> all;
    for (const auto& [watcher, observer] : it->second) {
        all.push_back(observer);
    }
    // The observers are captured by value, so later observeOpening() calls don't change a box
    // already created. They run in the order of the watcher names.
    return {[all] {
                for (const OpeningObserver& observer : all) {
                    if (observer.started) {
                        observer.started();
                    }
                }
            },
            [all](ByteView value, std::uint64_t start, std::uint64_t end) {
                for (const OpeningObserver& observer : all) {
                    if (observer.entry) {
                        observer.entry(value, start, end);
                    }
                }
            }};
}

void BoxStore::dropBackgroundOpenings() {
    for (auto& [name, opening] : _opening) {
        try {
            // Waits for the thread to finish; releasing the files earlier would pull them away
            // from a running scan.
            opening.scan.get();
        } catch (...) {
            // Never opened: its failure is nobody's to report.
        }
        opening.box->releaseFiles();
    }
    _opening.clear();
}

std::shared_ptr<RecordBox> BoxStore::find(std::string_view name) const {
    const std::string lower = boxName(name);
    const auto it = _open.find(lower);
    if (it == _open.end()) {
        throw StoreError("Box not found: " + lower + ". Did you forget to call BoxStore::open?");
    }
    return it->second;
}

bool BoxStore::isOpen(std::string_view name) const {
    return _open.contains(boxName(name));
}

void BoxStore::destroy(std::string_view name) {
    auto& store = *this;
    // Drops the pending readings of all boxes, not just this one; a later open() reads the others
    // on its own thread.
    store.dropBackgroundOpenings();
    const std::string lower = boxName(name);
    const std::string dir = homeWithoutSeparator();
    const std::string base = dir + pathSeparator() + lower;
    if (auto it = store._open.find(lower); it != store._open.end()) {
        const auto box = it->second;
        box->close();
        if (store._fs->exists(base + format::kBoxSuffix)) {
            store._fs->remove(base + format::kBoxSuffix);
        }
        return;
    }
    for (const char* suffix :
         {format::kBoxSuffix, format::kCompactionSuffix, format::kLockSuffix}) {
        if (store._fs->exists(base + suffix)) {
            store._fs->remove(base + suffix);
        }
    }
}

void BoxStore::closeAll() {
    auto& store = *this;
    store.dropBackgroundOpenings();
    while (!store._open.empty()) {
        // The loop ends only if close() takes the box out of _open, which is what forget() does.
        // This copy of the pointer keeps the box alive when its map entry goes.
        const auto box = store._open.begin()->second;
        box->close();
    }
}

void BoxStore::setConsole(std::function<void(const std::string&)> console) {
    _console = std::move(console);
}

void BoxStore::console(const std::string& line) {
    if (_console) {
        _console(line);
    } else {
        std::cerr << line << '\n';
    }
}

void BoxStore::forget(const RecordBox& box) {
    const auto it = _open.find(box.name());
    // Compares the object as well as the name, so an old box can't remove a newer one opened under
    // the same name.
    if (it != _open.end() && it->second.get() == &box) {
        _open.erase(it);
    }
}

}  // namespace velastra::store
