/*
 * Merges three versions of a record by starting from the server's and laying the local changes
 * over it, so a field changed on both sides keeps the local value.
 */
#include "edit_merge.h"

#include "common/edit_bases.h"

namespace velastra::sync {

store::Value mergeEdit(std::string_view box, const store::Value& local, const store::Value& base,
                       const store::Value& server) {
    const store::Value seen = baseView(box, local);
    // A null base passes as a map without fields, so every local text field counts as changed.
    if (!local.isMap() || !server.isMap() || !(base.isMap() || base.isNull())) {
        return seen == base ? server : local;
    }
    const store::Map& mine = local.map();
    const store::Map& seenFields = seen.map();
    const store::Map none;
    const store::Map& was = base.isMap() ? base.map() : none;
    store::Map merged = server.map();
    for (const auto& [field, value] : mine) {
        if (!field.isText()) {
            continue;
        }
        const store::Value* before = was.get(field.text());
        const store::Value* now = seenFields.get(field.text());
        // A field missing from the base or from the local view cannot be shown unchanged, so the
        // local value wins.
        if (before == nullptr || now == nullptr || !(*before == *now)) {
            merged.set(field, value);
        }
    }
    for (const auto& [field, value] : was) {
        // Taken out here: out of the merged record too.
        if (field.isText() && mine.get(field.text()) == nullptr) {
            merged.remove(field.text());
        }
    }
    return store::Value(std::move(merged));
}

}  // namespace velastra::sync
