/*
 * Keeps rooms, their members and the digests of their tickets in SQLite tables, with one
 * long-lived prepared statement for nearly every operation. Opening a store applies the schema and
 * then prepares the statements in a fixed order, so that an operation finds its own by number. An
 * operation takes mutex_, binds its values, steps the statement and copies what it read into plain
 * rows before the lock goes. The lock is needed because bindings and the current row belong to the
 * shared statement, and two threads using one statement would mix them.
 */
#include "room_store.hpp"

#include <sqlite3.h>

#include <array>

#include "sqlite_db.hpp"

namespace vortana::services_host {

namespace {

// These lie in the account store's file and refer to its accounts, so that store opens it first.
constexpr std::string_view SCHEMA = R"sql(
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

// Each value is an index into both STATEMENT_TEXT and statements_, so a new statement needs its
// name and its text at the same position. A missing text still compiles and leaves an empty one at
// the end of the array, with the later names pointing at the wrong SQL.
enum StatementId : std::size_t {
    insert_room,
    select_room,
    update_state,
    update_process,
    select_processes,
    update_result,
    select_result,
    insert_member,
    select_members,
    select_member,
    delete_member,
    upsert_ticket,
    delete_expired_tickets,
    select_tickets,
    delete_tickets,
    select_listed,
    select_live_of,
    select_unclosed,
    statement_count
};

// RoomState and CloseReason are stored as their numbers; these orders are part of the file.
constexpr std::array<std::string_view, statement_count> STATEMENT_TEXT{
    "INSERT INTO rooms (code, room_id, creator, slots, bots, cooperative, solo, state, reason, "
    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)",
    "SELECT code, room_id, creator, slots, bots, cooperative, solo, state, reason, created_at "
    "FROM rooms WHERE code = ?1",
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

// Reads columns by position, so select_room, select_live_of and select_unclosed must list the same
// ten columns in this order.
RoomRow room_from(SqlStatement& s) {
    RoomRow r;
    r.code = s.column_text(0);
    r.room_id = s.column_text(1);
    r.creator = s.column_int(2);
    r.slots = s.column_int(3);
    r.bots = s.column_int(4);
    r.cooperative = s.column_int(5) != 0;
    r.solo = s.column_int(6) != 0;
    const std::int64_t state = s.column_int(7);
    // A number outside the enum reads as closed: a stored 7 gives RoomState::closed instead of a
    // value that no case handles. The bound 3 is the last RoomState and has to move when a state
    // is added.
    r.state = state >= 0 && state <= 3 ? static_cast<RoomState>(state) : RoomState::closed;
    const std::int64_t reason = s.column_int(8);
    // The same guard for the reason, whose last value is 4; a stored 9 reads as failed.
    r.reason = reason >= 0 && reason <= 4 ? static_cast<CloseReason>(reason) : CloseReason::failed;
    r.created_at = s.column_int(9);
    return r;
}

}  // namespace

// On failure the half-built store is destroyed on return, which also closes the database if it was
// opened. The accounts table must exist by now, because the query for listed rooms names it and
// SQLite refuses to prepare a statement on a missing table.
std::unique_ptr<RoomStore> RoomStore::open(const std::string& path, std::string* error) {
    std::unique_ptr<RoomStore> store(new RoomStore());
    store->db_ = open_database(path, SCHEMA, -1, error);
    if (!store->db_ || !store->prepare_all(error)) {
        return nullptr;
    }
    return store;
}

// The statements go before the connection, since SQLite does not close a connection that still has
// unfinalised statements.
RoomStore::~RoomStore() {
    statements_.clear();
    close_database(db_);
}

// Appends in array order, which is what makes statements_[insert_room] the insert. It stops at the
// first text that does not prepare, and open then gives up the whole store.
bool RoomStore::prepare_all(std::string* error) {
    for (const std::string_view sql : STATEMENT_TEXT) {
        sqlite3_stmt* stmt = SqlStatement::prepare(db_, sql, error);
        if (!stmt) {
            return false;
        }
        statements_.push_back(std::make_unique<SqlStatement>(stmt));
    }
    return true;
}

// The time is bound once, as ?10, and fills both created_at and updated_at. Port, pid and result
// start from the column defaults. A code already in use breaks the primary key, so the step does
// not end in SQLITE_DONE and the result is false.
bool RoomStore::create_room(const RoomRow& room, std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[insert_room];
    // Declared after the lock, so it is destroyed first and the statement is let go while mutex_
    // is still held. The other operations keep this order too.
    StatementReset reset{s};
    return s.text(1, room.code)
               .text(2, room.room_id)
               .integer(3, room.creator)
               .integer(4, room.slots)
               .integer(5, room.bots)
               .integer(6, room.cooperative ? 1 : 0)
               .integer(7, room.solo ? 1 : 0)
               .integer(8, static_cast<std::int64_t>(room.state))
               .integer(9, static_cast<std::int64_t>(room.reason))
               .integer(10, now)
               .step() == SQLITE_DONE;
}

// None stands for an unknown code and for a failed read alike.
std::optional<RoomRow> RoomStore::find_room(std::string_view code) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_room];
    StatementReset reset{s};
    if (s.text(1, code).step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return room_from(s);
}

