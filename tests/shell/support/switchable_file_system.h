/*
 * Lets a store keep one file system object while the disk behind it changes. Each override passes
 * its arguments on and returns the target's result as it is, and exceptions pass through too.
 * Files, locks and contents come straight from the target in use at that moment, so a later switch
 * does not redirect them. That is why TestApp::reopenBoxesOn closes the boxes, switches, and then
 * opens them again.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/file_system.h"

namespace velastra::test {

// Hands every call to the file system it is switched to, so that a test can put a failing
// disk under a shop whose screens are open, and take it away again.
class SwitchableFileSystem final : public store::FileSystem {
public:
    // `target` must not be null, since every call goes through it unchecked.
    explicit SwitchableFileSystem(std::shared_ptr<store::FileSystem> target)
        : _target(std::move(target)) {}

    // Gives up this object's share of the previous target and affects only calls made from now on.
    void switchTo(std::shared_ptr<store::FileSystem> target) { _target = std::move(target); }

    bool exists(const std::string& path) override { return _target->exists(path); }
    void createDirectories(const std::string& path) override { _target->createDirectories(path); }
    store::Bytes readAll(const std::string& path) override { return _target->readAll(path); }
    std::unique_ptr<const store::FileContents> readContents(const std::string& path) override {
        return _target->readContents(path);
    }
    std::unique_ptr<store::WritableFile> openForAppend(const std::string& path) override {
        return _target->openForAppend(path);
    }
    std::unique_ptr<store::WritableFile> createEmpty(const std::string& path) override {
        return _target->createEmpty(path);
    }
    void rename(const std::string& from, const std::string& to) override {
        _target->rename(from, to);
    }
    void remove(const std::string& path) override { _target->remove(path); }
    void removeDirectory(const std::string& path) override { _target->removeDirectory(path); }
    std::vector<store::DirectoryEntry> list(const std::string& directory) override {
        return _target->list(directory);
    }
    std::unique_ptr<store::FileLock> lock(const std::string& path) override {
        return _target->lock(path);
    }
    void syncDirectory(const std::string& path) override { _target->syncDirectory(path); }

private:
    std::shared_ptr<store::FileSystem> _target;
};

}  // namespace velastra::test
