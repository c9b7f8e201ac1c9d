/*
 * Forwards file calls to a wrapped file system and throws a StoreError in place of those that an
 * armed fault picks out. A guarded call first enters the shared state, which counts it and looks
 * for a matching fault; if one is found, the observer is told and the error is thrown, otherwise
 * the base does the work. Files opened here are wrapped and hold the same state, so a fault armed
 * later reaches them too. Asking whether a path exists or how long an open file is passes through
 * uncounted.
 */
#include "faulty_file_system.h"

#include <algorithm>

#include "store/store_error.h"

namespace velastra::store::test {

struct FaultyFileSystem::State {
    struct Armed {
        Fault fault;
        // Matching calls since this fault was armed, kept apart from `counts`, which run since
        // construction and ignore paths.
        std::size_t seen = 0;
    };
    std::vector<Armed> armed;
    // Indexed by the enumerator's number, so kFileCalls needs one entry for each FileCall and the
    // enumerators must run from 0 without gaps.
    std::array<std::size_t, kFileCalls.size()> counts{};
    std::function<void(FileCall, const std::string&)> observer;

    // Counts a call and returns the fault that makes it fail, if any.
    const Fault* enter(FileCall call, std::string_view path, std::string_view otherPath = {}) {
        ++counts[static_cast<std::size_t>(call)];
        if (call == FileCall::write) {
            ++counts[static_cast<std::size_t>(FileCall::shortWrite)];
        }
        // The loop goes on after a fault is found, because later faults must count this call too.
        // When several would fail it, the one armed first wins.
        const Fault* failing = nullptr;
        for (Armed& each : armed) {
            const bool sameKind =
                each.fault.call == call ||
                (call == FileCall::write && each.fault.call == FileCall::shortWrite);
            // An empty filter is tested before it could be called, since calling an empty
            // std::function throws. A rename whose two paths both match still counts once.
            const bool onPath = !each.fault.onPath || each.fault.onPath(path) ||
                                (!otherPath.empty() && each.fault.onPath(otherPath));
            if (!sameKind || !onPath) {
                continue;
            }
            ++each.seen;
            // With nth 2, the first matching call passes and the second fails; the third fails
            // only if the fault is lasting.
            if (failing == nullptr && (each.seen == each.fault.nth ||
                                       (each.fault.lasting && each.seen > each.fault.nth))) {
                // Points into `armed`, so it holds only until a fault is armed or disarmed.
                failing = &each.fault;
            }
        }
        return failing;
    }

    [[noreturn]] void fail(FileCall call, const std::string& path) {
        if (observer) {
            observer(call, path);
        }
        throw StoreError(FaultyFileSystem::errorText(call, path));
    }

    // For calls that fail whole: it runs before the base is touched, so a failed call changes
    // nothing there.
    void check(FileCall call, const std::string& path) {
        if (enter(call, path) != nullptr) {
            fail(call, path);
        }
    }
};

namespace {

// The path is the one the file was opened with, so filters go on seeing that name after a rename.
class FaultyFile final : public WritableFile {
public:
    FaultyFile(std::string path, std::unique_ptr<WritableFile> file,
               std::shared_ptr<FaultyFileSystem::State> state)
        : _path(std::move(path)), _file(std::move(file)), _state(std::move(state)) {}

    void writeAt(std::uint64_t offset, ByteView data) override {
        if (const Fault* fault = _state->enter(FileCall::write, _path)) {
            // Of 10 bytes a short write passes on 5, and of 1 byte none. The minimum keeps a
            // bytesWritten of 100 from asking for more than the data holds; all 10 then land, yet
            // the call still throws.
            const std::size_t written = fault->call == FileCall::shortWrite
                                            ? data.size() / 2
                                            : std::min(fault->bytesWritten, data.size());
            _file->writeAt(offset, data.first(written));
            _state->fail(fault->call, _path);
        }
        _file->writeAt(offset, data);
    }

    void truncate(std::uint64_t size) override {
        _state->check(FileCall::truncate, _path);
        _file->truncate(size);
    }

    void sync() override {
        _state->check(FileCall::sync, _path);
        _file->sync();
    }

