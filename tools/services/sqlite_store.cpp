/*
 * Implements the account and room stores on one SQLite connection. Opening runs the schema and
 * then prepares every entry of a fixed statement list, whose positions the methods use as indexes.
 * The public methods that touch the connection take one mutex for their whole run, because both
 * the statements and the connection's last-change state are shared. Changes that depend on an
 * earlier read, or that span several rows, run inside an immediate transaction, and an early
 * return rolls them back.
 */
#include "sqlite_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>

#include "sqlite_db.hpp"

namespace vortana::services_host {

namespace {

// Written to the file on every open. The tables are created only if absent, so raising this number
// alone changes nothing in an existing file.
constexpr int SCHEMA_VERSION = 1;

// The same tables and columns as pg_store's; RoomState and CloseReason are stored as their
// numbers, so those orders are part of the file.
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
CREATE TABLE IF NOT EXISTS rooms (
    code TEXT PRIMARY KEY,
    room_id TEXT NOT NULL,
    creator INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    slots INTEGER NOT NULL,
    bots INTEGER NOT NULL,
    cooperative INTEGER NOT NULL,
    solo INTEGER NOT NULL,
    state INTEGER NOT NULL,
    reason INTEGER NOT NULL DEFAULT 0,
    port INTEGER NOT NULL DEFAULT 0,
    pid INTEGER NOT NULL DEFAULT 0,
    result TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS rooms_by_creator ON rooms(creator, solo, state);
CREATE TABLE IF NOT EXISTS room_members (
    code TEXT NOT NULL REFERENCES rooms(code) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    joined_at INTEGER NOT NULL,
    place INTEGER NOT NULL,
    PRIMARY KEY (code, account_id)
);
CREATE TABLE IF NOT EXISTS room_tickets (
    digest TEXT PRIMARY KEY,
    code TEXT NOT NULL REFERENCES rooms(code) ON DELETE CASCADE,
    account_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    UNIQUE (code, account_id)
);
)sql";

// The names count_rows accepts; a table added to the schema must be added here to be countable.
constexpr std::array<std::string_view, 6> TABLES{"accounts", "sessions",     "preferences",
                                                 "rooms",    "room_members", "room_tickets"};

// Each value is the position of its text in STATEMENT_TEXT and of its prepared statement in
// statements_. Insert or move entries in both lists together: a swapped pair still compiles and
// would run the wrong SQL.
enum StatementId : std::size_t {
    insert_account,
    select_account,
    insert_session,
    select_session,
    delete_session_row,
    // Sessions end at their expiry second: at now = 100 a session with expires_at 100 is deleted
    // here and already refused by select_session, which asks for expires_at > now.
    delete_expired,
    select_preference,
    upsert_preference,
    // A code that is already present makes this insert do nothing rather than fail, which
    // create_room detects by the change count. No statement here deletes rooms, so a closed room
    // keeps its code taken.
    insert_room,
    select_room,
    // Live means a state number below 2 in this and the other creator queries, so the order of
    // RoomState matters to the SQL as well as to the stored rows.
    count_live_rooms,
    replace_solo_rooms,
    update_state,
    update_process,
    select_processes,
    update_result,
    select_result,
    // The place is the member count at the time of insertion: the creator gets 0, the next to join
    // an untouched room gets 1, and select_members lists by it.
    insert_member,
    select_members,
    select_member,
    delete_member,
    // The conflict target is the pair of room and account, so a new ticket replaces the account's
    // earlier one in that room and the old digest no longer matches a row.
    upsert_ticket,
    // Unlike sessions, a ticket still counts in its expiry second: at now = 100 one with
    // expires_at 100 stays and one with 99 goes.
    delete_expired_tickets,
    select_tickets,
    delete_tickets,
    // Rooms in state 0 are listed to everyone, those in state 1 only to accounts that are members,
    // and solo rooms to nobody. Newest come first, with the code settling ties, up to 100 rows.
    select_listed,
    select_live_of,
    select_unclosed,
    statement_count
};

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
    "INSERT INTO rooms (code, room_id, creator, slots, bots, cooperative, solo, state, reason, "
    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10) "
    "ON CONFLICT(code) DO NOTHING",
    "SELECT code, room_id, creator, slots, bots, cooperative, solo, state, reason, created_at "
    "FROM rooms WHERE code = ?1",
    "SELECT COUNT(*) FROM rooms WHERE creator = ?1 AND solo = 0 AND state < 2",
    "UPDATE rooms SET state = 3, reason = 2, updated_at = ?2 WHERE creator = ?1 AND solo = 1 "
    "AND state < 2",
    "UPDATE rooms SET state = ?2, reason = ?3, updated_at = ?4 WHERE code = ?1",
    "UPDATE rooms SET port = ?2, pid = ?3 WHERE code = ?1",
    "SELECT code, port, pid FROM rooms WHERE pid != 0",
    "UPDATE rooms SET result = ?2 WHERE code = ?1",
    "SELECT result FROM rooms WHERE code = ?1",
    "INSERT INTO room_members (code, account_id, name, joined_at, place) VALUES (?1, ?2, ?3, ?4, "
    "(SELECT COUNT(*) FROM room_members WHERE code = ?1)) ON CONFLICT(code, account_id) DO NOTHING",
    "SELECT account_id, name FROM room_members WHERE code = ?1 ORDER BY place",
    "SELECT 1 FROM room_members WHERE code = ?1 AND account_id = ?2",
    "DELETE FROM room_members WHERE code = ?1 AND account_id = ?2",
    "INSERT INTO room_tickets (digest, code, account_id, name, expires_at) VALUES (?1, ?2, ?3, ?4, "
    "?5) ON CONFLICT(code, account_id) DO UPDATE SET digest = excluded.digest, name = "
    "excluded.name, expires_at = excluded.expires_at",
    "DELETE FROM room_tickets WHERE code = ?1 AND expires_at < ?2",
    "SELECT digest, account_id, name, expires_at FROM room_tickets WHERE code = ?1 ORDER BY "
    "account_id",
    "DELETE FROM room_tickets WHERE code = ?1",
    "SELECT r.code, a.username, (SELECT COUNT(*) FROM room_members m WHERE m.code = r.code), "
    "r.slots FROM rooms r JOIN accounts a ON a.id = r.creator WHERE r.solo = 0 AND (r.state = 0 "
    "OR (r.state = 1 AND EXISTS (SELECT 1 FROM room_members m WHERE m.code = r.code AND "
    "m.account_id = ?1))) ORDER BY r.created_at DESC, r.code LIMIT 100",
    "SELECT code, room_id, creator, slots, bots, cooperative, solo, state, reason, created_at "
    "FROM rooms WHERE creator = ?1 AND solo = ?2 AND state < 2 ORDER BY updated_at DESC, code",
    "SELECT code, room_id, creator, slots, bots, cooperative, solo, state, reason, created_at "
    "FROM rooms WHERE state < 3 ORDER BY code",
};

