/*
 * Turns a box file's bytes into text for the tool: one command prints the live entries as JSON
 * lines, the other the counts. Both first replay the whole file through one helper, which reports
 * an unreadable entry on `err` and returns nothing, so callers then only pick the exit status.
 */
#include "box_commands.h"

#include <optional>
#include <string>

#include "box_log.h"
#include "store/store_error.h"
#include "value_json.h"

namespace velastra::tools {
namespace {

std::optional<BoxLog> replayOrReport(store::ByteView file, std::ostream& err) {
    try {
        return replayBoxFile(file);
    } catch (const UnreadableEntry& error) {
        err << "velastra-box: entry at byte " << error.offset() << ": " << error.what() << '\n';
        return std::nullopt;
    }
}

}  // namespace

int dumpBox(store::ByteView file, std::ostream& out, std::ostream& err) {
    const auto log = replayOrReport(file, err);
    if (!log) {
        return kExitUnreadableEntry;
    }
    for (const auto& [key, entry] : log->live) {
        store::Value value;
        try {
            // The value's offset counts from the start of its entry, so the two are added: an
            // entry at 100 with value offset 20 is decoded from byte 120.
            value = store::decodeValue(
                file.subspan(entry.offset + entry.layout.valueOffset, entry.layout.valueLength));
        } catch (const store::StoreError& error) {
            err << "velastra-box: entry at byte " << entry.offset << ": " << error.what() << '\n';
            return kExitUnreadableEntry;
        }
        out << "{\"key\": ";
        writeJson(out, key);
        out << ", \"value\": ";
        writeJson(out, value);
        out << "}\n";
    }
    // Flushed first so that the entries come out ahead of the damage notice when both streams
    // share a terminal.
    out.flush();
    if (log->damagedAt) {
        err << "damaged tail at byte " << *log->damagedAt << '\n';
    }
    return kExitOk;
}

int statBox(store::ByteView file, std::ostream& out, std::ostream& err) {
    const auto log = replayOrReport(file, err);
    if (!log) {
        return kExitUnreadableEntry;
    }
    out << "entries read: " << log->entries << '\n'
        << "live keys: " << log->live.size() << '\n'
        << "superseded: " << log->superseded << '\n'
        << "tombstones: " << log->tombstones << '\n'
        << "file bytes: " << log->fileBytes << '\n';
    // A damaged tail still exits with kExitOk.
    if (log->damagedAt) {
        out << "damaged tail at byte: " << *log->damagedAt << '\n';
    }
    return kExitOk;
}

}  // namespace velastra::tools
