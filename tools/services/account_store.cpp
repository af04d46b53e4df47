/*
 * Keeps accounts, sessions and tutorial preferences in one SQLite database through a fixed set of
 * statements prepared once at opening. Each operation on them takes the mutex, picks its statement
 * by StatementId, binds, steps and reads the row before the statement is reset. The lock is needed
 * because all threads share one connection and the same statement objects. Times come from the
 * caller as plain integers, so expiry depends on the `now` passed in.
 */
#include "account_store.hpp"

#include <sqlite3.h>

#include <array>

#include "sqlite_db.hpp"

namespace vortana::services_host {

namespace {

constexpr int SCHEMA_VERSION = 1;

// The UNIQUE on username_key is what settles two registrations of one name; no query looks first.
// The cascades act only while foreign-key enforcement is on for the connection.
constexpr std::string_view SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    username TEXT NOT NULL,
    username_key TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
    token_digest TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_expiry ON sessions(expires_at);
CREATE TABLE IF NOT EXISTS preferences (
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    tutorial_hidden INTEGER NOT NULL DEFAULT 0
);
)sql";

// The statements, by index into statements_.
enum StatementId : std::size_t {
    // These values index both STATEMENT_TEXT and statements_, so a new statement goes at the same
    // position in the enum and in the text array.
    insert_account,
    select_account,
    insert_session,
    select_session,
    delete_session_row,
    delete_expired,
    select_preference,
    upsert_preference,
    statement_count
};

// Lookup and clean-up split the time line without a gap: a session with expires_at 100 is valid at
// 99, and at 100 it is both refused and deletable. A text missing at the end would still compile,
// as an empty string.
constexpr std::array<std::string_view, statement_count> STATEMENT_TEXT{
    "INSERT INTO accounts (username, username_key, password_hash, created_at) "
    "VALUES (?1, ?2, ?3, ?4)",
    "SELECT id, username, password_hash FROM accounts WHERE username_key = ?1",
    "INSERT INTO sessions (token_digest, account_id, created_at, expires_at) "
    "VALUES (?1, ?2, ?3, ?4)",
    "SELECT a.id, a.username FROM sessions s JOIN accounts a ON a.id = s.account_id "
    "WHERE s.token_digest = ?1 AND s.expires_at > ?2",
    "DELETE FROM sessions WHERE token_digest = ?1",
    "DELETE FROM sessions WHERE expires_at <= ?1",
    "SELECT tutorial_hidden FROM preferences WHERE account_id = ?1",
    "INSERT INTO preferences (account_id, tutorial_hidden) VALUES (?1, ?2) "
    "ON CONFLICT(account_id) DO UPDATE SET tutorial_hidden = excluded.tutorial_hidden",
};

}  // namespace

std::unique_ptr<AccountStore> AccountStore::open(const std::string& path, std::string* error) {
    std::unique_ptr<AccountStore> store(new AccountStore());
    // On failure of either step the local store is destroyed on return, so a half-prepared store
    // never reaches the caller.
    store->db_ = open_database(path, SCHEMA, SCHEMA_VERSION, error);
    if (!store->db_ || !store->prepare_all(error)) {
        return nullptr;
    }
    return store;
}

AccountStore::~AccountStore() {
    // Statements go before the connection, since SQLite does not fully close a connection that
    // still has unfinalised ones.
    statements_.clear();
    close_database(db_);
}

bool AccountStore::prepare_all(std::string* error) {
    for (const std::string_view sql : STATEMENT_TEXT) {
        sqlite3_stmt* stmt = SqlStatement::prepare(db_, sql, error);
        if (!stmt) {
            return false;
        }
        // Pushing in array order is what makes a StatementId valid as an index here.
        statements_.push_back(std::make_unique<SqlStatement>(stmt));
    }
    return true;
}

