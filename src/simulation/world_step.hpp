// The sequence that steps one world, shared by every driver: the campaign for the world in view
// and the background worlds, the bot factions and the room server. The phases of rules that
// live elsewhere are plugged in by the driver; an empty phase is skipped.
#pragma once

#include <functional>

#include "core/value.hpp"

namespace vortana {

class AirFleetRules;
class colony_model;
class FuelSector;
struct WorldRecord;

struct WorldPhases {
    // Each phase gets the world's model, its stock (changed in place) and the step's dt.
    using Phase = std::function<void(colony_model&, Dict&, double)>;

    Phase fleet;    // surface ships, pads and ship builds, pilots and repairs
    Phase air;      // own air missions and all air fire
    Phase loot;     // loot receipts of crashes paid into stocks
    Phase natives;  // the native villages' step
    Phase stores;   // stores of newly conquered villages claimed into the stock
    // The room server claims the stores before it pays the receipts.
    bool stores_before_loot = false;
};

class world_step {
  public:
    // Labour from the stock, the colony step, fleet, air, loot, natives, stores, and last the
    // economy, which leaves the labour factor for the next step.
    static void run(colony_model& m, Dict& stocks, FuelSector& sector, int index, double dt,
                    const WorldPhases& phases = {});

    // The air phase of a world record: its own missions and all air fire over it.
    static WorldPhases::Phase air_phase(WorldRecord& record, const AirFleetRules& fleet);

    // The loot phase every driver plugs in: the world's crash receipts paid into its stock, or
    // into the stock of the winner's planet among `planets` (the sector's PlanetRecords).
    static WorldPhases::Phase loot_phase(const Array& planets);

    // The stores phase every driver plugs in: conquered villages' stores into the stock.
    static void village_stores(colony_model& m, Dict& stocks, double dt);
};

}  // namespace vortana
