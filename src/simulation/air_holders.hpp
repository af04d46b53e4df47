// The air war's per-world state that a colony snapshot carries: own-ship missions, enemy
// aircraft over the world and gone from it (air_defense), and loot receipts of crashes. The
// rules that move these rows arrive with the air war; until then the rows travel through saves
// untouched.
#pragma once

#include "core/value.hpp"
#include "simulation/air_defense.hpp"

namespace vortana {

// Own ships flying missions over this world.
class air_support {
  public:
    Array missions;
};

// Loot receipts of crashes and the short-lived crash effects.
class air_wrecks {
  public:
    Array receipts;
    Array effects;
};

}  // namespace vortana