CreateResult AccountStore::create_account(std::string_view username, std::string_view key,
                                          std::string_view password_hash, std::int64_t now,
                                          std::int64_t* id) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[insert_account];
    // Declared after the lock, so it is destroyed before the mutex is released, on every return
    // path. The other operations rely on the same order.
    StatementReset reset{s};
    const int rc = s.text(1, username).text(2, key).text(3, password_hash).integer(4, now).step();
    // The row id read below belongs to the connection's latest insert, so it must be fetched under
    // the same lock.
    if (rc == SQLITE_DONE) {
        if (id) {
            *id = sqlite3_last_insert_rowid(db_);
        }
        return CreateResult::created;
    }
    // Only username_key has a UNIQUE constraint in this table, so this code means the name is in
    // use. Any other error is reported as failed.
    return sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ? CreateResult::taken
                                                                     : CreateResult::failed;
}

std::optional<StoredAccount> AccountStore::find_account(std::string_view key) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_account];
    StatementReset reset{s};
    if (s.text(1, key).step() != SQLITE_ROW) {
        return std::nullopt;
    }
    // The row is read while the statement still stands on it; the reset runs after the return
    // value is built.
    return StoredAccount{s.column_int(0), s.column_text(1), s.column_text(2)};
}

bool AccountStore::create_session(std::string_view token_digest, std::int64_t account_id,
                                  std::int64_t now, std::int64_t expires_at) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[insert_session];
    StatementReset reset{s};
    // A token digest that already exists breaks the primary key and returns false, leaving the
    // first session as it was.
    return s.text(1, token_digest)
               .integer(2, account_id)
               .integer(3, now)
               .integer(4, expires_at)
               .step() == SQLITE_DONE;
}

std::optional<SessionUser> AccountStore::session_user(std::string_view token_digest,
                                                      std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_session];
    StatementReset reset{s};
    // An unknown token and an expired one give the same empty result.
    if (s.text(1, token_digest).integer(2, now).step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return SessionUser{s.column_int(0), s.column_text(1)};
}

bool AccountStore::delete_session(std::string_view token_digest) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[delete_session_row];
    StatementReset reset{s};
    // A DELETE that matches nothing also ends in SQLITE_DONE, so the change count tells whether a
    // session was there.
    return s.text(1, token_digest).step() == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

void AccountStore::delete_expired_sessions(std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[delete_expired];
    StatementReset reset{s};
    // The result can be ignored: session_user checks the expiry itself, so rows left behind by a
    // failed run still admit nobody.
    s.integer(1, now).step();
}

bool AccountStore::tutorial_hidden(std::int64_t account_id) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_preference];
    StatementReset reset{s};
    // An account without a row reads as false, matching the column's default; so does a failed
    // query.
    return s.integer(1, account_id).step() == SQLITE_ROW && s.column_int(0) != 0;
}

bool AccountStore::set_tutorial_hidden(std::int64_t account_id, bool hidden) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[upsert_preference];
    StatementReset reset{s};
    return s.integer(1, account_id).integer(2, hidden ? 1 : 0).step() == SQLITE_DONE;
}

std::int64_t AccountStore::count_rows(std::string_view table) {
    // Table names cannot be bound; only the known tables are accepted.
    constexpr std::array<std::string_view, 3> TABLES{"accounts", "sessions", "preferences"};
    // The name is spliced into the SQL below, so this exact match must come first.
    bool known = false;
    for (const auto t : TABLES) {
        known = known || t == table;
    }
    if (!known) {
        return -1;
    }
    std::lock_guard lock(mutex_);
    const std::string sql = "SELECT COUNT(*) FROM " + std::string(table);
    sqlite3_stmt* stmt = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        n = sqlite3_column_int64(stmt, 0);
    }
    // Finalising a null statement does nothing, so this also serves the path where preparing
    // failed.
    sqlite3_finalize(stmt);
    return n;
}

bool AccountStore::intact() {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* stmt = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        // SQLite answers with the single row "ok" when it finds no damage and with descriptions of
        // the problems otherwise, so the first row is enough.
        const auto* text = sqlite3_column_text(stmt, 0);
        ok = text && std::string_view(reinterpret_cast<const char*>(text)) == "ok";
    }
    sqlite3_finalize(stmt);
    return ok;
}

}  // namespace vortana::services_host
