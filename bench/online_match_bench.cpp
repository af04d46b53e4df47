// One fixed step of a five-seat online match (two humans, three AI seats), every home
// developed and every team on every home world, so each model mirrors the others' proxies.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "developed_match.hpp"
#include "online/online_match.hpp"

namespace vortana {
namespace {

constexpr double STEP = 0.05;

using bench::developed_match;

// The measured step, kept out of line so that an instruction count can be limited to it:
// valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured_tick*'
[[gnu::noinline]] void measured_tick(online_match& match) {
    match.tick(STEP);
}

// Resident set of the process in MiB, from the kernel's status file.
double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

void BM_FiveSeatMatchTick(benchmark::State& state) {
    const double before = resident_mib();
    std::unique_ptr<online_match> match = developed_match();
    const double after = resident_mib();

    using Clock = std::chrono::steady_clock;
    std::map<std::string, double, std::less<>> spent;
    std::string current;
    Clock::time_point since;
    match->step_probe = [&](std::string_view step) {
        const Clock::time_point now = Clock::now();
        if (!current.empty()) spent[current] += std::chrono::duration<double>(now - since).count();
        current = std::string(step);
        since = now;
    };
    double total = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        current.clear();
        measured_tick(*match);
        const Clock::time_point end = Clock::now();
        if (!current.empty()) spent[current] += std::chrono::duration<double>(end - since).count();
        total += std::chrono::duration<double>(end - start).count();
    }
    const auto share = [&](std::initializer_list<std::string_view> steps) {
        double sum = 0.0;
        for (std::string_view s : steps) {
            const auto it = spent.find(s);
            if (it != spent.end()) sum += it->second;
        }
        return total > 0.0 ? 100.0 * sum / total : 0.0;
    };
    std::int64_t proxies = 0, records = 0;
    for (const auto& [team, player] : match->players) {
        for (const auto& [planet, record] : player.campaign->worlds->records) {
            ++records;
            for (const Value& v : record.model->buildings)
                proxies += has(v.as_dict(), "net_key") ? 1 : 0;
        }
    }
    for (const auto& [step, seconds] : spent)
        state.counters[step + "_pct"] = total > 0.0 ? 100.0 * seconds / total : 0.0;
    // After the steps' own shares: the AI's takes the name of its turn's step.
    state.counters["sync_proxies_pct"] = share({"sync_proxies"});
    state.counters["ai_pct"] = share({"ai", "ai_arrivals"});
    state.counters["match_mib"] = after - before;
    state.counters["resident_mib"] = resident_mib();
    state.counters["world_records"] = static_cast<double>(records);
    state.counters["building_proxies"] = static_cast<double>(proxies);
}
BENCHMARK(BM_FiveSeatMatchTick)->Unit(benchmark::kMillisecond);
// Twenty steady steps exactly, for instruction counts that repeat from run to run.
BENCHMARK(BM_FiveSeatMatchTick)
    ->Name("BM_FiveSeatMatchTick/twenty")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortana
