// The anti-aircraft side of a world: enemy aircraft over it and gone from it with their landing,
// unloading and departure, the towers of both sides with their aim, damage budget and battery,
// and the beams of the last tower shots.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class colony_model;

class air_defense {
  public:
    // Reach of a tower in cells (at most, not strictly).
    static constexpr double RANGE = 12.0;
    // Battery of a tower that has never fired or been recharged.
    static constexpr double FULL_CHARGE = 60.0;
    // Charge gained per unit of uranium, and the most uranium one tower takes per second.
    static constexpr double CHARGE_PER_URANIUM = 5.0;
    static constexpr double URANIUM_PER_SECOND = 0.05;
    // Damage per second and level, battery use per damage, turning speed and aim tolerance.
    static constexpr double DAMAGE_PER_LEVEL = 10.0;
    static constexpr double CHARGE_PER_DAMAGE = 0.02;
    static constexpr double TURN_RATE = 2.5;
    static constexpr double AIM_TOLERANCE = 0.25;
    static constexpr double MUZZLE_HEIGHT = 50.0;
    // Flight profile of enemy aircraft: full height, descent and climb times, escort hover.
    static constexpr double FULL_HEIGHT = 180.0;
    static constexpr double DESCENT_SECONDS = 12.0;
    static constexpr double CLIMB_SECONDS = 6.0;
    static constexpr double ESCORT_HEIGHT = 140.0;
    static constexpr double ESCORT_SECONDS = 45.0;

    // EnemyAircraft rows over this world; saved as "air_transports".
    Array transports;
    // Aircraft that left this world; saved as "air_returns".
    Array departed;
    // Tower beams of the last step; not saved.
    Array beams;
    // The frame whose towers' budget a landing's fire last renewed.
    std::int64_t budget_frame = -1;

    // Finished, living "aa_tower" buildings of the side, in building order (the rows
    // themselves). A tower without "hp" counts as destroyed.
    static Array towers(const colony_model& m, std::string_view team);
    // How many of the side's towers reach the point.
    static std::int64_t threat(const colony_model& m, Vec2 point, std::string_view team);
    // Where an attacker of the side's enemies lands: the least defended walkable one of six
    // fixed cells, the earlier on a tie; (28, 4) when none is walkable.
    static Cell landing_cell(const colony_model& m, std::string_view team);
    // The living aircraft with this uid, or an empty map.
    Dict aircraft(std::int64_t uid) const;
    // Gives a row without a crew its pilot and, for a landing transport, its two troops.
    static void manifest(Dict& ship);
    // Damages an enemy aircraft; true when that destroyed it, which resolves the crash and
    // removes the row.
    static bool hit(colony_model& m, Dict& ship, double damage, std::string_view winner = "player",
                    std::int64_t origin = -1);
    // The side's towers fire at a flying target ("x", "y", "lift", optional "height") for one
    // step; returns the damage dealt, which the caller takes from the target's hull.
    static double fire_at(colony_model& m, const Dict& target, std::string_view team, double dt);
    // fire_at for a driver outside the step (a landing), called every frame: a frame in which
    // the air step did not run renews the towers' budget once, so no frame spends two.
    static double inbound_fire(colony_model& m, const Dict& target, std::string_view team,
                               double dt);
    // One step of the towers' budget and of every enemy aircraft.
    static void tick(colony_model& m, double dt);
    // Refills the player's towers from at most `uranium`, earlier towers first; returns the
    // uranium used.
    static double recharge(colony_model& m, double uranium, double dt);

  private:
    static void renew_budgets(colony_model& m, double dt);
    static void leave(colony_model& m, const Dict& ship);
    static void unload(colony_model& m, Dict& ship);
};

}  // namespace vortana
