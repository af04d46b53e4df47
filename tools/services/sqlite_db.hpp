// The services' SQLite plumbing shared by its stores: opening a database file in WAL mode with
// full syncs, running schema text, and prepared statements bound by index and reset after use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vortana::services_host {

// Opens or creates the file (WAL, synchronous=FULL, foreign keys on, a busy wait) and runs the
// schema text; a schema_version of 0 or more is stored as the file's user_version (one store
// owns it). nullptr with a reason on failure.
sqlite3* open_database(const std::string& path, std::string_view schema, int schema_version,
                       std::string* error);
void close_database(sqlite3* db);
bool exec_sql(sqlite3* db, const char* sql, std::string* error);

// One prepared statement; done() resets it and clears its bindings.
class SqlStatement {
  public:
    explicit SqlStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Prepared once and kept; nullptr with the reason in `error`.
    static sqlite3_stmt* prepare(sqlite3* db, std::string_view sql, std::string* error);

    SqlStatement& text(int index, std::string_view value);
    SqlStatement& integer(int index, std::int64_t value);
    int step();
    std::int64_t column_int(int index);
    std::string column_text(int index);
    void done();

  private:
    sqlite3_stmt* stmt_;
};

// Resets the statement when the scope ends, whichever way it ends.
struct StatementReset {
    SqlStatement& s;
    ~StatementReset() { s.done(); }
};

}  // namespace vortana::services_host
