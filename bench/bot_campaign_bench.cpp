// Thirty simulated minutes of a new local campaign against three bot factions at 0.05 s steps,
// headless: what the factions grew and how often they raided, and the cost of a step at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "campaign/bot_colonies.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "developed_colony.hpp"

namespace vortana {
namespace {

constexpr double STEP = 0.05;
constexpr int STEPS = 30 * 60 * 20;

struct Growth {
    double buildings = 0, people = 0, ships = 0;
};

Growth growth(const campaign& c) {
    Growth g;
    for (const auto& e : c.bots.colonies) {
        g.buildings += static_cast<double>(e.faction->model->buildings.size());
        g.people += static_cast<double>(e.faction->model->people.size());
        g.ships += static_cast<double>(e.faction->ships.size());
    }
    return g;
}

struct Match {
    std::unique_ptr<campaign> c;
    Growth start, end;
    std::int64_t raids = 0;
};

// The campaign as the menu starts it: a fresh home world and the sector's three factions.
Match play_thirty_minutes() {
    Match match;
    match.c = std::make_unique<campaign>(campaign::Options{81021, false, &bench::bench_clock()});
    campaign& c = *match.c;
    c.worlds->ensure_home(c);
    c.produce(STEP);
    match.start = growth(c);
    std::vector<double> clocks;
    for (const auto& e : c.bots.colonies)
        clocks.push_back(e.faction->raid_left);
    for (int i = 0; i < STEPS; ++i) {
        c.produce(STEP);
        while (clocks.size() < c.bots.colonies.size())
            clocks.push_back(c.bots.colonies[clocks.size()].faction->raid_left);
        for (std::size_t k = 0; k < c.bots.colonies.size(); ++k) {
            const double left = c.bots.colonies[k].faction->raid_left;
            // The raid clock only ever winds back up when a raid starts.
            if (left > clocks[k] + 1.0) ++match.raids;
            clocks[k] = left;
        }
    }
    match.end = growth(c);
    return match;
}

Match& played() {
    static Match match = play_thirty_minutes();
    return match;
}

void BM_ThirtyMinutesAgainstThreeBots(benchmark::State& state) {
    for (auto _ : state) {
        Match match = play_thirty_minutes();
        state.counters["raids"] = static_cast<double>(match.raids);
        state.counters["buildings_start"] = match.start.buildings;
        state.counters["buildings_end"] = match.end.buildings;
        state.counters["people_start"] = match.start.people;
        state.counters["people_end"] = match.end.people;
        state.counters["ships_start"] = match.start.ships;
        state.counters["ships_end"] = match.end.ships;
    }
}
BENCHMARK(BM_ThirtyMinutesAgainstThreeBots)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One 0.05 s step of that campaign once its thirty minutes are played.
void BM_CampaignStepAfterThirtyMinutes(benchmark::State& state) {
    campaign& c = *played().c;
    for (auto _ : state)
        c.produce(STEP);
    state.counters["raids"] = static_cast<double>(played().raids);
}
BENCHMARK(BM_CampaignStepAfterThirtyMinutes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
