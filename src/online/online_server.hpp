// The room process's core: one online room over an injected WebSocket server and clock. It
// reads the room's configuration, admits players by single-use tickets, holds the match and
// its command applier, steps the match in fixed steps, publishes each connection's team view
// through its delta stream, and keeps the checkpoint, status and result files on disk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/value.hpp"
#include "engine/websocket_server.hpp"
#include "online/online_commands.hpp"
#include "online/online_delta.hpp"
#include "online/online_match.hpp"
#include "online/room_protocol.hpp"

namespace vortana {

// The room's entry for one connection.
struct RoomConnection {
    std::shared_ptr<WebSocketConnection> peer;
    std::int64_t uid = 0;  // the admitted account; 0 until a "hello" is accepted
    std::int64_t team = -1;
    std::int64_t planet = -1;
    double age = 0.0;
    std::int64_t rate = 0;
    double rate_clock = 0.0;
    bool hidden = false;
    double wait = 0.0;
    double silence = 0.0;
    online_delta stream;
    bool saved_left = false;

    bool admitted() const { return uid != 0; }
};

class online_server {
  public:
    // Exit codes of the process.
    static constexpr int EXIT_IDLE = 0;
    static constexpr int EXIT_BAD_START = 2;
    // The checkpoint's keys of the room's own, beside the match's.
    static constexpr std::string_view SEQUENCES_KEY = "command_sequences";
    static constexpr std::string_view PAUSED_KEY = "solo_paused";
    // Ticket hashes admitted and not yet forgotten, so a ticket stays single-use across restarts.
    static constexpr std::string_view CONSUMED_KEY = "consumed_tickets";
    // A result that could not be written is tried again this often.
    static constexpr double RESULT_RETRY_SECONDS = 1.0;

    struct Member {
        std::int64_t id = 0;
        std::string name;
    };

    online_server(WebSocketServer& transport, const Clock& clock);
    ~online_server();
    online_server(const online_server&) = delete;
    online_server& operator=(const online_server&) = delete;

    // Start-up from the user arguments; nullopt when the room is ready, else the exit code.
    std::optional<int> begin(const std::vector<std::string>& args);
    // One frame of dt seconds; an exit code when the process should end now.
    std::optional<int> step(double dt);

    void message(RoomConnection& entry, const Dict& packet);
    std::int64_t team_for(std::int64_t uid) const;
    void publish(RoomConnection& entry);
    void send(RoomConnection& entry, const Dict& value);
    void close_peer(RoomConnection& entry, std::string_view reason);
    Array members_view() const;
    bool persist();
    bool write_result();
    bool is_solo_match() const;
    void tick_match(double dt, const std::vector<std::int64_t>& connected);

    // The value as JSON text to path + ".tmp", flushed and renamed over path (core/files);
    // false when it could not be written, the old file then left as it was.
    static bool atomic(const std::string& path, const Value& value);

    // State, open for tests and the benchmark.
    Dict config;
    std::string config_path;
    std::unique_ptr<online_match> match_state;
    std::unique_ptr<online_commands> controller;
    // Connection id -> entry, in order of acceptance.
    std::map<std::uint64_t, std::unique_ptr<RoomConnection>> sockets;
    bool started = false;
    double accumulator = 0.0;
    double broadcast_clock = 0.0;
    double disk_clock = 0.0;
    double elapsed = 0.0;
    // Admitted ticket hash -> its permit's expiry (0 for one restored from the checkpoint). A
    // hash is forgotten once that time has passed and the configuration holds no unexpired
    // permit for it: such a ticket is refused as expired anyway, so the set stays as small as the
    // live permits instead of growing with every reconnection.
    std::map<std::string, double> consumed;
    std::vector<Member> members;
    std::map<std::int64_t, std::int64_t> sequences;
    bool result_written = false;
    bool solo_paused = false;
    // Match steps taken since the start, so the process can tell which frames stepped it.
    std::int64_t match_steps = 0;

    // The ports the configuration may name; the program sets them from its environment.
    room_protocol::PortRange ports;
    // Loopback behind the local proxy; every address in a GameServer's container.
    std::string listen_address = "127.0.0.1";

    // Start-up values of the configuration.
    std::string checkpoint_path;
    std::string status_path;
    std::string result_path;
    std::int64_t slots = 2;
    std::int64_t bots = 1;
    bool cooperative = false;
    std::int64_t creator = 0;

  private:
    void accept_connections();
    // False when the entry was forgotten (closed) and must not be used again.
    bool service(std::uint64_t id, RoomConnection& entry, double dt);
    void hello(RoomConnection& entry, const Dict& packet);
    void start(RoomConnection& entry);
    void landing_preview(RoomConnection& entry, const Dict& packet);
    void view(RoomConnection& entry, const Dict& packet);
    void command(RoomConnection& entry, const Dict& packet);
    void restore_checkpoint();
    Dict read_config() const;
    void forget_expired_tickets(const Dict& tickets);
    Member* member(std::int64_t id);
    bool account_connected(std::int64_t id) const;
    Dict status_record() const;
    Dict result_record() const;
    std::vector<std::int64_t> present_teams() const;

    WebSocketServer* transport_;
    const Clock* clock_;
    std::uint64_t next_socket_ = 1;
    double result_retry_ = 0.0;
    bool winner_saved_ = false;
};

}  // namespace vortana
