/*
 * Owning wrappers over SQLite's C interface that turn error codes into exceptions. A statement
 * borrows its connection's handle, so it must be destroyed first. Bind, then step until false;
 * reset before running again.
 */
#include "sqlite_db.h"

#include <stdexcept>

namespace velastra::bench {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

SqliteDb::SqliteDb(const std::string& path) {
    const int result = sqlite3_open(path.c_str(), &_db);
    if (result != SQLITE_OK) {
        const std::string message = "Cannot open " + path + ": " + sqlite3_errstr(result);
        // The destructor does not run when a constructor throws, and SQLite usually gives a handle
        // even for a failed open, so it is closed here.
        sqlite3_close(_db);
        throw std::runtime_error(message);
    }
}

SqliteDb::~SqliteDb() {
    sqlite3_close(_db);
}

void SqliteDb::exec(const char* sql) {
    if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(_db, sql);
    }
}

SqliteStatement::SqliteStatement(const SqliteDb& db, const char* sql) : _db(db.handle()) {
    if (sqlite3_prepare_v2(_db, sql, -1, &_stmt, nullptr) != SQLITE_OK) {
        fail(_db, sql);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(_stmt);
}

void SqliteStatement::bindText(int index, std::string_view text) {
    // SQLITE_STATIC keeps the caller's pointer without copying, so the text must outlive the steps
    // that read it.
    if (sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_STATIC) != SQLITE_OK) {
        fail(_db, "bind");
    }
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(_stmt);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    fail(_db, "step");
}

void SqliteStatement::reset() {
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
}

std::string_view SqliteStatement::columnText(int index) const {
    // The view points into SQLite's own buffer, valid only until the next step, reset or finalize.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, index));
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(_stmt, index))};
}

}  // namespace velastra::bench
