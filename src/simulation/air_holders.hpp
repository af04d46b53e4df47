// The air war's per-world state that a colony snapshot carries: own-ship missions
// (air_support), enemy aircraft over the world and gone from it (air_defense), and loot receipts
// of crashes. The crash rules arrive with the air war; until then their rows travel through
// saves untouched.
#pragma once

#include <algorithm>

#include "core/value.hpp"
#include "simulation/air_defense.hpp"
#include "simulation/air_support.hpp"

namespace vortana {

// Loot receipts of crashes and the short-lived crash effects.
class air_wrecks {
  public:
    Array receipts;
    Array effects;

    // Metres above the ground of an aircraft, ship, mission or target: its "height_m", else its
    // "height", else its "lift" of 180 m; never below 0.
    static double height_m(const Dict& row) {
        double h = 0.0;
        if (const Value* v = row.find("height_m")) {
            h = v->as_float(0.0);
        } else if (const Value* height = row.find("height")) {
            h = height->as_float(0.0);
        } else {
            h = get_float(row, "lift", 0.0) * 180.0;
        }
        return std::max(0.0, h);
    }
};

}  // namespace vortana
