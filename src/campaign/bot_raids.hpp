// A faction's raids on the player's worlds (the cargo ship with its pilot and two troops, and
// its escort), every faction ship between worlds until it lands over its target or back home,
// and the faction's scouts and warships over its own planet in the orbital battle.
#pragma once

#include <cstdint>

#include "core/value.hpp"

namespace vortana {

class bot_factions;
class campaign;
class faction_colony;

class bot_raids {
  public:
    // Faction ships between worlds (BotFlight rows).
    Array flights;

    explicit bot_raids(bot_factions& factions) : factions_(factions) {}
    bot_raids(const bot_raids&) = delete;
    bot_raids& operator=(const bot_raids&) = delete;

    // Sends a cargo ship with two troops against the nearest world of the player within reach,
    // and an escort after it; false when no raid could start.
    bool launch(campaign& c, faction_colony& bot);
    // One warship or scout after a raid, at the raid's fuel cost and flight time.
    void launch_escort(campaign& c, faction_colony& bot, double cost, double seconds,
                       std::int64_t target_planet);
    // Ships that left a world fly home; flights count down, arrive over their target or home,
    // or reach the player once their faction was captured.
    void flight_tick(campaign& c, double dt);

    // The faction's live scouts and warships that defend planet `index` in the orbital battle:
    // its own ship records, taken into orbit for good at 2 fuel.
    Array orbit_defenders(campaign& c, std::int64_t index);
    // A hit on an orbit defender; at hp 0 the ship and its pilot are lost.
    void orbit_damage(std::int64_t index, std::int64_t id, double hp);

  private:
    bot_factions& factions_;
};

}  // namespace vortana
