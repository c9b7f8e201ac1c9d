#include "faulty_file_system.h"

#include <algorithm>

#include "store/store_error.h"

namespace velastra::store::test {
namespace {

class FaultyFile final : public WritableFile {
public:
    FaultyFile(std::string path, std::unique_ptr<WritableFile> file,
               std::shared_ptr<FaultyFileSystem::Faults> faults)
        : _path(std::move(path)), _file(std::move(file)), _faults(std::move(faults)) {}

    void writeAt(std::uint64_t offset, ByteView data) override {
        if (_faults->writeFailsAfter) {
            const std::size_t written = std::min(*_faults->writeFailsAfter, data.size());
            _file->writeAt(offset, data.first(written));
            throw StoreError(FaultyFileSystem::writeError(_path));
        }
        _file->writeAt(offset, data);
    }

    void truncate(std::uint64_t size) override {
        if (_faults->truncateFails) {
            throw StoreError("Cannot truncate " + _path + ": Input/output error (errno 5)");
        }
        _file->truncate(size);
    }

    void sync() override {
        if (_faults->syncFails) {
            throw StoreError(FaultyFileSystem::syncError(_path));
        }
        _file->sync();
    }

    std::uint64_t size() override { return _file->size(); }

private:
    std::string _path;
    std::unique_ptr<WritableFile> _file;
    std::shared_ptr<FaultyFileSystem::Faults> _faults;
};

}  // namespace

std::string FaultyFileSystem::writeError(const std::string& path) {
    return "Cannot write " + path + ": No space left on device (errno 28)";
}

std::string FaultyFileSystem::syncError(const std::string& path) {
    return "Cannot sync " + path + ": Input/output error (errno 5)";
}

std::unique_ptr<WritableFile> FaultyFileSystem::openForAppend(const std::string& path) {
    return std::make_unique<FaultyFile>(path, _native->openForAppend(path), faults);
}

void FaultyFileSystem::rename(const std::string& from, const std::string& to) {
    if (faults->renameFails) {
        throw StoreError("Cannot rename " + from + " to " + to + ": Permission denied (errno 13)");
    }
    _native->rename(from, to);
}

}  // namespace velastra::store::test
