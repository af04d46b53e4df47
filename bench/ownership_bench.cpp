// The per-step work of the ownership ledger and the landing rules on the developed colony: the
// colony scan with the conquered villages (every campaign step), and the check that a landing
// plan still holds (every frame of a descent).
#include <benchmark/benchmark.h>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/landing_ops.hpp"
#include "developed_colony.hpp"

namespace vortana {
namespace {

void BM_RecordAchievements(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench::bench_clock()}};
    developed::develop(c);
    c.worlds->commit(c);
    c.record_achievements();
    for (auto _ : state) {
        c.record_achievements();
        benchmark::DoNotOptimize(c.ownership.building_level_total);
    }
    state.counters["events"] = static_cast<double>(c.ownership.events.size());
}
BENCHMARK(BM_RecordAchievements)->Unit(benchmark::kMicrosecond);

void BM_OwnershipSummary(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench::bench_clock()}};
    developed::develop(c);
    c.worlds->commit(c);
    c.record_achievements();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.ownership.summary(0).score_preview);
}
BENCHMARK(BM_OwnershipSummary)->Unit(benchmark::kMicrosecond);

// A flight of three ships over the developed home world, whose plan holds.
void BM_EnsureLandingPlan(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench::bench_clock()}};
    developed::develop(c);
    c.worlds->commit(c);
    for (const Cell pad : {Cell{60, 70}, Cell{66, 70}, Cell{72, 70}})
        c.colony().add_building("launch_pad", pad, true);
    c.mission_active = true;
    c.convoy_flights = Array{Dict{{"id", 90}, {"type", "scout"}, {"hp", 50.0}},
                             Dict{{"id", 91}, {"type", "cargo"}, {"hp", 50.0}}};
    if (!c.worlds->landing->ensure_plan(c, -1)) state.SkipWithError("no plan");
    for (auto _ : state)
        benchmark::DoNotOptimize(c.worlds->landing->ensure_plan(c, -1));
}
BENCHMARK(BM_EnsureLandingPlan)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
