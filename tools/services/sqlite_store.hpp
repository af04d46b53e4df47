// The services' store in one SQLite file in WAL mode with full syncs, the embedded default:
// statements prepared once with bound parameters, one connection under a lock, and the steps
// that decide (a new room, a seat) inside immediate transactions, so a second connection on
// the same file cannot slip between their check and their write.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service_store.hpp"

struct sqlite3;

namespace vortana::services_host {

class SqlStatement;

class SqliteStore final : public ServiceStore {
  public:
    static std::unique_ptr<SqliteStore> open(const std::string& path, std::string* error);
    ~SqliteStore() override;

    CreateResult create_account(std::string_view username, std::string_view key,
                                std::string_view password_hash, std::int64_t now,
                                std::int64_t* id) override;
    std::optional<StoredAccount> find_account(std::string_view key) override;
    bool create_session(std::string_view token_digest, std::int64_t account_id, std::int64_t now,
                        std::int64_t expires_at) override;
    std::optional<SessionUser> session_user(std::string_view token_digest,
                                            std::int64_t now) override;
    bool delete_session(std::string_view token_digest) override;
    void delete_expired_sessions(std::int64_t now) override;
    bool tutorial_hidden(std::int64_t account_id) override;
    bool set_tutorial_hidden(std::int64_t account_id, bool hidden) override;
    std::int64_t count_rows(std::string_view table) override;
    bool intact() override;

    NewRoom create_room(const RoomRow& room, std::string_view creator_name,
                        std::int64_t now) override;
    std::optional<RoomRow> find_room(std::string_view code) override;
    bool set_state(std::string_view code, RoomState state, CloseReason reason,
                   std::int64_t now) override;
    bool set_process(std::string_view code, int port, std::int64_t pid) override;
    std::vector<Process> recorded_processes() override;
    bool set_result(std::string_view code, std::string_view result_json) override;
    std::string result(std::string_view code) override;
    Seat take_seat(std::string_view code, std::int64_t account, std::string_view name,
                   std::int64_t now) override;
    std::vector<RoomMemberRow> members(std::string_view code) override;
    bool keep_members(std::string_view code, const std::vector<std::int64_t>& accounts) override;
    bool put_ticket(std::string_view code, const TicketRow& ticket) override;
    std::vector<TicketRow> live_tickets(std::string_view code, std::int64_t now) override;
    bool clear_tickets(std::string_view code) override;
    std::vector<ListedRoom> listed_rooms(std::int64_t account) override;
    std::vector<RoomRow> live_rooms_of(std::int64_t creator, bool solo) override;
    std::vector<RoomRow> unclosed_rooms() override;

  private:
    SqliteStore() = default;
    bool prepare_all(std::string* error);
    std::vector<RoomRow> rooms_of(std::size_t statement, std::int64_t a, std::int64_t b);
    // Unlocked forms, for use inside a transaction.
    std::optional<RoomRow> find_room_locked(std::string_view code);
    std::vector<RoomMemberRow> members_locked(std::string_view code);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SqlStatement>> statements_;
};

}  // namespace vortana::services_host
