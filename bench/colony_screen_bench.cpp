// The colony screen over a developed colony, headless as the room builds it: the whole screen,
// one rebuild of the action column after a selection change, and one with a ship selected.
#include <benchmark/benchmark.h>

#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "developed_colony.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

void BM_ColonyScreenBuild(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench::bench_clock()}};
    const developed::Colony colony = developed::develop(c);
    for (auto _ : state) {
        auto ui = std::make_unique<colony_ui>(nullptr, bench::bench_clock());
        ui->set_rect({{0, 0}, {1280, 720}});
        ui->initialize(c);
        ui->map_view->selected_building = colony.tech_center;
        ui->rebuild_actions();
        benchmark::DoNotOptimize(ui.get());
    }
}
BENCHMARK(BM_ColonyScreenBuild)->Unit(benchmark::kMicrosecond);

// Three workers stay selected while the technology centre is selected and unselected in turn,
// so each rebuild follows a real selection change (building actions, or the person's).
void BM_ColonyScreenRebuildActions(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench::bench_clock()}};
    const developed::Colony colony = developed::develop(c);
    colony_ui ui(nullptr, bench::bench_clock());
    ui.set_rect({{0, 0}, {1280, 720}});
    ui.initialize(c);
    for (const Value& v : c.colony().people) {
        const Dict p = v.as_dict();
        if (get_string_view(p, "role", "") == "worker" && ui.map_view->selected_people.size() < 3)
            ui.map_view->selected_people.push_back(get_int(p, "id", -1));
    }
    ui.map_view->selected_person = ui.map_view->selected_people.front();
    bool building = false;
    for (auto _ : state) {
        building = !building;
        ui.map_view->selected_building = building ? colony.tech_center : -1;
        ui.rebuild_actions();
        benchmark::DoNotOptimize(ui.actions->child_count());
    }
}
BENCHMARK(BM_ColonyScreenRebuildActions)->Unit(benchmark::kMicrosecond);

// A loaded cargo ship and the scout selected; the rebuild makes the ship actions, the route
// and the cargo panel. With the argument 1 a frame follows, as on the player's screen, which
// builds the shown panel's controls and refreshes every state.
void BM_ColonyScreenRebuildShipActions(benchmark::State& state) {
    campaign c{campaign::Options{81021, false, &bench::bench_clock()}};
    developed::develop(c);
    WorldRecord& record = *c.worlds->find(c.worlds->current);
    record.ships.push_back(Dict{{"id", 9},
                                {"type", "cargo"},
                                {"fuel", 12.0},
                                {"hold", Dict{{"iron", 42.0}, {"water", 12.5}}}});
    fleet_ops::normalize(record);
    c.worlds->select_ship(c, 9);
    colony_ui ui(nullptr, bench::bench_clock());
    ui.set_rect({{0, 0}, {1280, 720}});
    ui.initialize(c);
    ui.map_view->selected_ship_id = 9;
    ui.map_view->selected_ship_ids = {9, get_int(record.ships.at(0).as_dict(), "id", -1)};
    const bool frame = state.range(0) == 1;
    for (auto _ : state) {
        ui.rebuild_actions();
        if (frame) ui.process(colony_ui::REFRESH_INTERVAL);
        benchmark::DoNotOptimize(ui.actions->child_count());
    }
}
BENCHMARK(BM_ColonyScreenRebuildShipActions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