// Reads columns by position, so select_room, select_live_of and select_unclosed must keep the same
// ten columns in the same order.
RoomRow room_from(SqlStatement& s) {
    return room_row_of(s.column_text(0), s.column_text(1), s.column_int(2), s.column_int(3),
                       s.column_int(4), s.column_int(5), s.column_int(6), s.column_int(7),
                       s.column_int(8), s.column_int(9));
}

// An immediate transaction: the write lock is taken at its start, so what it reads stays true
// until it commits. Rolled back unless committed.
class Transaction {
  public:
    // If the write lock cannot be had within the busy wait, open_ stays false and the destructor
    // leaves the connection alone. Callers must test open() before they write, or their statements
    // would commit one by one.
    explicit Transaction(sqlite3* db) : db_(db), open_(exec_sql(db, "BEGIN IMMEDIATE", nullptr)) {}
    ~Transaction() {
        if (open_) {
            exec_sql(db_, "ROLLBACK", nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool open() const { return open_; }
    bool commit() {
        // Cleared first so that the destructor does not roll back a second time. A failed COMMIT
        // can leave the transaction open, and the explicit rollback below ends it so that the next
        // BEGIN can succeed.
        open_ = false;
        if (exec_sql(db_, "COMMIT", nullptr)) {
            return true;
        }
        exec_sql(db_, "ROLLBACK", nullptr);
        return false;
    }

  private:
    sqlite3* db_;
    bool open_;
};

}  // namespace

// Turns stored numbers into a RoomRow. Flags accept any nonzero value as true, and the enum
// numbers are checked before the cast.
RoomRow room_row_of(std::string code, std::string room_id, std::int64_t creator, std::int64_t slots,
                    std::int64_t bots, std::int64_t cooperative, std::int64_t solo,
                    std::int64_t state, std::int64_t reason, std::int64_t created_at) {
    RoomRow r;
    r.code = std::move(code);
    r.room_id = std::move(room_id);
    r.creator = creator;
    r.slots = slots;
    r.bots = bots;
    r.cooperative = cooperative != 0;
    r.solo = solo != 0;
    // A number outside the known range reads as closed, so a row with state 7, say, is not taken
    // for a live room; an unknown reason likewise reads as failed. The bounds 3 and 4 must follow
    // the enums when those grow.
    r.state = state >= 0 && state <= 3 ? static_cast<RoomState>(state) : RoomState::closed;
    r.reason = reason >= 0 && reason <= 4 ? static_cast<CloseReason>(reason) : CloseReason::failed;
    r.created_at = created_at;
    return r;
}

// Gives callers that need only the account side the same full store behind the narrower interface.
// Each call opens a connection of its own with its own mutex, so two stores on one path are
// coordinated by SQLite's file locks alone.
std::unique_ptr<AccountStore> AccountStore::open(const std::string& path, std::string* error) {
    return SqliteStore::open(path, error);
}

std::unique_ptr<RoomStore> RoomStore::open(const std::string& path, std::string* error) {
    return SqliteStore::open(path, error);
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, std::string* error) {
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->db_ = open_database(path, SCHEMA, SCHEMA_VERSION, error);
    // The tables must exist before the statements can be prepared, so the order of the two tests
    // matters. On failure the store's destructor releases whatever was already prepared and closes
    // the connection.
    if (!store->db_ || !store->prepare_all(error)) {
        return nullptr;
    }
    return store;
}

SqliteStore::~SqliteStore() {
    // The statements are finalized before the close, which SQLite would otherwise refuse, leaving
    // the connection open.
    statements_.clear();
    close_database(db_);
}

bool SqliteStore::prepare_all(std::string* error) {
    for (const std::string_view sql : STATEMENT_TEXT) {
        sqlite3_stmt* stmt = SqlStatement::prepare(db_, sql, error);
        if (!stmt) {
            return false;
        }
        // Appending in list order is what makes StatementId a valid index into statements_.
        statements_.push_back(std::make_unique<SqlStatement>(stmt));
    }
    return true;
}

// Relies on the unique username_key rather than on a lookup beforehand, so two registrations of
// the same key cannot both succeed, even from separate connections.
CreateResult SqliteStore::create_account(std::string_view username, std::string_view key,
                                         std::string_view password_hash, std::int64_t now,
                                         std::int64_t* id) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[insert_account];
    StatementReset reset{s};
    const int rc = s.text(1, username).text(2, key).text(3, password_hash).integer(4, now).step();
    if (rc == SQLITE_DONE) {
        // The row id is kept per connection; holding the mutex ensures that it belongs to this
        // insert. On failure *id is left untouched.
        if (id) {
            *id = sqlite3_last_insert_rowid(db_);
        }
        return CreateResult::created;
    }
    // Only a uniqueness violation means the name is taken. Any other error, such as a full disk or
    // a lock held too long, is reported as failed.
    return sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ? CreateResult::taken
                                                                     : CreateResult::failed;
}

std::optional<StoredAccount> SqliteStore::find_account(std::string_view key) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_account];
    StatementReset reset{s};
    if (s.text(1, key).step() != SQLITE_ROW) {
        return std::nullopt;
    }
    // The columns are copied into the result before the reset runs at scope end; after it they
    // could no longer be read. The key is unique, so one step is enough.
    return StoredAccount{s.column_int(0), s.column_text(1), s.column_text(2)};
}

