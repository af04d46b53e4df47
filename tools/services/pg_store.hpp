// The services' store on a PostgreSQL server through libpq, which several service instances
// share: the same tables and columns as the SQLite file, made if missing; every value bound as
// a parameter. One connection per instance under a lock, connected again when it broke. What
// two instances could race on is decided in the server: unique keys for names and tickets, and
// a row lock (the creator's account, the room) held through the check and the write.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service_store.hpp"

struct pg_conn;

namespace vortana::services_host {

class PgResult;

class PgStore final : public ServiceStore {
  public:
    // `conninfo` is a libpq connection string or URI; the reason on failure names the server
    // without the password.
    static std::unique_ptr<PgStore> open(const std::string& conninfo, std::string* error);
    ~PgStore() override;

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
    PgStore() = default;
    // One statement with its parameters, all sent as text; the lock is held.
    PgResult exec(const char* sql, const std::vector<std::string>& params = {});
    bool command(const char* sql, const std::vector<std::string>& params = {});
    std::vector<RoomRow> rooms_where(const char* sql, const std::vector<std::string>& params);

    pg_conn* conn_ = nullptr;
    std::mutex mutex_;
};

}  // namespace vortana::services_host
