// Technology levels as factors for weapons, armour and fuel refining, and their effect on the
// hit points and fire of soldiers, robots and ships.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.hpp"

namespace vortana {

class technology_effects {
  public:
    // Relative difference under which a new maximum counts as the old one, so repeated calls
    // with unchanged levels never touch hit points.
    static constexpr double HP_TOLERANCE = 1e-9;

    // The hull of a ship type before armour: cargo 160, warship 140, any other 100.
    static double ship_max_hp(std::string_view type);
    static double weapon_factor(std::int64_t level);
    static double armor_factor(std::int64_t level);
    static double fuel_factor(std::int64_t level);

    // Applies the levels to one record: people only when soldiers or robots, ships always.
    // Keeps the fraction of hit points left when the armour level changes.
    static void unit(Dict& unit, std::int64_t weapon, std::int64_t armor, bool ship = false);
};

}  // namespace vortana
