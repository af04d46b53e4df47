/*
 * Advances one world by passing the same model and stock through fixed calls and the driver's
 * phases, so each stage sees what the earlier ones changed. Labour is updated before the colony
 * ticks, and the economy runs last, on a stock that already includes claimed stores and paid loot.
 * The phase makers bind whatever a phase needs beyond model, stock and dt.
 */
#include "simulation/world_step.hpp"

#include "simulation/colony_economy.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/world_record.hpp"

namespace vortana {
namespace {

void run_phase(const WorldPhases::Phase& phase, colony_model& m, Dict& stocks, double dt) {
    if (phase) phase(m, stocks, dt);
}

}  // namespace

WorldPhases::Phase world_step::air_phase(WorldRecord& record, const AirFleetRules& fleet) {
    // Captures by reference, so the record and the fleet rules must outlive the returned phase.
    return [&record, &fleet](colony_model& m, Dict&, double dt) { m.air.tick(record, dt, fleet); };
}

WorldPhases::Phase world_step::loot_phase(const Array& planets) {
    // The list is shared: the phase sees the planets as they are at each step.
    return [planets](colony_model& m, Dict& stocks, double) { m.wrecks.collect(stocks, planets); };
}

void world_step::village_stores(colony_model& m, Dict& stocks, double) {
    m.natives.claim_stores(stocks);
}

void world_step::run(colony_model& m, Dict& stocks, FuelSector& sector, int index, double dt,
                     const WorldPhases& phases) {
    m.update_labor(stocks);
    m.tick(dt);
    run_phase(phases.fleet, m, stocks, dt);
    run_phase(phases.air, m, stocks, dt);
    if (phases.stores_before_loot) {
        run_phase(phases.natives, m, stocks, dt);
        run_phase(phases.stores, m, stocks, dt);
        run_phase(phases.loot, m, stocks, dt);
    } else {
        run_phase(phases.loot, m, stocks, dt);
        run_phase(phases.natives, m, stocks, dt);
        run_phase(phases.stores, m, stocks, dt);
    }
    colony_economy::tick(m, stocks, sector, index, dt);
}

}  // namespace vortana