// Returns false for a digest already stored and for an account that does not exist, since foreign
// keys are enforced.
bool SqliteStore::create_session(std::string_view token_digest, std::int64_t account_id,
                                 std::int64_t now, std::int64_t expires_at) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[insert_session];
    StatementReset reset{s};
    return s.text(1, token_digest)
               .integer(2, account_id)
               .integer(3, now)
               .integer(4, expires_at)
               .step() == SQLITE_DONE;
}

std::optional<SessionUser> SqliteStore::session_user(std::string_view token_digest,
                                                     std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_session];
    StatementReset reset{s};
    if (s.text(1, token_digest).integer(2, now).step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return SessionUser{s.column_int(0), s.column_text(1)};
}

bool SqliteStore::delete_session(std::string_view token_digest) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[delete_session_row];
    StatementReset reset{s};
    // A DELETE that matches nothing also ends in SQLITE_DONE, so the change count tells whether a
    // session was there.
    return s.text(1, token_digest).step() == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

void SqliteStore::delete_expired_sessions(std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[delete_expired];
    StatementReset reset{s};
    // The outcome is dropped: session_user checks the expiry itself, so rows left behind by a
    // failure are still refused.
    s.integer(1, now).step();
}

bool SqliteStore::tutorial_hidden(std::int64_t account_id) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_preference];
    StatementReset reset{s};
    // An account without a preference row gets false, the same as the column's default of 0, and
    // so does a failed read.
    return s.integer(1, account_id).step() == SQLITE_ROW && s.column_int(0) != 0;
}

