// The air defence of a world against the fleet climbing away from it or coming down onto it:
// the enemy towers, aircraft and armed ground troops fire at the active ship and its escorts,
// crashes are resolved through the world's wrecks, and a surviving escort takes the command
// when the ship itself is lost. Pure rules on the campaign; the landing view only shows them.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;

class atmospheric_combat {
  public:
    // The fleet's full height over a world, and the height at which it waits for a free pad.
    static constexpr double FULL_HEIGHT = 350.0;
    static constexpr double HOLDING_HEIGHT = 120.0;
    // A ship at or below this hull is down.
    static constexpr double CRASH_HP = 0.0001;
    // Where a ship whose pad does not exist flies.
    static constexpr Cell NO_PAD_CELL{10, 13};

    struct Outcome {
        // The active ship's crash was resolved in this step.
        bool active_crashed = false;
        std::int64_t crashes = 0;
    };

    // The active ship as the air-war services take it, rebuilt from the campaign's flight
    // fields with the flight's equipment on top.
    static Dict ship_record(const campaign& c);

    // One step over world `index` with the fleet at `height` metres; `takeoff` puts every ship
    // over its pad. A ship is resolved as a crash once: in the step in which it goes down.
    static Outcome step(campaign& c, std::int64_t index, double height, double dt, bool takeoff);

    // The first living escort becomes the active ship; false without one. The lost ship's
    // crew is removed from the origin world either way.
    static bool promote_survivor(campaign& c);

    // Take-off: 1 s on the pad, then up to the full height in 5 s.
    static double takeoff_height(double departure_clock);
    // Descent: from the full height down to 1 % of it as the leg's time runs out.
    static double landing_height(double remaining, double total);
};

}  // namespace vortana
