// A heavy air battle over the developed colony: four enemy transports and two escorts over the
// town, four of the player's towers and two of the enemy's, six own ships attacking 30 enemy
// laser troops, and the player's soldiers firing at the low aircraft. One colony step with the
// air phase, and the whole world step with the economy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "campaign/campaign_air.hpp"
#include "developed_colony.hpp"
#include "simulation/fuel_sector.hpp"
#include "simulation/resources.hpp"
#include "simulation/world_record.hpp"
#include "simulation/world_step.hpp"

namespace vortana {
namespace {

// Times simulation steps over a staged battle that is kept from running down. Battle sets up the
// colony, the enemy aircraft and the six attack missions in its constructor, and its refresh later
// restores hit points and clocks, so that late iterations still find the fight going. One
// benchmark calls the colony and air ticks directly; the other two go through world_steps, which
// plugs the air and loot phases into world_step::run. The counters are read after the loop and so
// show what was left in play at the end.
constexpr int SHIPS = 6;
constexpr double DT = 0.05;
// Hit points and clocks are topped up this often, so that nobody falls and nobody leaves.
constexpr int REFRESH = 50;

// Setup order matters here: the troops are placed before one of them is chosen as target, the
// transports exist before the escorts that follow one, and refresh comes last because it walks all
// the lists filled before it.
struct Battle {
    WorldRecord record;
    Array troops;

    Battle() {
        record.model = bench::developed();
        colony_model& m = *record.model;
        // The 30 attackers become laser troops below the soldiers' block.
        for (std::size_t i = 0; i < m.attackers.size(); ++i) {
            // The changes reach the model because a copied Dict still refers to the same entry;
            // refresh counts on this too when it writes through temporary copies.
            Dict a = m.attackers.at(i).as_dict();
            // Rows of ten, 1.5 apart: i = 17 gives x = 34 + 7 * 1.5 = 44.5 and y = 90 + 1 = 91.
            // The integer division in the next line picks the row.
            a.set("x", 34.0 + static_cast<double>(i % 10) * 1.5);
            a.set("y", 90.0 + static_cast<double>(i / 10));
            a.set("kind", "colonial");
            a.set("weapon", "laser");
            // Every fifth one, from i = 0, is a robot, which makes 6 robots and 24 soldiers out of
            // 30.
            a.set("role", i % 5 ? "soldier" : "robot");
            a.set("origin", 1);
            a.erase("village");
        }
        for (Cell c : {Cell{30, 93}, Cell{52, 93}, Cell{40, 78}, Cell{46, 98}})
            m.add_building("aa_tower", c, true, 2);
        for (Cell c : {Cell{26, 100}, Cell{56, 100}})
            m.add_building("aa_tower", c, true, 1).set("owner", "enemy");

        const Vec2 spots[] = {{35.0, 86.0}, {40.0, 87.0}, {45.0, 86.0}, {38.0, 89.0}};
        std::int64_t leader = -1;
        for (const Vec2& at : spots) {
            Dict a{{"uid", m.next_id++}, {"origin", 1},   {"type", "cargo"},
                   {"phase", "landing"}, {"x", at.x},     {"y", at.y},
                   {"hp", 1e9},          {"max_hp", 1e9}, {"elapsed", 5.0}};
            // Keeps the uid of the first transport alone, since leader is no longer negative after
            // that; both escorts below name it in their follow field.
            if (leader < 0) leader = get_int(a, "uid", -1);
            m.defense.transports.push_back(a);
        }
        for (std::string_view type : {"warship", "scout"}) {
            m.defense.transports.push_back(Dict{{"uid", m.next_id++},
                                                {"origin", 1},
                                                {"type", type},
                                                {"phase", "escort"},
                                                {"x", 38.0},
                                                {"y", 86.0},
                                                {"hp", 1e9},
                                                {"max_hp", 1e9},
                                                {"elapsed", 1.0},
                                                {"follow", leader}});
        }

        const Dict target = m.attackers.at(0).as_dict();
        // Read after the troops were moved, so the aim is the first one's new place, (34, 90), and
        // not where the developed colony had put it.
        const Vec2 aim = point_of(target);
        for (int i = 0; i < SHIPS; ++i) {
            const Dict pad = m.add_building("launch_pad", {62 + 3 * i, 74});
            Dict pilot = m.add_person("pilot", point_of(pad));
            pilot.set("aboard", true);
            // The ship and its mission are tied by this id, the type and the pilot's id, so the
            // three must agree in both entries. Even i gives a scout, odd i a warship.
            const std::int64_t id = 100 + i;
            record.ships.push_back(Dict{{"id", id},
                                        {"type", i % 2 ? "warship" : "scout"},
                                        {"fuel", 1e6},
                                        {"hp", 1e9},
                                        {"hold", Dict{}},
                                        {"pad_id", get_int(pad, "id", -1)},
                                        {"pilot", get_int(pilot, "id", -1)},
                                        {"local_sortie", true}});
            // Spreads the ships evenly on a circle of radius 3.4 around the target, 60 degrees
            // apart: i = 0 starts at (37.4, 90) and i = 3 on the opposite side at (30.6, 90).
            const double a = 2.0 * std::numbers::pi * i / SHIPS;
            m.air.missions.push_back(
                bench::attack_mission(id, i % 2 ? "warship" : "scout", get_int(pilot, "id", -1),
                                      get_int(target, "uid", -1),
                                      {aim.x + 3.4 * std::cos(a), aim.y + 3.4 * std::sin(a)}));
        }
        // Handed to the model after the loop, when the list holds all six ships.
        m.service_ships = record.ships;
        refresh();
    }