bool SqliteStore::set_tutorial_hidden(std::int64_t account_id, bool hidden) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[upsert_preference];
    StatementReset reset{s};
    return s.integer(1, account_id).integer(2, hidden ? 1 : 0).step() == SQLITE_DONE;
}

std::int64_t SqliteStore::count_rows(std::string_view table) {
    // Table names cannot be bound; only the known tables are accepted.
    if (std::find(TABLES.begin(), TABLES.end(), table) == TABLES.end()) {
        // -1 stands for an unknown table and for a failed query, which keeps both apart from an
        // empty table's 0.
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
    sqlite3_finalize(stmt);
    return n;
}

// SQLite answers a single row "ok" for a sound file and rows describing the problems otherwise, so
// the first row decides. The mutex is held throughout, so other calls on this store wait for the
// check, which grows with the file.
bool SqliteStore::intact() {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* stmt = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(stmt, 0);
        ok = text && std::string_view(reinterpret_cast<const char*>(text)) == "ok";
    }
    sqlite3_finalize(stmt);
    return ok;
}

// Applies the creator's limit, inserts the room and seats its creator in one transaction. A return
// before the commit undoes all of it: when a solo room's code is taken, the earlier solo room that
// was just closed is live again. The lock is declared before the transaction, so a rollback
// finishes before the mutex is released.
NewRoom SqliteStore::create_room(const RoomRow& room, std::string_view creator_name,
                                 std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.open()) {
        return NewRoom::failed;
    }
    // A new solo room takes the place of the creator's live ones, whereas a shared room is refused
    // while the creator has another live one. Finding no solo room to close is not an error.
    if (room.solo) {
        SqlStatement& s = *statements_[replace_solo_rooms];
        StatementReset reset{s};
        if (s.integer(1, room.creator).integer(2, now).step() != SQLITE_DONE) {
            return NewRoom::failed;
        }
    } else {
        SqlStatement& s = *statements_[count_live_rooms];
        StatementReset reset{s};
        if (s.integer(1, room.creator).step() != SQLITE_ROW) {
            return NewRoom::failed;
        }
        if (s.column_int(0) > 0) {
            return NewRoom::existing;
        }
    }
    {
        SqlStatement& s = *statements_[insert_room];
        StatementReset reset{s};
        if (s.text(1, room.code)
                .text(2, room.room_id)
                .integer(3, room.creator)
                .integer(4, room.slots)
                .integer(5, room.bots)
                .integer(6, room.cooperative ? 1 : 0)
                .integer(7, room.solo ? 1 : 0)
                .integer(8, static_cast<std::int64_t>(room.state))
                .integer(9, static_cast<std::int64_t>(room.reason))
                .integer(10, now)
                .step() != SQLITE_DONE) {
            return NewRoom::failed;
        }
        // Zero changes means the code was in use. The caller gets a distinct answer, and nothing
        // of this attempt is kept.
        if (sqlite3_changes(db_) == 0) {
            return NewRoom::code_taken;
        }
    }
    {
        // Has to follow the room insert, since room_members.code refers to the rooms table.
        SqlStatement& s = *statements_[insert_member];
        StatementReset reset{s};
        if (s.text(1, room.code)
                .integer(2, room.creator)
                .text(3, creator_name)
                .integer(4, now)
                .step() != SQLITE_DONE) {
            return NewRoom::failed;
        }
    }
    return tx.commit() ? NewRoom::created : NewRoom::failed;
}

