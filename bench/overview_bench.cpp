// The overview drawer over a developed colony, headless: one refresh with its commit of the world
// in view (every 0.15 s while the screen is shown), and the commit alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "developed_colony.hpp"

namespace vortana {
namespace {

void BM_OverviewRefresh(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench::bench_clock()}};
    developed::develop(c);
    colony_ui ui(nullptr, bench::bench_clock());
    ui.set_rect({{0, 0}, {1280, 720}});
    ui.initialize(c);
    for (auto _ : state) {
        ui.refresh_overview();
        benchmark::DoNotOptimize(ui.fleet_list->item_count());
    }
    state.counters["fleet_rows"] = ui.fleet_list->item_count();
}
BENCHMARK(BM_OverviewRefresh)->Unit(benchmark::kMicrosecond);

void BM_OverviewCommit(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench::bench_clock()}};
    developed::develop(c);
    for (auto _ : state) {
        c.worlds->commit(c);
        benchmark::DoNotOptimize(c.worlds->records.size());
    }
}
BENCHMARK(BM_OverviewCommit)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
