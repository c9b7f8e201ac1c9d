#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "record_box.h"

namespace velastra::store {

// A store of named boxes, all kept in one home directory: one object per open shop, so that
// several stores live side by side in one process, each with its own file system. Box names
// are lower-cased; "KV" and "kv" are the same box. Failures throw StoreError. Destroying the
// store closes its boxes; a box still held elsewhere then refuses every operation.
class BoxStore {
public:
    // Sets the home directory; nothing is created on disk yet. `fileSystem` is for tests
    // that make file operations fail.
    explicit BoxStore(std::string directory,
                      std::shared_ptr<FileSystem> fileSystem = FileSystem::native());
    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    // Returns the open box of that name, or opens it: takes its lock (refused while another
    // process or store holds it), settles its companion files, reads its file and cuts a
    // damaged tail.
    std::shared_ptr<RecordBox> open(std::string_view name);
    // Has `observer` see every entry of the named box's file whenever the box opens from now
    // on (see OpeningObserver). Each watcher of a box has one observer; an empty one stops it.
    void observeOpening(std::string_view name, const std::string& watcher,
                        OpeningObserver observer);
    // Starts reading the named boxes' files on other threads (taking their locks, never
    // settling companion files, cutting or writing anything), so that open() of each finds
    // the work done: for the largest boxes, while the first ones open on the caller's thread.
    // A failure is kept for open() to throw; console lines and failures come at open(), in
    // the order of the calls. Boxes never opened are released by closeAll().
    void openInBackground(const std::vector<std::string>& names);
    // The open box of that name; throws when it is not open. Never touches the disk.
    std::shared_ptr<RecordBox> find(std::string_view name) const;
    bool isOpen(std::string_view name) const;
    // Deletes the box's files, closing the box first when it is open.
    void destroy(std::string_view name);
    // Closes every open box (the application keeps its boxes open until it ends).
    void closeAll();

    // Where the store's diagnostic lines go; standard error unless replaced.
    void setConsole(std::function<void(const std::string&)> console);

    // The home directory.
    const std::string& directory() const { return _home; }
    const std::shared_ptr<FileSystem>& fileSystem() const { return _fs; }

    // The lower-cased box name.
    static std::string boxName(std::string_view name);

private:
    friend class RecordBox;

    void console(const std::string& line);
    void forget(const RecordBox& box);
    std::string homeWithoutSeparator() const;
    void dropBackgroundOpenings();
    OpeningObserver observerOf(const std::string& lowerName) const;

    // A box whose file is being read on another thread, and what that gives.
    struct BackgroundOpening {
        std::shared_ptr<RecordBox> box;
        std::future<std::optional<RecordBox::Scan>> scan;
    };

    std::string _home;
    std::shared_ptr<FileSystem> _fs;
    std::map<std::string, std::shared_ptr<RecordBox>> _open;
    std::map<std::string, BackgroundOpening> _opening;
    std::map<std::string, std::map<std::string, OpeningObserver>> _observers;  // by box, watcher
    std::function<void(const std::string&)> _console;
};

}  // namespace velastra::store
