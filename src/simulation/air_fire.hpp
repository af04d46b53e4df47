// All laser fire of the air war over one world: the missions' attack fire and the return fire
// they draw, the enemy towers at flying ships, soldiers at low aircraft, the enemy aircraft and
// laser troops at the player's ships, the ships' self-defence, and the fight around ships
// descending onto the world. Every shot leaves a beam in the air support's list.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "simulation/air_support.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class colony_model;
class RowMarks;
struct WorldRecord;

class air_fire {
  public:
    // Attack fire of a mission at ground targets, buildings and villages.
    static constexpr double SCOUT_GROUND_DAMAGE = 18.0;
    static constexpr double WARSHIP_GROUND_DAMAGE = 28.0;
    static constexpr double GROUND_INTERVAL = 0.65;
    // Return fire of an armed ground target per second of the attack.
    static constexpr double RETURN_FIRE = 1.5;
    // Lasers on foot against aircraft and ships.
    static constexpr double INFANTRY_DAMAGE = 6.0;
    static constexpr double INFANTRY_INTERVAL = 0.65;
    static constexpr double INFANTRY_RANGE = 7.0;
    static constexpr double INFANTRY_HEIGHT = 15.0;
    // Seconds a shooter counts as a threat to the ship it shot at.
    static constexpr double AGGRESSION = 2.0;

    // The rules the missions' step calls.
    static std::shared_ptr<const AirWarRules> rules();

    // Appends a beam with the next serial and a life of 0.3 s.
    static void beam(air_support& air, Vec2 at, double height, Vec2 target, double target_height,
                     std::string_view team, std::string_view profile = "ship",
                     std::int64_t source_id = -1);
    // One air shot of a mission at an enemy aircraft.
    static void fire_air(colony_model& m, const Dict& mission, Dict& target);
    // Damages one of the player's ships; true when that destroyed it (its crash resolved and
    // the ship gone from the record).
    static bool friendly_damage(WorldRecord& record, Dict& ship, Vec2 at, double height,
                                double damage, std::int64_t origin);
    // Soldiers and robots attack a low enemy aircraft; false when none was sent.
    static bool order_ground(colony_model& m, const std::vector<std::int64_t>& ids,
                             std::int64_t uid);
    // The player's soldiers and robots fire at enemy aircraft.
    static void ground_fire(colony_model& m, double dt);
    // The same, passing over the people `idle` found with nothing to do while no armed
    // aircraft is low; it keeps its marks for the next step.
    static void ground_fire(colony_model& m, double dt, RowMarks& idle);
    // The enemy aircraft's fire, the ships' positions, the enemy troops' fire at ships and the
    // ships' self-defence, once per step.
    static void counterfire(WorldRecord& record, double dt);
    // The enemy laser troops fire at the given ships; with resolve a destroyed ship crashes,
    // with advance the troops' clocks run down.
    static void ground_counterfire(WorldRecord& record, const Array& ships, double dt, bool resolve,
                                   bool advance);
    // The air fight of ships descending onto the world, run every frame of a landing; the
    // clocks the air step also runs advance only in a frame without that step.
    static void engage_inbound(WorldRecord& record, const Array& ships, double dt);

    // One step of a mission's fire at its fire target; true when return fire destroyed it.
    static bool mission_fire(WorldRecord& record, Dict& mission, Dict& target, bool airborne,
                             double dt);
    // The enemy's towers at a flying mission; true when they destroyed its ship.
    static bool tower_fire(WorldRecord& record, Dict& mission, double dt);
};

}  // namespace vortana
