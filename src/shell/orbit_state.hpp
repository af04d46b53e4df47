// The orbital fight frozen while its ship waits unseen (`OrbitState`, kept on the ship's
// stranded record) and the fight brought back from it: wave, counters, depot fuel, the ship's
// position and the living enemies. Shots, pickups, hazards and the other clocks are not kept.
#pragma once

#include "core/value.hpp"

namespace vortana {

class campaign;
struct OrbitArena;

class orbit_state {
  public:
    static Dict capture(const OrbitArena& a);
    // Replaces the arena's enemies and counters by the state's; entries that are not maps are
    // skipped. A rival's defender keeps its origin and ship id, so its damage still reaches the
    // faction's fleet.
    static void restore(OrbitArena& a, const campaign& c, const Dict& state);
};

}  // namespace vortana
