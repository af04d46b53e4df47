// The player's ships flying over one world: sorties against a target, hovering, flights to a
// point or to another pad, and their return and landing. The step moves every mission and hands
// each shot to the air war's fire rules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/translation.hpp"
#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class air_support;
class colony_model;
struct WorldRecord;

// What missions ask of the surface fleet's rules, which live with the campaign.
class AirFleetRules {
  public:
    virtual ~AirFleetRules() = default;
    // Whether the ship may land on the pad, the ship itself not counted.
    virtual bool pad_free(const WorldRecord& record, std::int64_t pad_id,
                          std::int64_t ship_id) const = 0;
    // The ship's assigned pilot, or an empty map.
    virtual Dict pilot(const colony_model& m, const Dict& ship) const = 0;
};

// What the orders ask of whoever gives them (the campaign); they reach the world in view only.
class AirOrderContext : public AirFleetRules {
  public:
    virtual colony_model& colony() = 0;
    // The world in view with its ships made consistent with its model, or null.
    virtual WorldRecord* view_record() = 0;
    // "" when the ship may start a surface sortie, else why not.
    virtual std::string launch_reason(const Dict& ship) const = 0;
    virtual bool game_over() const = 0;
    virtual bool in_transit() const = 0;
    // Where ships of a flight on its way down will land: ship id -> [x, y].
    virtual Dict landing_sites() const = 0;
    // A ship's fuel was changed by an order; the campaign mirrors its active ship.
    virtual void fuel_changed(std::int64_t ship_id, double fuel) = 0;
    virtual bool save_progress() = 0;
};

// The air war's fire and target rules as the missions' step calls them. This base fires no shot
// and sees no threat; the air fire's rules (air_fire) are every air support's default.
class AirWarRules {
  public:
    virtual ~AirWarRules() = default;
    // The nearest threat to one of the player's ships: empty, or {"kind", "target"}.
    virtual Dict ship_threat(const colony_model& m, Vec2 at, double range_limit,
                             std::int64_t ship_id) const;
    // One step of a mission's fire at its fire target, with the nose ready and the target in
    // reach; true when return fire destroyed the ship.
    virtual bool mission_fire(air_support& air, WorldRecord& record, Dict& mission, Dict& target,
                              bool airborne, double dt) const;
    // The enemy's towers at a flying mission; true when they destroyed the ship.
    virtual bool tower_fire(air_support& air, WorldRecord& record, Dict& mission, double dt) const;
    // Once per step after the missions: troops at low aircraft, the enemy's fire at ships and
    // the ships' self-defence.
    virtual void counterfire(air_support& air, WorldRecord& record, double dt) const;
};

class air_support {
  public:
    static constexpr double WARSHIP_DAMAGE = 160.0 / 30.0;
    static constexpr double CARGO_DAMAGE = WARSHIP_DAMAGE * 0.1;
    static constexpr double FIRE_INTERVAL = 0.3;
    static constexpr double CARGO_INTERVAL = 0.3;
    static constexpr double AIR_RANGE = 12.0;
    static constexpr double GROUND_AIR_HEIGHT = 150.0;
    static constexpr double ATTACK_FUEL_PER_SECOND = 0.01;

    // Fuel a launch costs and the attack reserve a new sortie sets aside.
    static constexpr double LAUNCH_FUEL = 2.0;
    static constexpr double ATTACK_RESERVE = 1.0;
    // Flying height, climb and landing times, speeds and reaches.
    static constexpr double CRUISE_HEIGHT = 65.0;
    static constexpr double TAKEOFF_SECONDS = 4.0;
    static constexpr double SPEED = 5.0;
    static constexpr double CLIMB_RATE = 30.0;
    static constexpr double TURN_RATE = 3.5;
    static constexpr double NOSE_READY = 0.2;
    static constexpr double REACHED = 0.05;
    static constexpr double GROUND_RANGE = 4.0;
    static constexpr double SLOT_RADIUS = 3.4;
    static constexpr double LONE_STANDOFF = 3.0;
    static constexpr double SLOT_TOLERANCE = 0.12;

