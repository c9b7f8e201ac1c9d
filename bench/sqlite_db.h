#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace velastra::bench {

// One SQLite connection; every failure throws std::runtime_error with SQLite's message.
class SqliteDb {
public:
    explicit SqliteDb(const std::string& path);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void exec(const char* sql);
    sqlite3* handle() const { return _db; }

private:
    sqlite3* _db = nullptr;
};

// One prepared statement, reused across steps.
class SqliteStatement {
public:
    SqliteStatement(const SqliteDb& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindText(int index, std::string_view text);
    // True while a row is available; false once the statement is done.
    bool step();
    // Makes the statement ready to run again with new bindings.
    void reset();
    std::string_view columnText(int index) const;

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
};

}  // namespace velastra::bench