    // Called once at the end of construction and then every 50 steps, which is 2.5 simulated
    // seconds at DT. The elapsed clock is wound back by phase, so an aircraft that has gone into
    // some other phase keeps its own clock. Towers of both sides get their charge back, and a
    // building without max_hp is set to 200.
    void refresh() {
        colony_model& m = *record.model;
        for (const Value& v : m.defense.transports) {
            Dict a = v.as_dict();
            a.set("hp", 1e9);
            if (get_string_view(a, "phase", "") == "landing") a.set("elapsed", 5.0);
            if (get_string_view(a, "phase", "") == "escort") a.set("elapsed", 1.0);
        }
        for (const Value& v : m.attackers)
            Dict(v.as_dict()).set("hp", 1e9);
        for (const Value& v : m.people)
            Dict(v.as_dict()).set("hp", 100.0);
        for (const Value& v : record.ships)
            Dict(v.as_dict()).set("hp", 1e9);
        for (const Value& v : m.buildings) {
            Dict b = v.as_dict();
            b.set("hp", get_float(b, "max_hp", 200.0));
            if (get_string_view(b, "kind", "") == "aa_tower") b.set("aa_charge", 60.0);
        }
    }
};

void BM_AirBattleColonyStep(benchmark::State& state) {
    Battle battle;
    colony_model& m = *battle.record.model;
    int step = 0;
    for (auto _ : state) {
        m.tick(DT);
        m.air.tick(battle.record, DT, FleetAirRules::instance());
        // The refresh runs inside the timed loop, so a fiftieth of its cost is part of each
        // reported step. The first one falls on step 50, as the constructor has already done one.
        if (++step % REFRESH == 0) battle.refresh();
        benchmark::DoNotOptimize(m.air.beams.size());
    }
    state.counters["aircraft"] = static_cast<double>(m.defense.transports.size());
    state.counters["missions"] = static_cast<double>(m.air.missions.size());
    state.counters["beams"] = static_cast<double>(m.air.beams.size());
}
BENCHMARK(BM_AirBattleColonyStep)->Unit(benchmark::kMicrosecond);

void world_steps(benchmark::State& state, Battle& battle) {
    colony_model& m = *battle.record.model;
    surface_only_fuel home;
    // One stock serves the whole loop; it is not refilled between steps, unlike the hit points.
    Dict stock = make_stock(5000.0);
    const Array planets;
    WorldPhases phases;
    // The phase is built once from the battle's record, before timing starts, so the battle has to
    // outlive the loop. The caller owns it and passes it by reference for that reason.
    phases.air = world_step::air_phase(battle.record, FleetAirRules::instance());
    phases.loot = world_step::loot_phase(planets);
    int step = 0;
    for (auto _ : state) {
        world_step::run(m, stock, home, -1, DT, phases);
        if (++step % REFRESH == 0) battle.refresh();
        benchmark::DoNotOptimize(stock);
    }
    state.counters["aircraft"] = static_cast<double>(m.defense.transports.size());
    state.counters["missions"] = static_cast<double>(m.air.missions.size());
}

void BM_AirBattleWorldStep(benchmark::State& state) {
    Battle battle;
    world_steps(state, battle);
}
BENCHMARK(BM_AirBattleWorldStep)->Unit(benchmark::kMicrosecond);

// The same colony and ground fight with an empty sky: what the air war adds.
void BM_GroundBattleWorldStep(benchmark::State& state) {
    Battle battle;
    // The lists are emptied after the full setup, so troops, towers, pads, pilots and parked ships
    // stay the same as in the air battle, and the difference between the two timings comes from
    // the aircraft and missions. The refresh then simply finds no transports to reset.
    battle.record.model->defense.transports.clear();
    battle.record.model->air.missions.clear();
    world_steps(state, battle);
}
BENCHMARK(BM_GroundBattleWorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
