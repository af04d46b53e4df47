// The target rules the air war and the ground war share: who counts as an infantry threat,
// which aircraft is armed, the nearest low armed aircraft and the nearest threat to a ship.
#pragma once

#include <cstdint>
#include <limits>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class colony_model;

class combat_policy {
  public:
    // Alive, and able to hurt troops: an armed native, a soldier or robot, an armed colonist.
    static bool infantry_threat(const Dict& target);
    // A living scout, warship or cargo aircraft with a pilot, armed unless it says otherwise.
    static bool armed_ship(const Dict& target);
    // The nearest armed enemy aircraft above the ground, at most height_limit high and strictly
    // nearer than range_limit; the first of equally near ones; empty when none.
    static Dict nearby_air(const colony_model& m, Vec2 at, double range_limit,
                           double height_limit = std::numeric_limits<double>::infinity());
    // The nearest threat to one of the player's ships strictly within range_limit: ground
    // units, then enemy towers, then aircraft that shot at this very ship; {"kind", "target"}
    // or empty.
    static Dict ship_threat(const colony_model& m, Vec2 at, double range_limit,
                            std::int64_t ship_id = -1);
};

}  // namespace vortana
