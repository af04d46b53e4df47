// The economy step of one world: production and upkeep on the world's stock, oxygen made from
// water, tower batteries and fuel refined from uranium, with the colony accounts kept in line.
#pragma once

#include "core/value.hpp"

namespace vortana {

class colony_model;
class FuelSector;

class colony_economy {
  public:
    // Water per second for one output level of water plants.
    static constexpr double WATER_RATE = 0.6;
    // Water per second that one output level of oxygen plants converts.
    static constexpr double OXYGEN_WATER_RATE = 0.12;
    // Oxygen gained per unit of water converted.
    static constexpr double OXYGEN_YIELD = 2.5;
    // Surface fuel per level of the colony's fuel depot.
    static constexpr double SURFACE_FUEL_CAPACITY = 200.0;
    // Every resource the step changes stays within 0 and this, fuel excepted.
    static constexpr double STOCK_LIMIT = 10000.0;

    // One step of dt seconds on `stocks`, changed in place (missing keys read 0). index is the
    // world (-1 the home world, 0..3 the planets). Leaves the labour factor of the stock as it
    // now stands in the model.
    static void tick(colony_model& m, Dict& stocks, FuelSector& sector, int index, double dt);

    // The step between the two reconciliations of the accounts; only tick calls it.
    static void tick_account(colony_model& m, Dict& stocks, FuelSector& sector, int index,
                             double dt);

    // The people who eat, drink and breathe: alive, not robots, not aboard a ship.
    static double population(const colony_model& m);
};

}  // namespace vortana
