#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/file_system.h"

namespace velastra::seed {

// The operating system's file system with every sync put off until syncNow(). Filling a shop
// with years of sales takes a few hundred thousand writes, each of which the store would
// otherwise wait on the disk for; a seed that is cut short is simply made again.
class DeferredSyncFileSystem final : public store::FileSystem {
public:
    DeferredSyncFileSystem() : _native(store::FileSystem::native()) {}

    // Makes the files at these paths, and then the directory, durable.
    void syncNow(const std::string& directory, const std::vector<std::string>& files);

    bool exists(const std::string& path) override { return _native->exists(path); }
    void createDirectories(const std::string& path) override { _native->createDirectories(path); }
    store::Bytes readAll(const std::string& path) override { return _native->readAll(path); }
    std::unique_ptr<store::WritableFile> openForAppend(const std::string& path) override;
    std::unique_ptr<store::WritableFile> createEmpty(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override {
        _native->rename(from, to);
    }
    void remove(const std::string& path) override { _native->remove(path); }
    void removeDirectory(const std::string& path) override { _native->removeDirectory(path); }
    std::vector<store::DirectoryEntry> list(const std::string& directory) override {
        return _native->list(directory);
    }
    std::unique_ptr<store::FileLock> lock(const std::string& path) override {
        return _native->lock(path);
    }
    void syncDirectory(const std::string&) override {}

private:
    std::shared_ptr<store::FileSystem> _native;
};

}  // namespace velastra::seed
