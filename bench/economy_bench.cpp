// One economy step of a developed colony: about 60 staffed producing buildings and 150 people.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/clock.hpp"
#include "simulation/colony_economy.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/fuel_sector.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

// Builds one busy colony on a fixed clock and times successive economy steps on it. The colony
// gets its buildings first, then their staff, then idle hands up to the head count. The model and
// the stock are made once and carry over from step to step, so each iteration continues from the
// state the last one left.
ManualClock& bench_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

std::unique_ptr<colony_model> producing_colony() {
    auto m = std::make_unique<colony_model>(bench_clock());
    m->setup(81021);  // the centre, the pad and 21 people
    m->reactor_level = 2;
    const char* machines[] = {"iron_mine",   "quarry",       "gold_mine", "uranium_mine",
                              "water_plant", "oxygen_plant", "fuel_depot"};
    // The first 48 cycle through the seven machines, then come four ranches and four farms in
    // turn, and four towers. They stand ten to a row, 9 apart, so the last is at (101, 65).
    for (int i = 0; i < 60; ++i) {
        const char* kind =
            i < 48 ? machines[i % 7] : (i < 56 ? (i % 2 ? "farm" : "ranch") : "aa_tower");
        m->add_building(kind, {20 + (i % 10) * 9, 20 + (i / 10) * 9}, true, 1);
    }
    // Staff after the last building: every grid rebuild re-plans people's walks.
    for (const Value& v : m->buildings.duplicate()) {
        const Dict b = v.as_dict();
        // The loop above places nothing below x = 20, so this test must move with that origin.
        if (get_int(b, "x", 0) < 20) continue;  // the start colony
        const std::string role = m->required_role(b);
        for (std::int64_t k = 0; k < m->required_staff(b); ++k) {
            Dict p = m->add_person(role, {100.0, 100.0});
            // Puts the person beside the building, already at work and with no path left, so the
            // first timed step does not begin with a walk to the job.
            p.set("x", get_float(b, "x", 0.0) + 1.5);
            p.set("y", get_float(b, "y", 0.0));
            p.set("target", get_int(b, "id", -1));
            p.set("job", "work");
            p.set("path", Array{});
        }
    }
    // Adds nobody if staffing alone has reached 150.
    while (m->people.size() < 150)
        m->add_person("worker", {30.0, 110.0});
    return m;
}

void BM_EconomyStep(benchmark::State& state) {
    auto m = producing_colony();
    surface_only_fuel home;
    Dict stock = make_stock(5000.0);
    for (auto _ : state) {
        colony_economy::tick(*m, stock, home, -1, 0.05);
        benchmark::DoNotOptimize(stock);
    }
    // Read after the loop, so the counters show the colony as the last step left it.
    state.counters["buildings"] = static_cast<double>(m->buildings.size());
    state.counters["people"] = static_cast<double>(m->people.size());
    state.counters["iron_level"] = m->active_level("iron_mine");
}
BENCHMARK(BM_EconomyStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
