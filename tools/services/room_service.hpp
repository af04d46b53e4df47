// The room service: the "rooms", "create", "join" and "solo" actions under "/vortana/service/"
// for signed-in accounts, each room run as a `vortana-room` process on a free port of the
// allowed range. It writes every room's configuration (settings, the SHA-256 digests of live
// tickets, the approved accounts) atomically before the room reads it, reads the status and
// result files the room writes, restarts a room that crashed from its checkpoint, archives
// finished and replaced rooms, and tells the proxy the port of a room's WebSocket address.
// Calls may come from several threads at once; `supervise` runs on a timer of the caller's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "account_store.hpp"
#include "core/clock.hpp"
#include "core/value.hpp"
#include "http_message.hpp"
#include "room_launcher.hpp"
#include "room_store.hpp"

namespace vortana::services_host {

inline constexpr std::string_view GAME_VERSION = "0.21.0";
inline constexpr std::string_view ROOM_WS_PATH = "/vortana/ws/";

struct RoomServiceConfig {
    // Each room's files lie in a folder named by its code; archived rooms under "archive/".
    std::string rooms_dir;
    std::string room_binary;
    int port_low = 28501;
    int port_high = 28504;
    // host[:port] of the public HTTPS host, which the WebSocket addresses name.
    std::string public_host = "localhost:8443";
    std::int64_t ticket_seconds = 120;
    // Below the client's 15 s call time-out, so a slow room is still answered.
    std::chrono::milliseconds ready_timeout{10000};
    std::chrono::milliseconds stop_grace{3000};
    // A finished room's process is ended once nobody is connected, or after this long.
    std::int64_t finished_grace_seconds = 600;
    // More crashes than this within the window close the room instead of restarting it.
    int restart_limit = 5;
    std::int64_t restart_window_seconds = 600;
};

// "a-b" with 1024 <= a <= b <= 65535; none otherwise.
std::optional<std::pair<int, int>> parse_port_range(std::string_view text);

// A room code as typed (surrounding spaces, any letter case) in its one stored form; none when
// it cannot be a code. Codes are the only outside text that names a room's files.
std::optional<std::string> room_code_of(std::string_view text);

class RoomService {
  public:
    // Rooms run through `launcher` (not owned), or as local processes of `config` when none.
    RoomService(RoomStore& store, RoomServiceConfig config, const Clock& clock,
                RoomLauncher* launcher = nullptr);
    // Ends every room process this service runs.
    ~RoomService();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // The caller's account is already checked; `body` is the request's JSON object.
    HttpResponse rooms(const SessionUser& user);
    HttpResponse create(const SessionUser& user, const Dict& body);
    HttpResponse join(const SessionUser& user, const Dict& body);
    HttpResponse solo_new(const SessionUser& user, const Dict& body);
    HttpResponse solo_resume(const SessionUser& user, const Dict& body);
    // The paused ranked bot matches of the account, as {"code", "bots"} rows.
    Array saved_matches(std::int64_t account);

    // The port of the running room that a "/vortana/ws/<code>" address names.
    std::optional<int> port_for_address(std::string_view uri);
    // Its host and port: another machine's under Agones.
    std::optional<RoomPlace> place_for_address(std::string_view uri);

    // At start-up: ends room processes that an earlier run left behind.
    void recover();
    // One round of watching: exits, crashes and restarts, status and result files, archiving.
    void supervise();
    void stop_all();

    // For checks and tests.
    std::string room_dir(std::string_view code) const;
    std::string config_path(std::string_view code) const;
    std::optional<pid_t> pid_of(std::string_view code);

  private:
    struct Process {
        // Where players reach the room, and the port its configuration names (the same for a
        // local process; the container's port under Agones).
        RoomPlace place;
        int config_port = 0;
        bool starting = false;
        std::int64_t finished_at = 0;
    };
    struct Status {
        bool read = false;
        bool started = false;
        bool finished = false;
        bool anyone_connected = false;
        std::vector<std::int64_t> members;
    };

    HttpResponse admit(const RoomRow& room, const SessionUser& user);
    // Makes the room when `check` (run under the decision lock) refuses nothing, then admits.
    HttpResponse open_room(const SessionUser& user, RoomRow room,
                           const std::function<std::optional<HttpResponse>()>& check);
    // "" when the room's process runs; else the error code for the caller.
    std::string ensure_running(const RoomRow& room);
    bool write_config(const RoomRow& room, int port);
    Status read_status(const RoomRow& room);
    // Brings the stored state up to the room's status file; the lock is held.
    void sync_status(RoomRow& room, const Status& status);
    void finish_room(const RoomRow& room);
    void close_room(const RoomRow& room, CloseReason reason);
    bool crash_allowed(const std::string& code);
    std::string new_code();
    std::int64_t now() const;

    RoomStore& store_;
    RoomServiceConfig config_;
    const Clock& clock_;
    std::unique_ptr<RoomLauncher> own_launcher_;
    RoomLauncher& launcher_;
    // Serialises what decides on seats and new rooms; taken before mutex_, never after.
    std::mutex decide_mutex_;
    // Guards the process table and the configuration writes.
    std::mutex mutex_;
    // Told when a room's start has come to an end, either way.
    std::condition_variable started_;
    std::map<std::string, Process, std::less<>> processes_;
    std::map<std::string, std::deque<std::int64_t>, std::less<>> crashes_;
};

}  // namespace vortana::services_host
