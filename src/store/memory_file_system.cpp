/*
 * Keeps files as byte buffers in memory and models what a crash would lose. Each buffer sits in an
 * inode that the current names, the durable names, open files and mappings share. A write changes
 * just the current bytes; syncing the file copies them to the synced bytes, and syncing its
 * directory copies its name to the durable map. afterCrash builds a new file system from durable
 * names and synced bytes, so a new file outlasts a crash whole only once both syncs have run.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <set>

#include "store_error.h"

namespace velastra::store {

// Held by shared pointer, so an open file or mapping goes on working after its name is changed or
// removed, as an open descriptor does on POSIX systems.
struct MemoryFileSystem::Inode {
    Bytes data;
    Bytes synced;                           // what a crash leaves of the file
    std::multiset<std::size_t> mappedEnds;  // the sizes of the mappings of the file that live
};

namespace {

// Both separators, so that the same paths serve on every platform.
std::string_view parentOf(std::string_view path) {
    // "a/b" gives "a"; both "b" and "/b" give an empty parent, which requireDirectoryOf accepts
    // without looking it up.
    const auto at = path.find_last_of("/\\");
    return at == std::string_view::npos ? std::string_view() : path.substr(0, at);
}

[[noreturn]] void fail(const std::string& what, const std::string& path, const std::string& reason,
                       int error) {
    throw StoreError(what + " " + path + ": " + reason + " (errno " + std::to_string(error) + ")");
}

[[noreturn]] void missing(const std::string& what, const std::string& path) {
    fail(what, path, "No such file or directory", 2);
}

// Shortens the file to `size` bytes, unless a mapping of it reaches past them.
void cut(MemoryFileSystem::Inode& inode, std::size_t size, const std::string& what,
         const std::string& path) {
    // The greatest end decides: with mappings of 40 and 100 bytes alive, a cut to 100 passes and
    // one to 99 is refused. The check precedes the resize, so a refused cut changes nothing.
    if (!inode.mappedEnds.empty() && *inode.mappedEnds.rbegin() > size) {
        fail(what, path, "Device or resource busy", 16);
    }
    inode.data.resize(size);
}

// The file as it was read, for as long as the object lives.
class MemoryMapping final : public FileContents {
public:
    // Copies the bytes, so later writes to the file do not show here, and records the copy's
    // length for cut to respect. _inode must stay declared before _bytes, which is initialised
    // from it.
    explicit MemoryMapping(std::shared_ptr<MemoryFileSystem::Inode> inode)
        : _inode(std::move(inode)), _bytes(_inode->data) {
        _inode->mappedEnds.insert(_bytes.size());
    }
    // Erases one end by iterator, because erasing by value would drop the equal ends of other live
    // mappings too.
    ~MemoryMapping() override { _inode->mappedEnds.erase(_inode->mappedEnds.find(_bytes.size())); }
    MemoryMapping(const MemoryMapping&) = delete;
    MemoryMapping& operator=(const MemoryMapping&) = delete;

    ByteView bytes() const override { return _bytes; }

private:
    std::shared_ptr<MemoryFileSystem::Inode> _inode;
    Bytes _bytes;
};

class MemoryFile final : public WritableFile {
public:
    MemoryFile(std::string path, std::shared_ptr<MemoryFileSystem::Inode> inode)
        : _path(std::move(path)), _inode(std::move(inode)) {}

    void writeAt(std::uint64_t offset, ByteView data) override {
        Bytes& bytes = _inode->data;
        const auto at = static_cast<std::size_t>(offset);
        // Writing 2 bytes at offset 6 of a 4-byte file makes it 8 long, with bytes 4 and 5 zero; a
        // write inside the file leaves its length alone.
        if (bytes.size() < at + data.size()) {
            bytes.resize(at + data.size());  // a gap reads as zeros, as in a sparse file
        }
        std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }

    void truncate(std::uint64_t size) override {
        cut(*_inode, static_cast<std::size_t>(size), "Cannot truncate", _path);
    }

    void sync() override { _inode->synced = _inode->data; }

    std::uint64_t size() override { return _inode->data.size(); }

private:
    std::string _path;
    std::shared_ptr<MemoryFileSystem::Inode> _inode;
};

// The set of locked paths is shared, so a lock can still be released after the file system that
// gave it is gone.
class MemoryLock final : public FileLock {
public:
    MemoryLock(std::shared_ptr<std::set<std::string>> locked, std::string path)
        : _locked(std::move(locked)), _path(std::move(path)) {}
    ~MemoryLock() override { _locked->erase(_path); }
    MemoryLock(const MemoryLock&) = delete;
    MemoryLock& operator=(const MemoryLock&) = delete;

private:
    std::shared_ptr<std::set<std::string>> _locked;
    std::string _path;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() : _locked(std::make_shared<std::set<std::string>>()) {}

MemoryFileSystem::~MemoryFileSystem() = default;

bool MemoryFileSystem::exists(const std::string& path) {
    return _names.contains(path) || _directories.contains(path);
}

void MemoryFileSystem::createDirectories(const std::string& path) {
    // Goes from the full path up: "a/b/c" registers "a/b/c", "a/b" and "a". An empty path
    // registers nothing.
    for (std::string_view dir = path; !dir.empty(); dir = parentOf(dir)) {
        if (_names.contains(dir)) {
            fail("Cannot create directory", std::string(dir), "Not a directory", 20);
        }
        _directories.emplace(dir);
    }
}

void MemoryFileSystem::requireDirectoryOf(const std::string& path, const std::string& what) const {
    const std::string_view parent = parentOf(path);
    if (!parent.empty() && !_directories.contains(parent)) {
        missing(what, path);
    }
}

std::shared_ptr<MemoryFileSystem::Inode> MemoryFileSystem::find(const std::string& path,
                                                                const std::string& what) const {
    const auto it = _names.find(path);
    if (it == _names.end()) {
        missing(what, path);
    }
    return it->second;
}

std::shared_ptr<MemoryFileSystem::Inode> MemoryFileSystem::create(const std::string& path,
                                                                  bool empty) {
    if (_directories.contains(path)) {
        fail("Cannot open", path, "Is a directory", 21);
    }
    requireDirectoryOf(path, "Cannot open");
    // Both checks come before this lookup, since operator[] adds a missing name with a null inode.
    auto& inode = _names[path];
    if (!inode) {
        inode = std::make_shared<Inode>();
    } else if (empty) {
        cut(*inode, 0, "Cannot open", path);
    }
    return inode;
}

Bytes MemoryFileSystem::readAll(const std::string& path) {
    return find(path, "Cannot open")->data;
}

std::unique_ptr<const FileContents> MemoryFileSystem::readContents(const std::string& path) {
    return std::make_unique<MemoryMapping>(find(path, "Cannot open"));
}

std::unique_ptr<WritableFile> MemoryFileSystem::openForAppend(const std::string& path) {
    return std::make_unique<MemoryFile>(path, create(path, false));
}

std::unique_ptr<WritableFile> MemoryFileSystem::createEmpty(const std::string& path) {
    return std::make_unique<MemoryFile>(path, create(path, true));
}

namespace {

// Whether `path` lies under the directory `directory`.
bool isUnder(std::string_view path, std::string_view directory) {
    // The separator check keeps "a/bc" from counting as under "a/b"; a directory does not count as
    // under itself.
    return path.size() > directory.size() && path.starts_with(directory) &&
           (path[directory.size()] == '/' || path[directory.size()] == '\\');
}

}  // namespace

void MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    const std::string what = "Cannot rename " + from + " to";
    if (_directories.contains(from)) {
        if (exists(to)) {
            fail(what, to, "Directory not empty", 39);
        }
        requireDirectoryOf(to, what);
        const auto renamed = [&](const std::string& name) { return to + name.substr(from.size()); };
        // Changing both maps makes the move durable at once: from "a" to "b", "a/x" becomes "b/x"
        // in each. Moved entries are merged after the loop, so the walk does not meet names it has
        // just added.
        for (auto* names : {&_names, &_durable}) {
            std::map<std::string, std::shared_ptr<Inode>, std::less<>> moved;
            for (auto it = names->begin(); it != names->end();) {
                if (isUnder(it->first, from)) {
                    moved.emplace(renamed(it->first), it->second);
                    it = names->erase(it);
                } else {
                    ++it;
                }
            }
            names->merge(moved);
        }
        std::set<std::string, std::less<>> directories;
        for (const std::string& directory : _directories) {
            directories.insert(directory == from || isUnder(directory, from) ? renamed(directory)
                                                                             : directory);
        }
        _directories = std::move(directories);
        return;
    }
    // For a file only the current names change; the durable ones wait for syncDirectory. The
    // source and the target directory are checked before the erase, so a failure leaves the names
    // untouched. A file already at `to` is replaced.
    auto inode = find(from, what);
    requireDirectoryOf(to, what);
    _names.erase(from);
    _names[to] = std::move(inode);
}

void MemoryFileSystem::remove(const std::string& path) {
    // Called for its failure on a missing name. A durable name stays until its directory is
    // synced, so a crash before that brings the file back.
    find(path, "Cannot delete");
    _names.erase(path);
}

void MemoryFileSystem::removeDirectory(const std::string& path) {
    if (!_directories.contains(path)) {
        missing("Cannot delete directory", path);
    }
    const auto within = [&](const std::string& name) { return isUnder(name, path); };
    if (std::ranges::any_of(_names, [&](const auto& item) { return within(item.first); }) ||
        std::ranges::any_of(_directories, within)) {
        fail("Cannot delete directory", path, "Directory not empty", 39);
    }
    _directories.erase(path);
}

std::vector<DirectoryEntry> MemoryFileSystem::list(const std::string& directory) {
    if (!_directories.contains(directory)) {
        missing("Cannot list", directory);
    }
    std::vector<DirectoryEntry> entries;
    for (const auto& [name, inode] : _names) {
        if (parentOf(name) == directory) {
            entries.push_back({name.substr(directory.size() + 1), false});
        }
    }
    for (const std::string& name : _directories) {
        if (name != directory && parentOf(name) == directory) {
            entries.push_back({name.substr(directory.size() + 1), true});
        }
    }
    std::ranges::sort(entries, {}, &DirectoryEntry::name);
    return entries;
}

std::unique_ptr<FileLock> MemoryFileSystem::lock(const std::string& path) {
    create(path, true);
    if (_locked->contains(path)) {
        fail("Cannot lock", path, "Resource temporarily unavailable", 11);
    }
    _locked->insert(path);
    return std::make_unique<MemoryLock>(_locked, path);
}

void MemoryFileSystem::syncDirectory(const std::string& path) {
    if (!_directories.contains(path)) {
        missing("Cannot open", path);
    }
    // Names gone from the directory are dropped and the present ones added, so a rename inside it
    // moves the durable name. Contents are not synced here: a new file written but never synced
    // comes back empty after a crash.
    std::erase_if(_durable, [&](const auto& item) {
        return parentOf(item.first) == path && !_names.contains(item.first);
    });
    for (const auto& [name, inode] : _names) {
        if (parentOf(name) == path) {
            _durable[name] = inode;
        }
    }
}

void MemoryFileSystem::putDurable(const std::string& path, ByteView bytes) {
    createDirectories(std::string(parentOf(path)));
    auto inode = create(path, true);
    inode->data.assign(bytes.begin(), bytes.end());
    inode->synced = inode->data;
    _durable[path] = inode;
}

std::vector<std::string> MemoryFileSystem::filesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    // Names sharing a prefix are neighbours in the sorted map, so the walk starts at the first
    // candidate and stops at the first mismatch.
    for (auto it = _names.lower_bound(prefix); it != _names.end() && it->first.starts_with(prefix);
         ++it) {
        found.push_back(it->first);
    }
    return found;
}

std::shared_ptr<MemoryFileSystem> MemoryFileSystem::afterCrash() const {
    auto crashed = std::make_shared<MemoryFileSystem>();
    crashed->_directories = _directories;
    for (const auto& [name, inode] : _durable) {
        // Each file gets a fresh inode, so changes in one file system do not reach the other. Both
        // new maps share it, so that a later sync also counts for the durable name.
        auto copy = std::make_shared<Inode>(Inode{inode->synced, inode->synced, {}});
        crashed->_names[name] = copy;
        crashed->_durable[name] = copy;
    }
    return crashed;
}

}  // namespace velastra::store