// Takes no lock itself: callers hold mutex_, as find_room and take_seat do, because the shared
// select_room statement can serve only one use at a time.
std::optional<RoomRow> SqliteStore::find_room_locked(std::string_view code) {
    SqlStatement& s = *statements_[select_room];
    StatementReset reset{s};
    if (s.text(1, code).step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return room_from(s);
}

std::optional<RoomRow> SqliteStore::find_room(std::string_view code) {
    std::lock_guard lock(mutex_);
    return find_room_locked(code);
}

// Writes the state without looking at the current one, so the order of transitions is up to the
// caller. A code that matches no room still returns true; false means the statement failed.
bool SqliteStore::set_state(std::string_view code, RoomState state, CloseReason reason,
                            std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[update_state];
    StatementReset reset{s};
    return s.text(1, code)
               .integer(2, static_cast<std::int64_t>(state))
               .integer(3, static_cast<std::int64_t>(reason))
               .integer(4, now)
               .step() == SQLITE_DONE;
}

// Setting pid to 0 takes the room out of recorded_processes. Neither this nor set_result touches
// updated_at, so they do not affect the order of live_rooms_of.
bool SqliteStore::set_process(std::string_view code, int port, std::int64_t pid) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[update_process];
    StatementReset reset{s};
    return s.text(1, code).integer(2, port).integer(3, pid).step() == SQLITE_DONE;
}

std::vector<RoomStore::Process> SqliteStore::recorded_processes() {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_processes];
    StatementReset reset{s};
    std::vector<Process> out;
    while (s.step() == SQLITE_ROW) {
        out.push_back(
            Process{s.column_text(0), static_cast<int>(s.column_int(1)), s.column_int(2)});
    }
    return out;
}

bool SqliteStore::set_result(std::string_view code, std::string_view result_json) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[update_result];
    StatementReset reset{s};
    return s.text(1, code).text(2, result_json).step() == SQLITE_DONE;
}

// An unknown code, a room without a stored result and a failed read all give an empty string.
std::string SqliteStore::result(std::string_view code) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_result];
    StatementReset reset{s};
    return s.text(1, code).step() == SQLITE_ROW ? s.column_text(0) : std::string();
}

// Seats an account or says why not. The checks and the insert share one immediate transaction, so
// two accounts competing for the last seat cannot both pass the count, even through different
// connections.
Seat SqliteStore::take_seat(std::string_view code, std::int64_t account, std::string_view name,
                            std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.open()) {
        return Seat::failed;
    }
    const auto room = find_room_locked(code);
    if (!room || room->state == RoomState::finished || room->state == RoomState::closed) {
        return Seat::gone;
    }
    {
        SqlStatement& s = *statements_[select_member];
        StatementReset reset{s};
        // Tested before the started check, so a member can return to a room that has started while
        // a newcomer is turned away. Nothing was written yet, so the rollback on return has
        // nothing to undo.
        if (s.text(1, code).integer(2, account).step() == SQLITE_ROW) {
            return Seat::seated;
        }
    }
    if (room->state == RoomState::started) {
        return Seat::started;
    }
    // With 4 slots and 4 members, 4 >= 4 means full; bots are not part of this count. A solo room
    // holds just its creator, who was already answered above, so anyone else finds it full.
    if (room->solo || static_cast<std::int64_t>(members_locked(code).size()) >= room->slots) {
        return Seat::full;
    }
    SqlStatement& s = *statements_[insert_member];
    StatementReset reset{s};
    if (s.text(1, code).integer(2, account).text(3, name).integer(4, now).step() != SQLITE_DONE) {
        return Seat::failed;
    }
    return tx.commit() ? Seat::seated : Seat::failed;
}

// Needs mutex_ held by the caller, like find_room_locked. Returning copies lets keep_members
// delete rows while it walks the list, with no SELECT still running on the table.
std::vector<RoomMemberRow> SqliteStore::members_locked(std::string_view code) {
    SqlStatement& s = *statements_[select_members];
    StatementReset reset{s};
    std::vector<RoomMemberRow> out;
    // Bound once before the loop, as bindings last from step to step until the reset.
    s.text(1, code);
    while (s.step() == SQLITE_ROW) {
        out.push_back(RoomMemberRow{s.column_int(0), s.column_text(1)});
    }
    return out;
}

