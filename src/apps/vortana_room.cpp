// The room server program: one online room, headless, from `--config <path>` until it is idle
// long enough to end. Frames are capped at 60 a second; the frame time drives every timer.
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"
#include "engine/net/beast_websocket_server.hpp"
#include "online/online_server.hpp"
#include "online/room_frame_stats.hpp"
#include "online/room_protocol.hpp"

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
    if (const auto code = room.begin(args)) return *code;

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
        if (const auto code = room.step(dt)) return *code;
        const double work_ms = static_cast<double>(clock.ticks_usec() - begun) / 1000.0;
        const double cpu_ms =
            static_cast<double>(std::clock() - cpu_begun) * 1000.0 / CLOCKS_PER_SEC;
        const std::string line = frames.add(work_ms, cpu_ms, room.match_steps != steps, dt);
        if (!line.empty()) log_info(line);
        next += frame;
        const auto now = std::chrono::steady_clock::now();
        // A frame that ran late starts the next one at once, without trying to catch up.
        if (next < now) next = now;
        std::this_thread::sleep_until(next);
    }
}
