// The air step of a developed colony with six of the player's ships in an attack run, alone and
// inside the whole world step (colony step, fleet, air and economy).
#include <benchmark/benchmark.h>

#include <memory>
#include <numbers>

#include "campaign/campaign_air.hpp"
#include "developed_colony.hpp"
#include "simulation/fuel_sector.hpp"
#include "simulation/resources.hpp"
#include "simulation/world_record.hpp"
#include "simulation/world_step.hpp"

namespace vortana {
namespace {

constexpr int SHIPS = 6;

// Six scouts with their pilots circling a raider that never falls, in their formation slots.
WorldRecord attack_run() {
    WorldRecord record;
    record.model = bench::developed();
    colony_model& m = *record.model;
    Dict raider = m.attackers.at(0).as_dict();
    raider.set("hp", 1e12);
    const Vec2 target = point_of(raider);
    for (int i = 0; i < SHIPS; ++i) {
        const Dict pilot = m.add_person("pilot", {10.0, 12.0});
        const std::int64_t id = 100 + i;
        record.ships.push_back(Dict{{"id", id},
                                    {"type", "scout"},
                                    {"fuel", 1e6},
                                    {"hold", Dict{}},
                                    {"pilot", get_int(pilot, "id", -1)},
                                    {"local_sortie", true}});
        const double a = 2.0 * std::numbers::pi * i / SHIPS;
        m.air.missions.push_back(
            bench::attack_mission(id, "scout", get_int(pilot, "id", -1), get_int(raider, "uid", -1),
                                  {target.x + 3.4 * std::cos(a), target.y + 3.4 * std::sin(a)}));
    }
    return record;
}

void BM_AirStepSixShipsAttacking(benchmark::State& state) {
    WorldRecord record = attack_run();
    air_support& air = record.model->air;
    for (auto _ : state) {
        air.tick(record, 0.05, FleetAirRules::instance());
        benchmark::DoNotOptimize(air.missions.size());
    }
    state.counters["missions"] = static_cast<double>(air.missions.size());
}
BENCHMARK(BM_AirStepSixShipsAttacking)->Unit(benchmark::kMicrosecond);

// Labour, colony step, air and economy; the raiders keep walking and the ships follow theirs.
void world_steps(benchmark::State& state, WorldRecord& record) {
    surface_only_fuel home;
    Dict stock = make_stock(5000.0);
    WorldPhases phases;
    phases.air = world_step::air_phase(record, FleetAirRules::instance());
    for (auto _ : state) {
        world_step::run(*record.model, stock, home, -1, 0.05, phases);
        benchmark::DoNotOptimize(stock);
    }
    state.counters["missions"] = static_cast<double>(record.model->air.missions.size());
}

void BM_WorldStepWithSixShipsAttacking(benchmark::State& state) {
    WorldRecord record = attack_run();
    world_steps(state, record);
}
BENCHMARK(BM_WorldStepWithSixShipsAttacking)->Unit(benchmark::kMicrosecond);

void BM_WorldStepWithoutMissions(benchmark::State& state) {
    WorldRecord record = attack_run();
    record.model->air.missions.clear();
    world_steps(state, record);
}
BENCHMARK(BM_WorldStepWithoutMissions)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
