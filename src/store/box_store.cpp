#include "box_store.h"

#include <iostream>

#include "format.h"
#include "store_error.h"

namespace velastra::store {

BoxStore& BoxStore::instance() {
    static BoxStore store;
    return store;
}

std::string BoxStore::boxName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

void BoxStore::initialize(std::string directory, std::shared_ptr<FileSystem> fileSystem) {
    auto& store = instance();
    store._home = std::move(directory);
    store._fs = std::move(fileSystem);
}

const std::string& BoxStore::homeOrFail() const {
    if (!_home) {
        throw StoreError("The box store has no home directory: call BoxStore::initialize first.");
    }
    return *_home;
}

std::string BoxStore::directory() {
    return instance().homeOrFail();
}

std::shared_ptr<RecordBox> BoxStore::open(std::string_view name) {
    auto& store = instance();
    const std::string lower = boxName(name);
    if (auto it = store._open.find(lower); it != store._open.end()) {
        return it->second;
    }
    std::string dir = store.homeOrFail();
    if (dir.size() > 1 && dir.back() == pathSeparator()) {
        dir.pop_back();
    }
    if (!store._fs->exists(dir)) {
        store._fs->createDirectories(dir);
    }
    std::shared_ptr<RecordBox> box(new RecordBox(store, lower, dir));
    try {
        box->openFiles();
    } catch (...) {
        box->releaseFiles();
        throw;
    }
    store._open.emplace(lower, box);
    return box;
}

std::shared_ptr<RecordBox> BoxStore::find(std::string_view name) {
    auto& store = instance();
    const std::string lower = boxName(name);
    const auto it = store._open.find(lower);
    if (it == store._open.end()) {
        throw StoreError("Box not found: " + lower + ". Did you forget to call BoxStore::open?");
    }
    return it->second;
}

bool BoxStore::isOpen(std::string_view name) {
    return instance()._open.contains(boxName(name));
}

void BoxStore::destroy(std::string_view name) {
    auto& store = instance();
    const std::string lower = boxName(name);
    std::string dir = store.homeOrFail();
    if (dir.size() > 1 && dir.back() == pathSeparator()) {
        dir.pop_back();
    }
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
    auto& store = instance();
    while (!store._open.empty()) {
        const auto box = store._open.begin()->second;
        box->close();
    }
}

void BoxStore::setConsole(std::function<void(const std::string&)> console) {
    instance()._console = std::move(console);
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
    if (it != _open.end() && it->second.get() == &box) {
        _open.erase(it);
    }
}

}  // namespace velastra::store
