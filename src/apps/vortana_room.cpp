// The room server program: one online room, headless, from `--config <path>` until it is idle
// long enough to end. Frames are capped at 60 a second; the frame time drives every timer.
// In an Agones GameServer (AGONES_SDK_HTTP_PORT set) it is `--rooms <folder>` instead: Ready,
// wait for the allocation's room code, then that room's configuration from the shared folder.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"
#include "engine/net/beast_websocket_server.hpp"
#include "engine/net/curl_http.hpp"
#include "online/online_server.hpp"
#include "online/room_frame_stats.hpp"
#include "online/room_protocol.hpp"
#include "online/room_sdk.hpp"

int main(int argc, char** argv) {
    using namespace vortana;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

    // Commands are applied in the language they were given in; Turkish needs no catalogue.
    std::string why;
    if (!load_catalogue_file("en", join_path(install_dir(), "assets/i18n/en.json"), &why))
        log_warning("vortana-room: the English catalogue is not loaded: " + why);

    BeastWebSocketServer transport(room_protocol::LIMITS);
    const Clock& clock = SystemClock::instance();
    online_server room(transport, clock);
    if (const char* setting = std::getenv(room_protocol::PORTS_SETTING)) {
        const auto range = room_protocol::parse_port_range(setting);
        if (!range) {
            log_error("vortana-room: VORTANA_ROOM_PORTS must read LOW-HIGH");
            return online_server::EXIT_BAD_START;
        }
        room.ports = *range;
    }
    // The SDK sidecar is plain HTTP on the pod's loopback.
    CurlHttpClient sdk_http(HttpTransportSettings{"", true});
    std::unique_ptr<RoomSdk> sdk;
    std::vector<std::string> room_args = args;
    if (const auto sdk_port = RoomSdk::port_of(std::getenv(RoomSdk::PORT_SETTING))) {
        const auto flag = std::find(args.begin(), args.end(), "--rooms");
        if (flag == args.end() || std::next(flag) == args.end()) {
            log_error("vortana-room: under Agones, --rooms <folder> is required");
            return online_server::EXIT_BAD_START;
        }
        sdk = std::make_unique<RoomSdk>(sdk_http, clock, *sdk_port);
        room.listen_address = "0.0.0.0";
        sdk->ready();
        sdk->wait_for_allocation();
        while (!sdk->allocated_room()) {
            sdk->tick();
            sdk_http.wait(50);
        }
        room_args = {"--config", join_path(join_path(*std::next(flag), *sdk->allocated_room()),
                                           "room.json")};
    }
    // Agones deletes the GameServer once told; the call is given a moment to go out.
    const auto end = [&](int code) {
        if (sdk) {
            sdk->shutdown();
            for (int i = 0; i < 100 && !sdk->idle(); ++i) {
                sdk_http.wait(20);
                sdk->tick();
            }
        }
        return code;
    };
    if (const auto code = room.begin(room_args)) return end(*code);

    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / room_protocol::MAX_FPS));
    FrameTimer timer(clock);
    // An operator's measurement: frame time percentiles logged every so many seconds.
    room_frame_stats frames(room_frame_stats::interval_of(std::getenv(room_frame_stats::SETTING)));
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        const double dt = timer.tick();
        const std::int64_t steps = room.match_steps;
        const std::int64_t begun = clock.ticks_usec();
        const std::clock_t cpu_begun = std::clock();
        if (const auto code = room.step(dt)) return end(*code);
        const double work_ms = static_cast<double>(clock.ticks_usec() - begun) / 1000.0;
        const double cpu_ms =
            static_cast<double>(std::clock() - cpu_begun) * 1000.0 / CLOCKS_PER_SEC;
        const std::string line = frames.add(work_ms, cpu_ms, room.match_steps - steps, dt);
        if (!line.empty()) log_info(line);
        if (sdk) sdk->tick();
        next += frame;
        const auto now = std::chrono::steady_clock::now();
        // A frame that ran late starts the next one at once, without trying to catch up.
        if (next < now) next = now;
        std::this_thread::sleep_until(next);
    }
}