    std::uint64_t size() override { return _file->size(); }

private:
    std::string _path;
    std::unique_ptr<WritableFile> _file;
    std::shared_ptr<FaultyFileSystem::State> _state;
};

}  // namespace

const char* nameOf(FileCall call) {
    switch (call) {
        case FileCall::open:
            return "open";
        case FileCall::read:
            return "read";
        case FileCall::write:
            return "write";
        case FileCall::shortWrite:
            return "short write";
        case FileCall::sync:
            return "sync";
        case FileCall::truncate:
            return "truncate";
        case FileCall::rename:
            return "rename";
        case FileCall::remove:
            return "remove";
        case FileCall::lock:
            return "lock";
        case FileCall::syncDirectory:
            return "sync directory";
    }
    return "?";
}

PathFilter pathEndsWith(std::string suffix) {
    // The filter owns its text because it outlives this call. It compares characters, not path
    // parts: "sales.box" also accepts "old-sales.box", and an empty suffix accepts every path.
    return [suffix = std::move(suffix)](std::string_view path) { return path.ends_with(suffix); };
}

PathFilter pathContains(std::string part) {
    return [part = std::move(part)](std::string_view path) {
        return path.find(part) != std::string_view::npos;
    };
}

std::string FaultyFileSystem::errorText(FileCall call, const std::string& path) {
    switch (call) {
        case FileCall::open:
            return "Cannot open " + path + ": No space left on device (errno 28)";
        case FileCall::read:
            return "Cannot read " + path + ": Input/output error (errno 5)";
        case FileCall::write:
        case FileCall::shortWrite:
            return "Cannot write " + path + ": No space left on device (errno 28)";
        case FileCall::sync:
            return "Cannot sync " + path + ": Input/output error (errno 5)";
        case FileCall::truncate:
            return "Cannot truncate " + path + ": Input/output error (errno 5)";
        case FileCall::rename:
            return "Cannot rename " + path + ": Permission denied (errno 13)";
        case FileCall::remove:
            return "Cannot delete " + path + ": Permission denied (errno 13)";
        case FileCall::lock:
            return "Cannot lock " + path + ": Resource temporarily unavailable (errno 11)";
        case FileCall::syncDirectory:
            return "Cannot sync directory " + path + ": Input/output error (errno 5)";
    }
    return path;
}

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<FileSystem> base)
    : _base(std::move(base)), _state(std::make_shared<State>()) {}

void FaultyFileSystem::arm(Fault fault) {
    // The inner braces build an Armed whose `seen` starts at 0, so earlier calls don't count
    // towards nth.
    _state->armed.push_back({std::move(fault)});
}

// Keeps the call counts and the observer.
void FaultyFileSystem::disarm() {
    _state->armed.clear();
}

std::size_t FaultyFileSystem::calls(FileCall call) const {
    return _state->counts[static_cast<std::size_t>(call)];
}

void FaultyFileSystem::onFailure(std::function<void(FileCall, const std::string&)> observer) {
    _state->observer = std::move(observer);
}

void FaultyFileSystem::createDirectories(const std::string& path) {
    // Counted as an open, so its failure reads "Cannot open" as well.
    _state->check(FileCall::open, path);
    _base->createDirectories(path);
}

Bytes FaultyFileSystem::readAll(const std::string& path) {
    _state->check(FileCall::read, path);
    return _base->readAll(path);
}

std::unique_ptr<const FileContents> FaultyFileSystem::readContents(const std::string& path) {
    _state->check(FileCall::read, path);
    return _base->readContents(path);
}

std::unique_ptr<WritableFile> FaultyFileSystem::openForAppend(const std::string& path) {
    _state->check(FileCall::open, path);
    return std::make_unique<FaultyFile>(path, _base->openForAppend(path), _state);
}

std::unique_ptr<WritableFile> FaultyFileSystem::createEmpty(const std::string& path) {
    _state->check(FileCall::open, path);
    return std::make_unique<FaultyFile>(path, _base->createEmpty(path), _state);
}

void FaultyFileSystem::rename(const std::string& from, const std::string& to) {
    // The filter gets the two paths apart, since in the joined text pathEndsWith could match only
    // the target. The joined form is just for the message.
    if (_state->enter(FileCall::rename, from, to) != nullptr) {
        _state->fail(FileCall::rename, from + " to " + to);
    }
    _base->rename(from, to);
}

void FaultyFileSystem::remove(const std::string& path) {
    _state->check(FileCall::remove, path);
    _base->remove(path);
}

void FaultyFileSystem::removeDirectory(const std::string& path) {
    _state->check(FileCall::remove, path);
    _base->removeDirectory(path);
}

std::vector<DirectoryEntry> FaultyFileSystem::list(const std::string& directory) {
    _state->check(FileCall::read, directory);
    return _base->list(directory);
}

std::unique_ptr<FileLock> FaultyFileSystem::lock(const std::string& path) {
    _state->check(FileCall::lock, path);
    return _base->lock(path);
}

void FaultyFileSystem::syncDirectory(const std::string& path) {
    _state->check(FileCall::syncDirectory, path);
    _base->syncDirectory(path);
}

}  // namespace velastra::store::test
