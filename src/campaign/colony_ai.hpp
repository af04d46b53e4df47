// The colony-building AI of a bot faction: one turn grows its colony through the model's own
// commands and the faction's payments, so every rule of the colony applies to it as to the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;
class colony_model;
class faction_colony;
class ColonyContext;

class colony_ai {
  public:
    // Shared by all factions' site search; built at its first use.
    std::vector<Cell> site_offsets;

    // One AI turn of the faction: care staff, staffing, the build order, extra plants, mines
    // and houses, training. Every action goes through the model's commands.
    void decide(faction_colony& bot);
    // A free site for `kind` near the faction's centre or on a deposit; (-1, -1) without one.
    Cell site(faction_colony& bot, std::string_view kind);
    // The rings of offsets around a centre, radius 3 to 22; built once for every faction.
    void prepare_site_offsets();

    // Without a farm and short of oxygen or food, the colony in view sends every fighter
    // against the nearest discovered village that is still free; online seats call it.
    static void recover_life_support(campaign& c);
    // Pilots and fuel for the faction's ships.
    static void service_fleet(faction_colony& bot);
    // Sends a person to stand by a launch pad, as pilots and raid boarders go to their ship.
    static bool walk_to_pad(colony_model& m, Dict& person, const Dict& pad);
    // Technicians and nurses for one colony model, trained at `context`'s expense.
    static void maintain_colony(ColonyContext& context, colony_model& m);
    // Sends one idle worker exploring towards `point` unless a scout is still walking.
    static void explore_site(colony_model& m, Cell point);
    // Whether `cell` keeps the distance that `kind` needs from every building of the model.
    static bool spaced(const colony_model& m, Cell cell, std::string_view kind);
    // Ids of up to `count` free people of `role`, idle ones first.
    static std::vector<std::int64_t> candidates(const colony_model& m, std::string_view role,
                                                std::size_t count);
};

}  // namespace vortana
