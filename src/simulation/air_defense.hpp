// The anti-aircraft side of a world: enemy aircraft over it and gone from it, the last tower
// beams, and the towers' selection and battery recharge from the colony's uranium.
#pragma once

#include <string_view>

#include "core/value.hpp"

namespace vortana {

class colony_model;

class air_defense {
  public:
    // Battery of a tower that has never fired or been recharged.
    static constexpr double FULL_CHARGE = 60.0;
    // Charge gained per unit of uranium, and the most uranium one tower takes per second.
    static constexpr double CHARGE_PER_URANIUM = 5.0;
    static constexpr double URANIUM_PER_SECOND = 0.05;

    Array transports;
    Array departed;
    Array beams;

    // Finished, living "aa_tower" buildings of the side, in building order (the rows
    // themselves). A tower without "hp" counts as destroyed.
    static Array towers(const colony_model& m, std::string_view team);

    // Refills the player's towers from at most `uranium`, earlier towers first; returns the
    // uranium used.
    static double recharge(colony_model& m, double uranium, double dt);
};

}  // namespace vortana