// An UPDATE that matches no row also ends in SQLITE_DONE, so true says that the statement ran, not
// that the room exists. The step from the old state to the new one is not checked here. The time
// written is what live_rooms_of sorts by.
bool RoomStore::set_state(std::string_view code, RoomState state, CloseReason reason,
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

// Leaves updated_at alone, so starting or ending a process does not reorder the creator's rooms. A
// pid of 0 takes the room out of recorded_processes.
bool RoomStore::set_process(std::string_view code, int port, std::int64_t pid) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[update_process];
    StatementReset reset{s};
    return s.text(1, code).integer(2, port).integer(3, pid).step() == SQLITE_DONE;
}

std::vector<RoomStore::Process> RoomStore::recorded_processes() {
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

bool RoomStore::set_result(std::string_view code, std::string_view result_json) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[update_result];
    StatementReset reset{s};
    return s.text(1, code).text(2, result_json).step() == SQLITE_DONE;
}

// The empty text means either no such room or no result stored yet, as the column starts out
// empty.
std::string RoomStore::result(std::string_view code) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_result];
    StatementReset reset{s};
    return s.text(1, code).step() == SQLITE_ROW ? s.column_text(0) : std::string();
}

// The new member's place is the number of members already there: 0 for the first, 1 for the
// second. An account that is already a member keeps its place, name and joining time, and the call
// still returns true. The room's slots are not compared here.
bool RoomStore::add_member(std::string_view code, std::int64_t account, std::string_view name,
                           std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[insert_member];
    StatementReset reset{s};
    return s.text(1, code).integer(2, account).text(3, name).integer(4, now).step() == SQLITE_DONE;
}

// Sorted by place, which is joining order; an unknown room gives an empty list.
std::vector<RoomMemberRow> RoomStore::members(std::string_view code) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_members];
    StatementReset reset{s};
    std::vector<RoomMemberRow> out;
    s.text(1, code);
    while (s.step() == SQLITE_ROW) {
        out.push_back(RoomMemberRow{s.column_int(0), s.column_text(1)});
    }
    return out;
}

bool RoomStore::is_member(std::string_view code, std::int64_t account) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[select_member];
    StatementReset reset{s};
    return s.text(1, code).integer(2, account).step() == SQLITE_ROW;
}

// Works from a copy of the member list: with members 5, 8 and 9 and accounts {5, 9}, only 8 is
// deleted. Listed accounts that are not members are not added, and an empty list removes everyone.
// members() takes mutex_ itself, so the lock here covers single deletions and not the loop.
bool RoomStore::keep_members(std::string_view code, const std::vector<std::int64_t>& accounts) {
    bool ok = true;
    for (const RoomMemberRow& m : members(code)) {
        bool keep = false;
        for (const std::int64_t a : accounts) {
            keep = keep || a == m.account;
        }
        if (!keep) {
            std::lock_guard lock(mutex_);
            SqlStatement& s = *statements_[delete_member];
            StatementReset reset{s};
            // The step stands left of the &&, so this deletion runs even when an earlier one
            // failed.
            ok = s.text(1, code).integer(2, m.account).step() == SQLITE_DONE && ok;
        }
    }
    return ok;
}

// A second ticket for the same account and room overwrites the digest, name and expiry of the
// first, whose digest is then no longer found. A digest that already belongs to another row breaks
// the primary key and gives false.
bool RoomStore::put_ticket(std::string_view code, const TicketRow& ticket) {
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

std::vector<TicketRow> RoomStore::live_tickets(std::string_view code, std::int64_t now) {
    std::lock_guard lock(mutex_);
    {
        // Removes tickets with expires_at below now: at 1000, one that expires at 999 goes and one
        // that expires at 1000 still counts as live. The delete and the select share one hold of
        // the lock, so no other call on this store comes between them.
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

bool RoomStore::clear_tickets(std::string_view code) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[delete_tickets];
    StatementReset reset{s};
    return s.text(1, code).step() == SQLITE_DONE;
}

// Lobbies are listed for everyone, full ones included, but a started room only for its members,
// who may want to return to it. Solo rooms are left out, and the list ends at the 100 newest.
std::vector<ListedRoom> RoomStore::listed_rooms(std::int64_t account) {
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

// The shared body of the two lists below. The statement passed in must select the columns that
// room_from expects.
std::vector<RoomRow> RoomStore::rooms_of(std::size_t statement, std::int64_t a, std::int64_t b) {
    std::lock_guard lock(mutex_);
    SqlStatement& s = *statements_[statement];
    StatementReset reset{s};
    std::vector<RoomRow> out;
    s.integer(1, a).integer(2, b);
    while (s.step() == SQLITE_ROW) {
        out.push_back(room_from(s));
    }
    return out;
}

// Open or started rooms (state below 2), the most recently updated first.
std::vector<RoomRow> RoomStore::live_rooms_of(std::int64_t creator, bool solo) {
    return rooms_of(select_live_of, creator, solo ? 1 : 0);
}

// State below 3, so finished rooms are included. The query has no parameters and does not use the
// two zeros.
std::vector<RoomRow> RoomStore::unclosed_rooms() {
    return rooms_of(select_unclosed, 0, 0);
}

// A table name cannot be bound as a parameter and has to be joined into the SQL, so only the three
// names listed here get that far. Any other name gives -1, as does a failed query.
std::int64_t RoomStore::count_rows(std::string_view table) {
    constexpr std::array<std::string_view, 3> TABLES{"rooms", "room_members", "room_tickets"};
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
    // Reached after a failed prepare too, which leaves stmt null; finalising null does nothing.
    sqlite3_finalize(stmt);
    return n;
}

}  // namespace vortana::services_host
