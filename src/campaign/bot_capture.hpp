// The player's capture of a bot faction's fallen colony centres: a partial capture cuts off the
// part nearest the fallen centre, a whole one takes the faction with its flights, its ships
// between worlds and its forces on other worlds.
#pragma once

#include <cstdint>
#include <memory>

#include "core/value.hpp"

namespace vortana {

class bot_factions;
class campaign;
class faction_colony;

class bot_capture {
  public:
    // The player takes the fallen centre(s) of the faction at `index`; a whole capture hands
    // the faction's `flights` to the player.
    static void capture(campaign& c, bot_factions& factions, Array& flights, std::int64_t index);
    // Cuts off the part of `source` nearest to the fallen centre.
    static std::unique_ptr<faction_colony> split_for_capture(campaign& c,
                                                             const bot_factions& factions,
                                                             faction_colony& source,
                                                             const Dict& center);
    // A faction ship with its living crew becomes a ship of the player at world `index`.
    static void receive_player_ship(campaign& c, std::int64_t index, const Dict& enemy_ship);
    // A wholly captured faction's troops and aircraft on every world go to the player: those
    // of its origin and of its team, so an earlier faction's troops from there stay enemies.
    static void transfer_deployed(campaign& c, std::int64_t origin, std::int64_t team);
};

}  // namespace vortana
