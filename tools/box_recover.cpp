/*
 * Merges the readable entries of several box files into one new file. The inputs are all loaded
 * first, then replayed in turn through one BoxHistory, so what a later input holds for a key acts
 * on what earlier ones left. The map keeps only positions into the loaded files; the surviving
 * byte ranges are copied from there unchanged, in the order they were met, and written in one go
 * at the end.
 */
#include "box_recover.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "box_commands.h"
#include "box_files.h"
#include "store/box_history.h"
#include "store/key.h"

namespace velastra::tools {
namespace {

// The entry in force for a key: where its bytes are and when it was met, so that the output
// keeps the order in which the entries were written.
struct Found {
    std::uint64_t order = 0;
    std::size_t input = 0;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
};

// With an error_code, a path that cannot be resolved gives false instead of an exception.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

int recoverBoxes(const std::vector<std::string>& inputs, const std::string& output,
                 std::ostream& out, std::ostream& err) {
    std::error_code ec;
    if (std::filesystem::exists(output, ec)) {
        err << "velastra-box: " << output << " already exists; recover writes a new file only\n";
        return kExitUsage;
    }
    std::vector<store::Bytes> files;
    files.reserve(inputs.size());
    for (const std::string& input : inputs) {
        if (sameFile(input, output)) {
            err << "velastra-box: the output must not be one of the inputs\n";
            return kExitUsage;
        }
        auto bytes = readWholeFile(input, err);
        if (!bytes) {
            return kExitUsage;
        }
        files.push_back(std::move(*bytes));
    }

    std::map<store::Key, Found, store::KeyLess> live;
    std::uint64_t order = 0;
    // Declared outside the loop because the lambda below captures it by reference: each Found must
    // carry the index of the file being salvaged at that moment.
    std::size_t input = 0;
    store::LiveMap<Found> liveSet(live, [&](const store::HistoryEntry& entry) {
        return Found{order++, input, entry.offset, entry.length()};
    });
    store::BoxHistory history(liveSet);
    for (; input < files.size(); ++input) {
        const store::SalvageCount count = history.salvage(files[input]);
        out << inputs[input] << ": " << count.entries << " entries read";
        if (count.damagedRegions > 0) {
            out << ", " << count.damagedBytes << " damaged bytes skipped in "
                << count.damagedRegions << " places";
        }
        if (count.unreadable > 0) {
            out << ", " << count.unreadable << " entries with unreadable values left out";
        }
        out << '\n';
    }

    // The map runs in key order, so the entries are sorted back by `order`. The pointers stay
    // valid because `live` no longer changes.
    std::vector<const Found*> kept;
    kept.reserve(live.size());
    for (const auto& [key, found] : live) {
        kept.push_back(&found);
    }
    std::sort(kept.begin(), kept.end(),
              [](const Found* a, const Found* b) { return a->order < b->order; });
    store::Bytes box;
    for (const Found* found : kept) {
        // An entry at offset 40 with length 25 contributes bytes 40 to 64 of its own input.
        const auto& file = files[found->input];
        box.insert(box.end(), file.begin() + static_cast<std::ptrdiff_t>(found->offset),
                   file.begin() + static_cast<std::ptrdiff_t>(found->offset + found->length));
    }
    if (!writeNewFile(output, box, err)) {
        return kExitUsage;
    }
    out << output << ": " << kept.size() << " live entries written\n";
    return kExitOk;
}

}  // namespace velastra::tools
