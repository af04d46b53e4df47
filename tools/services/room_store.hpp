// The room service's side of the services' store: rooms (code, settings, life state, the port
// and process of a running room, the result once read), their members in joining order, and
// the digests of the admission tickets with their expiry. An interface (see account_store); the
// decisions several service instances could race on (a room per creator, the last seat, one
// ticket per account and room) are each one call, decided inside the store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vortana::services_host {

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

// A room row from its stored columns; a state or reason out of range reads as closed, failed.
RoomRow room_row_of(std::string code, std::string room_id, std::int64_t creator, std::int64_t slots,
                    std::int64_t bots, std::int64_t cooperative, std::int64_t solo,
                    std::int64_t state, std::int64_t reason, std::int64_t created_at);

// What came of making a room.
enum class NewRoom { created, code_taken, existing, failed };
// What came of asking for a seat in a room.
enum class Seat { seated, full, started, gone, failed };

class RoomStore {
  public:
    // The SQLite store on the account store's file; nullptr with a reason.
    static std::unique_ptr<RoomStore> open(const std::string& path, std::string* error);
    virtual ~RoomStore() = default;

    // Makes the room with its creator as the first member, in one step: `existing` when the
    // creator already has an unfinished room that is not a ranked bot match; a ranked bot match
    // closes the creator's earlier unfinished ones as replaced.
    virtual NewRoom create_room(const RoomRow& room, std::string_view creator_name,
                                std::int64_t now) = 0;
    virtual std::optional<RoomRow> find_room(std::string_view code) = 0;
    virtual bool set_state(std::string_view code, RoomState state, CloseReason reason,
                           std::int64_t now) = 0;
    // The running process (0, 0 when none), kept so a later run can end a room left behind.
    virtual bool set_process(std::string_view code, int port, std::int64_t pid) = 0;
    struct Process {
        std::string code;
        int port = 0;
        std::int64_t pid = 0;
    };
    virtual std::vector<Process> recorded_processes() = 0;
    virtual bool set_result(std::string_view code, std::string_view result_json) = 0;
    virtual std::string result(std::string_view code) = 0;

    // A member keeps its seat; anyone else gets one while the lobby is open, is no ranked bot
    // match and has a free seat. One step, so one caller only gets the last seat. `gone`: the
    // room is missing, finished or closed.
    virtual Seat take_seat(std::string_view code, std::int64_t account, std::string_view name,
                           std::int64_t now) = 0;
    virtual std::vector<RoomMemberRow> members(std::string_view code) = 0;
    // Keeps only the listed accounts (the seats a started room holds).
    virtual bool keep_members(std::string_view code, const std::vector<std::int64_t>& accounts) = 0;

    // One live ticket per account and room: a new one replaces the last.
    virtual bool put_ticket(std::string_view code, const TicketRow& ticket) = 0;
    // The tickets still valid at `now`; expired ones are removed on the way.
    virtual std::vector<TicketRow> live_tickets(std::string_view code, std::int64_t now) = 0;
    virtual bool clear_tickets(std::string_view code) = 0;

    // Rooms in the lobby that are not ranked bot matches, and the unfinished started rooms of
    // which `account` is a member, newest first.
    virtual std::vector<ListedRoom> listed_rooms(std::int64_t account) = 0;
    // The account's own rooms that are neither finished nor closed.
    virtual std::vector<RoomRow> live_rooms_of(std::int64_t creator, bool solo) = 0;
    // Every room that is open, started or finished but not closed.
    virtual std::vector<RoomRow> unclosed_rooms() = 0;

    virtual std::int64_t count_rows(std::string_view table) = 0;

  protected:
    RoomStore() = default;
    RoomStore(const RoomStore&) = delete;
    RoomStore& operator=(const RoomStore&) = delete;
};

}  // namespace vortana::services_host
