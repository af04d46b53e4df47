/*
 * Opens and configures a SQLite connection and wraps prepared statements for reuse. A raw handle
 * from prepare passes to an SqlStatement, which finalizes it; a use then binds by index, steps,
 * reads columns and ends with done.
 */
#include "sqlite_db.hpp"

#include <sqlite3.h>

namespace vortana::services_host {

bool exec_sql(sqlite3* db, const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        if (error) {
            *error = message ? message : "sqlite error";
        }
        // SQLite allocated the message, so it is copied above before being freed here; freeing
        // null does nothing.
        sqlite3_free(message);
        return false;
    }
    return true;
}

sqlite3* open_database(const std::string& path, std::string_view schema, int schema_version,
                       std::string* error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        if (error) {
            *error = db ? sqlite3_errmsg(db) : "cannot open the database";
        }
        // A failed open usually still yields a handle, which must be closed, and only after its
        // error text was read.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    // WAL keeps readers off the writer's lock; FULL syncs every commit, so what was answered as
    // stored survives a crash of the process or the machine.
    const bool ok =
        exec_sql(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;",
                 error) &&
        exec_sql(db, std::string(schema).c_str(), error) &&
        (schema_version < 0 ||
         exec_sql(db, ("PRAGMA user_version=" + std::to_string(schema_version)).c_str(), error));
    if (!ok) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

void close_database(sqlite3* db) {
    if (db) {
        // SQLite refuses to close while statements are unfinalized, so owners destroy their
        // SqlStatements first.
        sqlite3_close(db);
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(stmt_);
}

sqlite3_stmt* SqlStatement::prepare(sqlite3* db, std::string_view sql, std::string* error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK) {
        if (error) {
            *error = sqlite3_errmsg(db);
        }
        return nullptr;
    }
    return stmt;
}

SqlStatement& SqlStatement::text(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

SqlStatement& SqlStatement::integer(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

int SqlStatement::step() {
    return sqlite3_step(stmt_);
}

std::int64_t SqlStatement::column_int(int index) {
    return sqlite3_column_int64(stmt_, index);
}

std::string SqlStatement::column_text(int index) {
    const auto* text = sqlite3_column_text(stmt_, index);
    // Asked after the text call, so the size is that of the UTF-8 form; SQL NULL becomes an empty
    // string.
    const int size = sqlite3_column_bytes(stmt_, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                : std::string();
}

void SqlStatement::done() {
    // Reset alone keeps the bound values, hence the second call.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

}  // namespace vortana::services_host
