// The room service's tables in the services' database: rooms (code, settings, life state,
// the port and process of a running room, the result once read), their members in joining
// order, and the digests of the admission tickets with their expiry. Statements are prepared
// once with bound parameters; one connection under a lock serves callers on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace vortana::services_host {

class SqlStatement;

// Where a room is in its life. A closed room keeps why it closed, which is what callers are told.
enum class RoomState { open, started, finished, closed };
enum class CloseReason { none, finished, replaced, idle, failed };

struct RoomRow {
    std::string code;
    std::string room_id;
    std::int64_t creator = 0;
    std::int64_t slots = 2;
    std::int64_t bots = 0;
    bool cooperative = false;
    bool solo = false;
    RoomState state = RoomState::open;
    CloseReason reason = CloseReason::none;
    std::int64_t created_at = 0;
};

struct RoomMemberRow {
    std::int64_t account = 0;
    std::string name;
};

struct TicketRow {
    std::string digest;
    std::int64_t account = 0;
    std::string name;
    std::int64_t expires = 0;
};

// A row of the open-room list.
struct ListedRoom {
    std::string code;
    std::string creator_name;
    std::int64_t players = 0;
    std::int64_t slots = 0;
};

class RoomStore {
  public:
    // The account store's file, which that store has opened (and so made) first.
    static std::unique_ptr<RoomStore> open(const std::string& path, std::string* error);
    ~RoomStore();
    RoomStore(const RoomStore&) = delete;
    RoomStore& operator=(const RoomStore&) = delete;

    // False when the code is taken or the write failed.
    bool create_room(const RoomRow& room, std::int64_t now);
    std::optional<RoomRow> find_room(std::string_view code);
    bool set_state(std::string_view code, RoomState state, CloseReason reason, std::int64_t now);
    // The running process (0, 0 when none), kept so a later run can end a room left behind.
    bool set_process(std::string_view code, int port, std::int64_t pid);
    struct Process {
        std::string code;
        int port = 0;
        std::int64_t pid = 0;
    };
    std::vector<Process> recorded_processes();
    bool set_result(std::string_view code, std::string_view result_json);
    std::string result(std::string_view code);

    // A member keeps its first place in the order.
    bool add_member(std::string_view code, std::int64_t account, std::string_view name,
                    std::int64_t now);
    std::vector<RoomMemberRow> members(std::string_view code);
    bool is_member(std::string_view code, std::int64_t account);
    // Keeps only the listed accounts (the seats a started room holds).
    bool keep_members(std::string_view code, const std::vector<std::int64_t>& accounts);

    // One live ticket per account and room: a new one replaces the last.
    bool put_ticket(std::string_view code, const TicketRow& ticket);
    // The tickets still valid at `now`; expired ones are removed on the way.
    std::vector<TicketRow> live_tickets(std::string_view code, std::int64_t now);
    bool clear_tickets(std::string_view code);

    // Rooms in the lobby that are not ranked bot matches, and the unfinished started rooms of
    // which `account` is a member, newest first.
    std::vector<ListedRoom> listed_rooms(std::int64_t account);
    // The account's own rooms that are neither finished nor closed.
    std::vector<RoomRow> live_rooms_of(std::int64_t creator, bool solo);
    // Every room that is open, started or finished but not closed.
    std::vector<RoomRow> unclosed_rooms();

    std::int64_t count_rows(std::string_view table);

  private:
    RoomStore() = default;
    bool prepare_all(std::string* error);
    std::vector<RoomRow> rooms_of(std::size_t statement, std::int64_t a, std::int64_t b);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SqlStatement>> statements_;
};

}  // namespace vortana::services_host
