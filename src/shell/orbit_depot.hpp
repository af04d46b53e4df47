// The arena's fuel depot, the automatic refuelling of a "refuel" order and the convoy escorts
// that fly in formation, on the plain fields of OrbitArena: building the depot with its guards,
// taking fuel from a station, the home orbit's own stock or a uranium deposit, the escorts'
// formation and fire, and the loss of an escort with its crew. Pure rules, like orbit_combat.
#pragma once

#include <cstddef>
#include <string>

#include "shell/orbit_combat.hpp"

namespace vortana {

class orbit_depot {
  public:
    static constexpr Vec3 SITE_POSITION{16, 0, -65};
    static constexpr float SITE_SCALE = 0.8F;
    static constexpr double REACH = 12.0;  // strictly closer than this
    static constexpr double RATE = 1.5;    // fuel a second, ship and convoy together
    static constexpr double HOME_FUEL = 8.0;
    static constexpr int HOME_GUARDS = 2;
    static constexpr double FULL_SLACK = 0.001;
    static constexpr Vec3 ESCORT_SLOT{12, 0, -8};
    static constexpr float ESCORT_SPACING = 10.0F;
    static constexpr double ESCORT_SPEED = 35.0;

    // Frees the last depot and builds the one of the mission's target, with its guards.
    static void build_fuel_site(OrbitArena& a, const campaign& c);
    // The frame loop's check: the target's station came or went since the depot was built.
    static bool site_outdated(const OrbitArena& a, const campaign& c);
    // The marker's translated text: the uranium text for a sector planet without a station.
    static std::string marker_text(const campaign& c);

    static void update_fuel_site(OrbitArena& a, campaign& c, bool refuel_held, double dt);
    static void steal_fuel(OrbitArena& a, campaign& c, double dt);
    // True when it took the frame.
    static bool auto_orbit_refuel(OrbitArena& a, campaign& c, double dt);

    static void update_escorts(OrbitArena& a, const campaign& c, double dt);
    static void lose_escort(OrbitArena& a, campaign& c, std::size_t index);
    // "KARGO / ESKORT • id • hp / max" and whether it shows green.
    static std::string escort_label(const OrbitEscort& e);
    static bool escort_healthy(const OrbitEscort& e);

    static bool near_site(const OrbitArena& a);
    static double escort_tank(const campaign& c, const Dict& ship);
};

}  // namespace vortana
