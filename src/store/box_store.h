#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "file_system.h"
#include "record_box.h"

namespace velastra::store {

// The process's one store of named boxes, all kept in one home directory. Box names are
// lower-cased; "KV" and "kv" are the same box. Failures throw StoreError.
class BoxStore {
public:
    // Sets the home directory; nothing is created on disk yet. `fileSystem` is for tests
    // that make file operations fail.
    static void initialize(std::string directory,
                           std::shared_ptr<FileSystem> fileSystem = FileSystem::native());
    // Returns the open box of that name, or opens it: takes its lock (refused while another
    // process holds it), settles its companion files, reads its file and cuts a damaged tail.
    static std::shared_ptr<RecordBox> open(std::string_view name);
    // The open box of that name; throws when it is not open. Never touches the disk.
    static std::shared_ptr<RecordBox> find(std::string_view name);
    static bool isOpen(std::string_view name);
    // Deletes the box's files, closing the box first when it is open.
    static void destroy(std::string_view name);
    // Closes every open box (for tests and tools; the application keeps its boxes open).
    static void closeAll();

    // Where the store's diagnostic lines go; standard error unless replaced.
    static void setConsole(std::function<void(const std::string&)> console);

    // The home directory set by initialize(); throws when there is none.
    static std::string directory();

    // The lower-cased box name.
    static std::string boxName(std::string_view name);

private:
    friend class RecordBox;

    static BoxStore& instance();
    void console(const std::string& line);
    std::shared_ptr<FileSystem> fileSystem() const { return _fs; }
    void forget(const RecordBox& box);
    const std::string& homeOrFail() const;

    std::optional<std::string> _home;
    std::shared_ptr<FileSystem> _fs = FileSystem::native();
    std::map<std::string, std::shared_ptr<RecordBox>> _open;
    std::function<void(const std::string&)> _console;
};

}  // namespace velastra::store
