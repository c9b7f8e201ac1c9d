/*
 * Keeps the run's one temporary directory in a function-local static that benchDir fills on its
 * first call and removeBenchDir empties, so a benchDir call after removal would start a fresh
 * directory.
 */
#include "bench_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "store/file_system.h"

namespace velastra::bench {
namespace {

std::optional<std::filesystem::path>& runDir() {
    static std::optional<std::filesystem::path> dir;
    return dir;
}

}  // namespace

std::string benchDir(const std::string& subdirectory) {
    auto& dir = runDir();
    if (!dir) {
        // mkdtemp replaces the X's in this buffer with the name it chose.
        std::string pattern = "/tmp/velastra-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("Cannot make a directory under /tmp");
        }
        dir = pattern;
    }
    const auto path = *dir / subdirectory;
    std::filesystem::create_directories(path);
    return path.string();
}

void removeBenchDir() {
    auto& dir = runDir();
    if (dir) {
        std::filesystem::remove_all(*dir);
        dir.reset();
    }
}

void writeDurably(const std::string& path, const std::string& directory,
                  const std::vector<std::uint8_t>& bytes) {
    const auto fs = store::FileSystem::native();
    auto file = fs->createEmpty(path);
    file->writeAt(0, bytes);
    file->sync();
    // Closes the file before its directory is synced; that second sync makes the new name durable.
    file.reset();
    fs->syncDirectory(directory);
}

}  // namespace velastra::bench
