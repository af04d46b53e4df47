// The copies of a bot faction in its world: its buildings, its people on the surface as enemy
// units and its parked ships as aircraft, written every step, and the damage they take read back.
#pragma once

#include <cstdint>

#include "core/value.hpp"

namespace vortana {

class colony_model;
class faction_colony;
struct WorldRecord;

class bot_mirror {
  public:
    // Whether a world record (building, unit or aircraft) is a copy of the faction at `index`.
    static bool is_mirror(const Dict& record, std::int64_t index);
    // Damage dealt to the faction's copies in its world, read back into the faction.
    static void consume_damage(faction_colony& bot, const colony_model& world);
    // Copies the faction into its world: buildings, people on the surface, parked ships.
    static void mirror(faction_colony& bot, WorldRecord& record);
    // Takes a faction ship's mirror aircraft, and its crew's mirror units, off the faction's
    // world once the ship is in orbit or between worlds.
    static void remove_ship_mirrors(colony_model& world, std::int64_t index, std::int64_t ship_id,
                                    const Array& crew = {});
};

}  // namespace vortana
