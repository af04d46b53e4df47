// How the room service starts and watches its rooms, whatever runs them: one interface, with
// local `vortana-room` processes as the default and Agones GameServers (agones_launcher) for rooms
// across machines. The room's configuration is written before `start`; the launcher only has to
// run a room that reads it, say where the room listens, whether it still lives, and end it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "room_process.hpp"

namespace vortana::services_host {

// Where a started room is reached, and what its launcher knows it by.
struct RoomPlace {
    std::string host = "127.0.0.1";
    int port = 0;
    pid_t pid = 0;       // a local process; 0 for any other kind
    std::string server;  // the GameServer's name under Agones; empty for a local process
};

struct RoomStart {
    std::string code;
    std::string config_path;
    std::string log_path;
    int port = 0;  // the port the configuration names, from config_port
    std::chrono::milliseconds ready_timeout{10000};
};

enum class LaunchOutcome {
    ready,
    no_capacity,  // no port or server is free: the caller hears "server_full"
    retry,        // the port was taken meanwhile; another one may do
    failed,       // it did not start or not in time, and has been ended
};

struct LaunchResult {
    LaunchOutcome outcome = LaunchOutcome::failed;
    RoomPlace place;
    std::string why;  // for the log, on anything but ready; never holds a secret
};

class RoomLauncher {
  public:
    virtual ~RoomLauncher() = default;
    // The port the room's configuration names: a free one of the range that `taken` does not
    // hold, or the one port every GameServer's container listens on. None: no capacity.
    virtual std::optional<int> config_port(const std::vector<int>& taken) = 0;
    // Runs the room and waits until it is ready.
    virtual LaunchResult start(const RoomStart& room) = 0;
    // How the room ended, once it has; none while it lives (or cannot be told now).
    virtual std::optional<RoomExit> poll_exit(const RoomPlace& place) = 0;
    // Asks the room to end without waiting, so many can end side by side before `stop`.
    virtual void request_stop(const RoomPlace& place) = 0;
    // Ends the room: asks, then forces once `grace` has passed.
    virtual void stop(const RoomPlace& place, std::chrono::milliseconds grace) = 0;
    // Ends a room that an earlier run of the service recorded as running.
    virtual void end_stray(pid_t pid, const std::string& config_path,
                           std::chrono::milliseconds grace) = 0;
};

// `vortana-room --config PATH` processes on 127.0.0.1, on ports of [port_low, port_high].
class LocalRoomLauncher final : public RoomLauncher {
  public:
    LocalRoomLauncher(std::string binary, int port_low, int port_high);
    std::optional<int> config_port(const std::vector<int>& taken) override;
    LaunchResult start(const RoomStart& room) override;
    std::optional<RoomExit> poll_exit(const RoomPlace& place) override;
    void request_stop(const RoomPlace& place) override;
    void stop(const RoomPlace& place, std::chrono::milliseconds grace) override;
    void end_stray(pid_t pid, const std::string& config_path,
                   std::chrono::milliseconds grace) override;

  private:
    std::string binary_;
    int port_low_;
    int port_high_;
};

}  // namespace vortana::services_host