    // The colony screen's hover action; the room matches its caption.
    static constexpr const char* HOVER_CAPTION = N_("HAVALAN / BEKLE • TEKRAR BAS: İN");

    air_support();

    // AirMission rows; saved as the snapshot's "air_missions". At most one per ship.
    Array missions;
    // AirBeam rows of the last shots; not saved.
    Array beams;
    std::int64_t next_shot = 1;
    // The frame number at the last tick, -1 before the first.
    std::int64_t tick_frame = -1;
    // The driver's frame counter; without one every tick counts as a frame of its own.
    std::function<std::int64_t()> frame_number;
    // The fire and target rules the step calls.
    std::shared_ptr<const AirWarRules> war;

    // Orders. Each leaves one sentence in the model's note.
    bool start(AirOrderContext& c, std::int64_t ship_id, std::int64_t target_id,
               bool air_target = false, bool write = true, bool structure = false,
               bool village_target = false);
    std::int64_t start_group(AirOrderContext& c, const std::vector<std::int64_t>& ids,
                             std::int64_t target_id, bool air_target = false,
                             bool structure = false);
    std::int64_t start_village_group(AirOrderContext& c, const std::vector<std::int64_t>& ids,
                                     std::int64_t village_id);
    std::int64_t move_group(AirOrderContext& c, const std::vector<std::int64_t>& ids, Vec2 cell);
    std::int64_t hover_group(AirOrderContext& c, const std::vector<std::int64_t>& ids);
    bool transfer(AirOrderContext& c, const std::vector<std::int64_t>& ids, std::int64_t pad_id);

    // A free pad for a waiting ship: its own, else the first free one in building order,
    // which becomes its pad and the mission's home.
    static bool choose_return_pad(const WorldRecord& record, Dict& ship, Dict& mission,
                                  const AirFleetRules& fleet);
    // Plain lookups that change nothing.
    static Dict get_ship(const WorldRecord& record, std::int64_t id);
    static Dict enemy(const colony_model& m, std::int64_t uid);
    static Dict aircraft(const colony_model& m, std::int64_t uid);
    // The ship's mission, or an empty map.
    Dict mission_of(std::int64_t ship_id) const;
    // The mission's target as it stands now, or an empty map; follows a target's "net_key".
    static Dict target_for(const colony_model& m, Dict& mission);

    // Turns the nose toward the map delta; true once it points close enough to fly.
    static bool turn_towards(Dict& mission, Vec2 delta, double dt);

    // Soldiers and robots attack a low enemy aircraft (air_fire::order_ground).
    static bool order_ground(colony_model& m, const std::vector<std::int64_t>& ids,
                             std::int64_t uid);
    // The air fight around ships descending onto the world, every frame of a landing
    // (air_fire::engage_inbound); the caller resolves the crashes.
    static void engage_inbound(WorldRecord& record, const Array& ships, double dt);

    // One step of every mission and of the air fire.
    void tick(WorldRecord& record, double dt, const AirFleetRules& fleet);

    // The saved form and its reading, which keeps the first mission of each ship.
    Array data() const;
    void restore(const Value& value);

  private:
    bool launch(AirOrderContext& c, Dict& ship, std::int64_t target, std::string_view key,
                std::string_view kind, bool hover);
    std::int64_t hover(AirOrderContext& c, const std::vector<std::int64_t>& ids, bool write);
    // The step of one mission; false when it is gone or, back in the air after a refused
    // landing, the towers wait for the next step.
    bool step_mission(WorldRecord& record, Dict& mission, double dt, const AirFleetRules& fleet);
    bool attack_run(WorldRecord& record, Dict& mission, Dict& ship, const Dict& target, double dt);
    void drop(const Dict& mission);
};

}  // namespace vortana