std::vector<RoomMemberRow> SqliteStore::members(std::string_view code) {
    std::lock_guard lock(mutex_);
    return members_locked(code);
}

// Removes the members not named in the list, all or none. With members 1, 2, 3 and the list 1, 3,
// 9, only 2 is deleted; 9 is ignored rather than added. An empty list removes everyone.
bool SqliteStore::keep_members(std::string_view code, const std::vector<std::int64_t>& accounts) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.open()) {
        return false;
    }
    for (const RoomMemberRow& m : members_locked(code)) {
        if (std::find(accounts.begin(), accounts.end(), m.account) == accounts.end()) {
            SqlStatement& s = *statements_[delete_member];
            // Scoped to one iteration, so the statement is reset before the next member is bound.
            StatementReset reset{s};
            if (s.text(1, code).integer(2, m.account).step() != SQLITE_DONE) {
                return false;
            }
        }
    }
    return tx.commit();
}

// The room must exist, or the foreign key makes this return false. A digest already used for a
// different room or account also fails, since the upsert covers only the room and account pair.
bool SqliteStore::put_ticket(std::string_view code, const TicketRow& ticket) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[upsert_ticket];
    StatementReset reset{s};
    return s.text(1, ticket.digest)
               .text(2, code)
               .integer(3, ticket.account)
               .text(4, ticket.name)
               .integer(5, ticket.expires)
               .step() == SQLITE_DONE;
}

std::vector<TicketRow> SqliteStore::live_tickets(std::string_view code, std::int64_t now) {
    std::lock_guard lock(mutex_);
    {
        // The select below has no expiry condition, so this delete is what keeps old tickets out
        // of the result and must come first. Its inner scope resets it before the select starts.
        SqlStatement& s = *statements_[delete_expired_tickets];
        StatementReset reset{s};
        s.text(1, code).integer(2, now).step();
    }
    SqlStatement& s = *statements_[select_tickets];
    StatementReset reset{s};
    std::vector<TicketRow> out;
    s.text(1, code);
    while (s.step() == SQLITE_ROW) {
        out.push_back(
            TicketRow{s.column_text(0), s.column_int(1), s.column_text(2), s.column_int(3)});
    }
    return out;
}

bool SqliteStore::clear_tickets(std::string_view code) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[delete_tickets];
    StatementReset reset{s};
    // True also when the room had no tickets.
    return s.text(1, code).step() == SQLITE_DONE;
}

// The account only decides which state 1 rooms are visible; state 0 rooms appear whoever asks.
std::vector<ListedRoom> SqliteStore::listed_rooms(std::int64_t account) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_listed];
    StatementReset reset{s};
    std::vector<ListedRoom> out;
    s.integer(1, account);
    while (s.step() == SQLITE_ROW) {
        out.push_back(
            ListedRoom{s.column_text(0), s.column_text(1), s.column_int(2), s.column_int(3)});
    }
    return out;
}

// Shared by the queries that return whole room rows; the statement passed in must select the
// columns room_from reads.
std::vector<RoomRow> SqliteStore::rooms_of(std::size_t statement, std::int64_t a, std::int64_t b) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[statement];
    StatementReset reset{s};
    std::vector<RoomRow> out;
    // select_unclosed has no parameters, so for it SQLite rejects both binds with a range error
    // that integer() ignores, and the query runs unaffected.
    s.integer(1, a).integer(2, b);
    while (s.step() == SQLITE_ROW) {
        out.push_back(room_from(s));
    }
    return out;
}

// The most recently updated room comes first; for solo rooms and shared ones alike, live means
// state 0 or 1.
std::vector<RoomRow> SqliteStore::live_rooms_of(std::int64_t creator, bool solo) {
    return rooms_of(select_live_of, creator, solo ? 1 : 0);
}

std::vector<RoomRow> SqliteStore::unclosed_rooms() {
    // Covers every creator and both kinds of room, and goes one state further than live_rooms_of
    // by including state 2. The two zeros are placeholders.
    return rooms_of(select_unclosed, 0, 0);
}

}  // namespace vortana::services_host
