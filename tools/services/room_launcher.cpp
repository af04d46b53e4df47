/*
 * Runs rooms as processes on this machine and turns what happens to them into launch results. A
 * start spawns the process, waits for its ready line and hands back a place holding the pid, which
 * the later poll and stop calls work from.
 */
#include "room_launcher.hpp"

#include <signal.h>

#include <algorithm>

namespace vortana::services_host {

LocalRoomLauncher::LocalRoomLauncher(std::string binary, int port_low, int port_high)
    : binary_(std::move(binary)), port_low_(port_low), port_high_(port_high) {}

// The lowest free port wins, both ends included: for 9000 to 9002 with 9000 taken, 9001 is probed
// first. Nothing is reserved here, so another process can still grab the port before the room
// binds it.
std::optional<int> LocalRoomLauncher::config_port(const std::vector<int>& taken) {
    for (int p = port_low_; p <= port_high_; ++p) {
        if (std::find(taken.begin(), taken.end(), p) == taken.end() && port_free(p)) {
            return p;
        }
    }
    return std::nullopt;
}

LaunchResult LocalRoomLauncher::start(const RoomStart& room) {
    RoomLaunch launch{binary_,
                      room.config_path,
                      room.log_path,
                      {"VORTANA_ROOM_PORTS=" + std::to_string(port_low_) + "-" +
                       std::to_string(port_high_)}};
    std::string error;
    const pid_t pid = start_room_process(launch, &error);
    if (pid <= 0) {
        return {LaunchOutcome::failed, {}, error};
    }
    RoomExit exit;
    const ReadyWait ready = wait_room_ready(pid, room.log_path, room.ready_timeout, &exit);
    if (ready == ReadyWait::ready) {
        return {LaunchOutcome::ready, RoomPlace{"127.0.0.1", room.port, pid, ""}, ""};
    }
    if (ready == ReadyWait::timed_out) {
        // Ended with no grace before returning: a failed result carries no place, so the caller
        // would have no pid to stop it by.
        stop_room_process(pid, std::chrono::milliseconds(0));
        return {LaunchOutcome::failed, {}, "no ready line in time"};
    }
    // Exit code 2 is also what a room says when its port was taken meanwhile.
    if (exit.code == 2 && exit.signal == 0) {
        return {LaunchOutcome::retry, {}, "exit code 2"};
    }
    return {LaunchOutcome::failed, {},
            exit.signal ? "signal " + std::to_string(exit.signal)
                        : "exit code " + std::to_string(exit.code)};
}

std::optional<RoomExit> LocalRoomLauncher::poll_exit(const RoomPlace& place) {
    return poll_room_exit(place.pid);
}

void LocalRoomLauncher::request_stop(const RoomPlace& place) {
    // kill() with pid 0 would signal the service's own process group, and 0 is what a place
    // without a local process holds.
    if (place.pid > 0) {
        ::kill(place.pid, SIGTERM);
    }
}

void LocalRoomLauncher::stop(const RoomPlace& place, std::chrono::milliseconds grace) {
    stop_room_process(place.pid, grace);
}

void LocalRoomLauncher::end_stray(pid_t pid, const std::string& config_path,
                                  std::chrono::milliseconds grace) {
    end_stray_room(pid, config_path, grace);
}

}  // namespace vortana::services_host
