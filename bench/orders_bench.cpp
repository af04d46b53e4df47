// Routing orders on a developed colony: a stand point toward a walled-in building, and a
// group order of thirty people.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/clock.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// One clock serves each model built here; it starts at a fixed time and nothing in these
// benchmarks advances it.
ManualClock& bench_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

std::unique_ptr<colony_model> colony_with_walled_house() {
    auto m = std::make_unique<colony_model>(bench_clock());
    m->setup(81021);
    // Ten columns and five rows, nine cells apart: i = 49 lands at (101, 56), so the grid ends
    // well above the walled house.
    for (int i = 0; i < 50; ++i)
        m->add_building(i % 2 ? "house" : "farm", {20 + (i % 10) * 9, 20 + (i / 10) * 9});
    // A house shut in by a square of houses two cells apart.
    for (int d : {-3, -1, 1, 3}) {
        m->add_building("house", {100 + d, 97});
        m->add_building("house", {100 + d, 103});
    }
    // The rows above already hold the corners, such as (97, 97), so the sides need just two houses
    // each, and the ring has twelve.
    for (int d : {-1, 1}) {
        m->add_building("house", {97, 100 + d});
        m->add_building("house", {103, 100 + d});
    }
    m->add_building("house", {100, 100});
    // Rows of twenty from (30, 80); the integer division puts i = 128 at (38, 86).
    for (int i = 0; i < 129; ++i)
        m->add_person("worker", {30.0 + i % 20, 80.0 + i / 20});
    return m;
}

void BM_StandNearUnreachable(benchmark::State& state) {
    auto m = colony_with_walled_house();
    Dict p = m->people.at(0).as_dict();
    for (auto _ : state) {
        const bool ok = m->stand_near(p, {100.0, 100.0}, 6.0);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_StandNearUnreachable)->Unit(benchmark::kMicrosecond);

void BM_GroupOrderOfThirty(benchmark::State& state) {
    auto m = colony_with_walled_house();
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(get_int(m->people.at(static_cast<std::size_t>(i)).as_dict(), "id", -1));
    bool far_side = false;
    for (auto _ : state) {
        // The target alternates, (60, 110) first and then (40, 70), so no order repeats the one
        // before it. The model is not stepped between orders.
        far_side = !far_side;
        const std::int64_t moved = m->order_group(ids, far_side ? Cell{60, 110} : Cell{40, 70});
        benchmark::DoNotOptimize(moved);
    }
}
BENCHMARK(BM_GroupOrderOfThirty)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
