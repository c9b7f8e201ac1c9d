#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "store/file_system.h"

namespace velastra::store::test {

// The operating system's file system with failures that a test arms and disarms. Faults of
// writable files apply to files opened with openForAppend, that is the box files.
class FaultyFileSystem final : public FileSystem {
public:
    struct Faults {
        // writeAt writes this many bytes of its data, then fails as a full disk does.
        std::optional<std::size_t> writeFailsAfter;
        bool syncFails = false;
        bool truncateFails = false;
        bool renameFails = false;
    };

    // The errors thrown for the armed faults, worded as the native file system words them.
    static std::string writeError(const std::string& path);
    static std::string syncError(const std::string& path);

    std::shared_ptr<Faults> faults = std::make_shared<Faults>();

    bool exists(const std::string& path) override { return _native->exists(path); }
    void createDirectories(const std::string& path) override { _native->createDirectories(path); }
    Bytes readAll(const std::string& path) override { return _native->readAll(path); }
    std::unique_ptr<WritableFile> openForAppend(const std::string& path) override;
    std::unique_ptr<WritableFile> createEmpty(const std::string& path) override {
        return _native->createEmpty(path);
    }
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override { _native->remove(path); }
    std::unique_ptr<FileLock> lock(const std::string& path) override { return _native->lock(path); }
    void syncDirectory(const std::string& path) override { _native->syncDirectory(path); }

private:
    std::shared_ptr<FileSystem> _native = FileSystem::native();
};

}  // namespace velastra::store::test
