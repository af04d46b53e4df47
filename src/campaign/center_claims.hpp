// Claims of the player's fallen colony centres: the part of the player's colony nearest a centre
// that an enemy took passes to a bot faction of the attacking team on that world.
#pragma once

#include <cstdint>

#include "core/value.hpp"

namespace vortana {

class bot_factions;
class campaign;
class faction_colony;
struct WorldRecord;

class center_claims {
  public:
    // Hands every fallen player centre of every world to a faction.
    static void claim_player_centres(campaign& c, bot_factions& factions);
    // The part of the player's colony nearest the fallen `centre` passes to `bot`.
    static void claim(campaign& c, faction_colony& bot, WorldRecord& record, Dict& center,
                      std::int64_t index);
};

}  // namespace vortana
