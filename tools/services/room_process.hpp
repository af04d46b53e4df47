// One room process as the room service runs it: started as `BIN --config PATH` with its output
// in a log file, in a process of its own that ends with the service, watched for its ready line,
// reaped when it exits and ended on request. Linux only, like the services.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vortana::services_host {

inline constexpr std::string_view ROOM_READY_LINE = "VORTANA ROOM READY ";

struct RoomLaunch {
    std::string binary;
    std::string config_path;
    std::string log_path;
    // Added to the service's own environment ("NAME=value").
    std::vector<std::string> environment;
};

// How an exited process ended: its exit code, or the signal that ended it.
struct RoomExit {
    int code = 0;
    int signal = 0;
    bool crashed() const { return signal != 0 || code != 0; }
};

enum class ReadyWait { ready, exited, timed_out };

// The child's pid, or -1 with a reason (the log file cannot be opened, fork fails); a binary that
// cannot be run shows as an exit with code 127. The parent-death signal follows the calling
// thread, so call it from a thread that lives as long as the service (a pool worker, the
// supervisor).
pid_t start_room_process(const RoomLaunch& launch, std::string* error);

// Watches the log file for the ready line until it appears, the process exits (its exit is then
// in `exit`) or the time is up.
ReadyWait wait_room_ready(pid_t pid, const std::string& log_path, std::chrono::milliseconds timeout,
                          RoomExit* exit);

// Reaps the child when it has exited.
std::optional<RoomExit> poll_room_exit(pid_t pid);

// TERM, then KILL once `grace` has passed; reaps the child.
void stop_room_process(pid_t pid, std::chrono::milliseconds grace);

// Ends a room process that an earlier run of the service left behind (no longer our child): only
// when /proc shows that pid running with this config path, so a reused pid is never touched.
void end_stray_room(pid_t pid, const std::string& config_path, std::chrono::milliseconds grace);

// True when nothing listens on 127.0.0.1 at the port now.
bool port_free(int port);

}  // namespace vortana::services_host
