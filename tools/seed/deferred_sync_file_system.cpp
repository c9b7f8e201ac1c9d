/*
 * Wraps the native files so that sync() does nothing while writes, truncation and size go straight
 * through. Durability comes only from syncNow(), which has to be called once the writing is over.
 */
#include "deferred_sync_file_system.h"

#include <utility>

namespace velastra::seed {
namespace {

class UnsyncedFile final : public store::WritableFile {
public:
    explicit UnsyncedFile(std::unique_ptr<store::WritableFile> file) : _file(std::move(file)) {}

    void writeAt(std::uint64_t offset, store::ByteView data) override {
        _file->writeAt(offset, data);
    }
    void truncate(std::uint64_t size) override { _file->truncate(size); }
    void sync() override {}
    std::uint64_t size() override { return _file->size(); }

private:
    std::unique_ptr<store::WritableFile> _file;
};

}  // namespace

std::unique_ptr<store::WritableFile> DeferredSyncFileSystem::openForAppend(
    const std::string& path) {
    return std::make_unique<UnsyncedFile>(_native->openForAppend(path));
}

std::unique_ptr<store::WritableFile> DeferredSyncFileSystem::createEmpty(const std::string& path) {
    return std::make_unique<UnsyncedFile>(_native->createEmpty(path));
}

// Opens each file through `_native`, since a handle from this class would swallow the sync. Paths
// that do not exist are passed over without an error.
void DeferredSyncFileSystem::syncNow(const std::string& directory,
                                     const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        if (_native->exists(file)) {
            _native->openForAppend(file)->sync();
        }
    }
    _native->syncDirectory(directory);
}

}  // namespace velastra::seed
