// New worlds, snapshot round trips, vision and walking-grid rebuilds of a developed colony.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/clock.hpp"
#include "core/json.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

ManualClock& bench_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

// About 60 buildings, 150 people and 30 attackers.
std::unique_ptr<colony_model> developed() {
    auto m = std::make_unique<colony_model>(bench_clock());
    m->setup(81021);
    for (int i = 0; i < 58; ++i) {
        m->add_building(i % 3 == 0 ? "water_plant" : (i % 2 ? "house" : "farm"),
                        {20 + (i % 10) * 9, 20 + (i / 10) * 9}, true, 1 + i % 3);
    }
    for (int i = 0; i < 129; ++i)
        m->add_person(i % 4 ? "worker" : "soldier", {30.0 + i % 20, 80.0 + i / 20});
    // Some on the way somewhere.
    for (int i = 0; i < 20; ++i) {
        m->move_silent(get_int(m->people.at(static_cast<std::size_t>(40 + i)).as_dict(), "id", -1),
                       {60 + i, 120});
    }
    for (int i = 0; i < 30; ++i) {
        Dict a{{"x", 100.0 + i % 5}, {"y", 100.0 + i / 5}, {"hp", 18.0},
               {"kind", "native"},   {"weapon", "club"},   {"village", 1}};
        m->enemy_uid(a);
        m->attackers.push_back(a);
    }
    m->rebuild_lakes();
    m->rebuild_paths();
    m->update_vision();
    return m;
}

void BM_SetupCornerLayout(benchmark::State& state) {
    for (auto _ : state) {
        colony_model m(bench_clock());
        m.setup(81021);
        benchmark::DoNotOptimize(m.deposits.size());
    }
}
BENCHMARK(BM_SetupCornerLayout)->Unit(benchmark::kMicrosecond);

void BM_SetupLargeLayout(benchmark::State& state) {
    for (auto _ : state) {
        colony_model m(bench_clock());
        m.setup(81021, 555);
        benchmark::DoNotOptimize(m.deposits.size());
    }
}
BENCHMARK(BM_SetupLargeLayout)->Unit(benchmark::kMicrosecond);

void BM_SnapshotRoundTrip(benchmark::State& state) {
    auto m = developed();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = to_json(m->data());
        JsonResult parsed = parse_json(text);
        colony_model back(bench_clock());
        const bool ok = back.restore(parsed.value);
        benchmark::DoNotOptimize(ok);
        bytes = text.size();
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotRoundTrip)->Unit(benchmark::kMicrosecond);

// The model's own part of the round trip: the record out, and a new model restored from it.
void BM_SnapshotDataAndRestore(benchmark::State& state) {
    auto m = developed();
    for (auto _ : state) {
        const Dict snapshot = m->data();
        colony_model back(bench_clock());
        const bool ok = back.restore(snapshot);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_SnapshotDataAndRestore)->Unit(benchmark::kMicrosecond);

// The decision a placement makes before it changes anything: the site tried on a copy.
void BM_PlacementDecision(benchmark::State& state) {
    auto m = developed();
    for (auto _ : state) {
        const bool ok = m->crew_reaches_site("house", {110, 30}, {});
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_PlacementDecision)->Unit(benchmark::kMicrosecond);

void BM_VisionUpdateAfterAMove(benchmark::State& state) {
    auto m = developed();
    Dict walker = m->people.at(0).as_dict();
    double x = 30.0;
    for (auto _ : state) {
        x = x > 40.0 ? 30.0 : x + 1.0;  // one source moves a cell each time
        walker.set("x", x);
        m->update_vision();
    }
}
BENCHMARK(BM_VisionUpdateAfterAMove)->Unit(benchmark::kMicrosecond);

void BM_VisionUpdateNothingChanged(benchmark::State& state) {
    auto m = developed();
    for (auto _ : state)
        m->update_vision();
}
BENCHMARK(BM_VisionUpdateNothingChanged)->Unit(benchmark::kMicrosecond);

// The lattice alone: obstacles replaced, solid points recomputed.
void BM_WalkingGridRebuild(benchmark::State& state) {
    auto m = developed();
    for (auto _ : state) {
        m->walking->rebuild(m->buildings, m->lake_shapes, m->natives.villages);
    }
    state.counters["buildings"] = static_cast<double>(m->buildings.size());
    state.counters["lakes"] = static_cast<double>(m->lake_shapes.size());
}
BENCHMARK(BM_WalkingGridRebuild)->Unit(benchmark::kMicrosecond);

// Both grids and the re-planning of everybody's walk, as after a change of the buildings.
void BM_RebuildPathsAndReroute(benchmark::State& state) {
    auto m = developed();
    for (auto _ : state) {
        m->rebuild_paths();
    }
}
BENCHMARK(BM_RebuildPathsAndReroute)->Unit(benchmark::kMicrosecond);

void BM_WalkAcrossTheColony(benchmark::State& state) {
    auto m = developed();
    for (auto _ : state) {
        Array p = m->walking->path({15.5, 16.0}, {118.0, 110.0});
        benchmark::DoNotOptimize(p.size());
    }
}
BENCHMARK(BM_WalkAcrossTheColony)->Unit(benchmark::kMicrosecond);

// One 0.05 s step with the raiders fighting the colony's soldiers at its centre.
void BM_ColonyStepInCombat(benchmark::State& state) {
    auto m = developed();
    for (int i = 0; i < 30; ++i) {
        Dict a = m->attackers.at(static_cast<std::size_t>(i)).as_dict();
        a.set("x", 32.0 + i % 6);
        a.set("y", 76.0 + i / 6);
        a.set("hp", 1e9);  // nobody dies, so every step does the same work
        a.set("weapon", i % 3 == 0 ? "sling" : "club");
    }
    for (const Value& v : m->people) {
        Dict p = v.as_dict();
        p.set("hp", 1e9);
    }
    for (auto _ : state)
        m->tick(0.05);
    state.counters["people"] = static_cast<double>(m->people.size());
    state.counters["attackers"] = static_cast<double>(m->attackers.size());
}
BENCHMARK(BM_ColonyStepInCombat)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
