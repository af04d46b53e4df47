// New worlds, snapshot round trips, vision, walking-grid rebuilds and placement decisions of a
// developed colony.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "campaign/campaign.hpp"
#include "core/clock.hpp"
#include "core/json.hpp"
#include "developed_colony.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

using bench::bench_clock;
using bench::developed;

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

// The same decision on the developed home colony, for the house site its preview uses with its
// three idle workers, and without chosen builders: a click of the placement. The counter says
// whether the decision was made in place (1) or needed the copy (0); the copy's own cost is
// measured beside it.
void BM_PlacementDecisionDeveloped(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench_clock()}};
    const developed::Colony colony = developed::develop(c);
    colony_model& m = c.colony();
    m.rebuild_paths();
    const std::vector<std::int64_t> crew =
        state.range(0) == 0 ? std::vector<std::int64_t>{} : colony.builders;
    for (auto _ : state) {
        const bool ok = m.crew_reaches_site("house", colony.preview_site, crew);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["in_place"] =
        m.crew_reaches_site_in_place("house", colony.preview_site, crew).has_value() ? 1 : 0;
}
BENCHMARK(BM_PlacementDecisionDeveloped)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_PlacementDecisionOnCopy(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench_clock()}};
    const developed::Colony colony = developed::develop(c);
    for (auto _ : state) {
        const bool ok =
            c.colony().crew_reaches_site_on_copy("house", colony.preview_site, colony.builders);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_PlacementDecisionOnCopy)->Unit(benchmark::kMicrosecond);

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
