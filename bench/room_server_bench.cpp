// The room process's frame at 20 Hz: a five-seat room (five human teams, every home developed
// and every team on every home) with all seats connected through the in-process transport,
// each client acknowledging every state and pinging every frame. Counters: the frame time's
// median and 99th percentile, and the bytes the room sends each player per second (states,
// lobby and answers as JSON text, before any compression). With the argument 1 every page is
// hidden, so the same frame runs without publication: the difference is what the states cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/sha256.hpp"
#include "developed_colony.hpp"
#include "online/online_server.hpp"
#include "support/fake_websocket.hpp"

namespace vortana {
namespace {

constexpr double FRAME = 0.05;
constexpr int SEATS = 5;

std::string ticket_of(int account) {
    std::string t = "bench-ticket-" + std::to_string(account);
    t.resize(64, 'x');
    return t;
}

struct Room {
    std::filesystem::path folder;
    ManualClock clock{0, 1'800'000'000.0};
    test::FakeWebSocketServer net;
    std::unique_ptr<online_server> server;
    std::vector<std::shared_ptr<test::FakeConnection>> seats;
    std::vector<std::size_t> bytes;

    Room() {
        folder = std::filesystem::temp_directory_path() /
                 ("vortana-room-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        Dict tickets;
        Dict approved;
        for (int i = 1; i <= SEATS; ++i) {
            tickets.insert_or_assign(sha256_hex(ticket_of(i)),
                                     Dict{{"id", i}, {"name", "P" + std::to_string(i)},
                                          {"expires", 2'000'000'000.0}});
            approved.insert_or_assign(std::to_string(i), true);
        }
        // No room id: the start colonies stand where the developed town fits.
        const Dict config{{"port", 28501},
                          {"checkpoint", (folder / "checkpoint.json").string()},
                          {"status", (folder / "status.json").string()},
                          {"result", (folder / "result.json").string()},
                          {"id", ""},
                          {"slots", SEATS},
                          {"bots", 0},
                          {"creator", 1},
                          {"tickets", tickets},
                          {"approved", approved}};
        const std::string path = (folder / "room.json").string();
        write_file_atomic(path, to_json(config));
        server = std::make_unique<online_server>(net, clock);
        server->begin({"--config", path});
        for (int i = 1; i <= SEATS; ++i) {
            auto c = net.connect();
            c->push(Dict{{"type", "hello"}, {"version", "0.21.0"}, {"ticket", ticket_of(i)}});
            seats.push_back(c);
        }
        frame();
        seats[0]->push(Dict{{"type", "start"}});
        frame();
        online_match& match = *server->match_state;
        for (auto& [team, player] : match.players)
            developed::develop(*player.campaign);
        for (auto& [team, player] : match.players) {
            campaign& c = *player.campaign;
            for (const auto& [other, seat] : match.players)
                c.worlds->ensure_world(c, seat.home);
        }
        match.sync_proxies();
        bytes.assign(seats.size(), 0);
        for (int i = 0; i < 40; ++i)
            client_turn(), frame();
    }
    ~Room() {
        server.reset();
        std::filesystem::remove_all(folder);
    }

    void frame() {
        clock.advance_seconds(FRAME);
        server->step(FRAME);
    }
    // Every client reads what arrived, acknowledges the newest state and pings.
    void client_turn() {
        for (std::size_t i = 0; i < seats.size(); ++i) {
            test::FakeConnection& c = *seats[i];
            std::int64_t newest = 0;
            for (const std::string& text : c.sent) {
                bytes[i] += text.size();
                if (text.rfind(R"({"type":"state")", 0) != 0) continue;
                newest = std::max(newest, get_int(parse_json(text).value.as_dict(), "sequence", 0));
            }
            c.sent.clear();
            if (newest > 0) c.push(Dict{{"type", "ack"}, {"sequence", newest}});
            c.push(Dict{{"type", "ping"}});
        }
    }
};

void BM_RoomFiveSeatsAt20Hz(benchmark::State& state) {
    const LogSink previous = set_log_sink([](LogLevel, std::string_view) {});
    Room room;
    if (state.range(0) == 1) {
        for (auto& c : room.seats)
            c->push(Dict{{"type", "visibility"}, {"hidden", true}});
        room.frame();
    }
    std::fill(room.bytes.begin(), room.bytes.end(), 0);
    std::vector<double> frame_ms;
    for (auto _ : state) {
        room.client_turn();
        const auto began = std::chrono::steady_clock::now();
        room.frame();
        frame_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                .count());
    }
    room.client_turn();
    std::sort(frame_ms.begin(), frame_ms.end());
    const auto at = [&](double q) {
        return frame_ms[std::min(frame_ms.size() - 1,
                                 static_cast<std::size_t>(q * static_cast<double>(frame_ms.size())))];
    };
    std::size_t sent = 0;
    for (const std::size_t b : room.bytes)
        sent += b;
    const double seconds = static_cast<double>(frame_ms.size()) * FRAME;
    state.counters["frame_p50_ms"] = at(0.50);
    state.counters["frame_p99_ms"] = at(0.99);
    state.counters["bytes_per_s_per_player"] =
        static_cast<double>(sent) / seconds / static_cast<double>(SEATS);
    set_log_sink(previous);
}
BENCHMARK(BM_RoomFiveSeatsAt20Hz)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Resident memory in MiB, from the kernel's page count of this process.
double resident_mib() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0.0;
    double resident = 0.0;
    statm >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Thirty minutes of room time: resident memory after the first minute and at the end (flat
// when nothing accumulates per frame, per state or per file written).
void BM_RoomThirtyMinutesMemory(benchmark::State& state) {
    const LogSink previous = set_log_sink([](LogLevel, std::string_view) {});
    for (auto _ : state) {
        Room room;
        constexpr int MINUTE = 1200;
        double after_first = 0.0;
        for (int i = 0; i < 30 * MINUTE; ++i) {
            room.client_turn();
            room.frame();
            if (i == MINUTE) after_first = resident_mib();
        }
        state.counters["rss_after_1_min_mib"] = after_first;
        state.counters["rss_after_30_min_mib"] = resident_mib();
        state.counters["match_seconds"] = room.server->match_state->elapsed;
    }
    set_log_sink(previous);
}
BENCHMARK(BM_RoomThirtyMinutesMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vortana
