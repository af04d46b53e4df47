// The orbital fight on plain fields: the arena's state (the pilot, the enemies, shots, salvage,
// hazards, fireballs and escorts), the combat step with flight, guns, the four waves, enemy
// steering and fire, swept hits, salvage, upgrades and hazards, and what a fight writes into the
// campaign. Pure rules: orbit_scene moves the 3D models after these fields, and the beeps, laser
// sounds, panels and saves a step asks for wait in `requests` for the main scene.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pcg32.hpp"
#include "core/value.hpp"
#include "engine/math3d.hpp"

namespace vortana {

class campaign;

struct OrbitEnemy {
    std::uint64_t id = 0;
    Vec3 position;
    Quat rotation;
    double hp = 0.0, max_hp = 0.0;
    double fire = 0.0;  // seconds to its next shot
    bool boss = false;
    // The command ship drawn as the orbital station: it never moves.
    bool station_form = false;
    // Its 1-based place in the list when it was added; even ones go for the first escort.
    std::int64_t escort_target = 0;
    std::int64_t level = 1;
    bool fuel_guard = false;
    std::int64_t bot_origin = -1, bot_ship_id = -1;
    // What its status label shows now (percent, level, locale); the scene refreshes on change.
    std::string marker_signature;
};

struct OrbitShot {
    std::uint64_t id = 0;
    Vec3 position, velocity;
    double damage = 0.0;
    bool player = true;
    double life = 3.0;
};

struct SalvagePickup {
    std::uint64_t id = 0;
    Vec3 position;
    std::int64_t value = 0;
    double life = 35.0;
    float spin = 0.0F;
};

struct OrbitHazard {
    enum Kind : int { meteor = 0, comet = 1, black_hole = 2 };
    std::uint64_t id = 0;
    Vec3 position, velocity;
    int kind = meteor;
    double life = 0.0;
    double radius = 0.0;
    float spin = 0.0F;
};

struct BlastEffect {
    std::uint64_t id = 0;
    Vec3 position;
    float size = 1.0F;
    double life = 0.35;
    float scale = 1.0F;
};

struct OrbitEscort {
    std::uint64_t id = 0;
    Vec3 position;
    Quat rotation;
    // The campaign's own convoy record: damage and fuel go straight into the campaign.
    Dict ship;
    double fire = 0.0;
    // Lost escorts keep their place in the list, hidden.
    bool lost = false;
};

struct FuelSite {
    std::uint64_t id = 0;  // new at every build, so the scene knows to rebuild its model
    bool exists = false;
    // Whether the planet had an orbital station when the depot was built.
    bool is_station = false;
    // A sector planet without a station: the uranium deposit rock.
    bool rock = false;
    Vec3 position;
};

// Keys and buttons held this step (the touch controls' inputs are the arena's own fields).
struct OrbitInput {
    bool forward = false, back = false, left = false, right = false, up = false, down = false;
    bool fire = false;    // the left mouse button, not on Android
    bool refuel = false;  // E
};

// What a step asks of the scene around the rules; whoever acts on it empties it.
struct OrbitRequests {
    std::vector<std::string_view> beeps;
    std::vector<std::string_view> lasers;
    // The panel's title as its Turkish source, and its detail already translated.
    std::optional<std::pair<std::string, std::string>> panel;
    bool save = false;
};

struct OrbitArena {
    Pcg32 rng;
    Vec3 pilot_position;
    Quat pilot_rotation;
    float pitch = 0.0F;

    std::vector<OrbitEnemy> enemies;
    std::vector<OrbitShot> shots;
    std::vector<SalvagePickup> pickups;
    std::vector<OrbitHazard> hazards;
    std::vector<BlastEffect> effects;
    std::vector<OrbitEscort> escorts;

    std::int64_t wave = 0, spawned = 0;
    double spawn_clock = 0.0, wave_wait = 0.0, shot_clock = 0.0;
    double hazard_clock = 18.0;
    double hull = 100.0, max_hull = 100.0;
    std::int64_t scrap = 0, kills = 0, mission_salvage = 0;
    std::int64_t gun_level = 1, shield_level = 1, engine_level = 1;
    bool finished = false;
    // This orbit's fight was won; a later loss of the ship does not take that back.
    bool won = false;
    bool ship_lost = false;
    double flash = 0.0;
    std::string message;
    std::int64_t mission_choice = 0;
    // The battle button's caption as its Turkish source.
    std::string battle_caption = "BAŞLA / DEVAM ET";

    FuelSite fuel_site;
    double enemy_fuel = 8.0;

    Vec3 mobile_motion;
    bool mobile_fire = false, mobile_refuel = false;

    OrbitRequests requests;
    std::uint64_t next_id = 1;

    Quat camera_rotation() const;
    Vec3 camera_position() const { return pilot_position; }
    Vec3 view_forward() const { return camera_rotation().rotate({0, 0, -1}); }
    std::uint64_t new_id() { return next_id++; }
    void say(std::string text, double seconds);
};

class orbit_combat {
  public:
    static constexpr std::array<std::int64_t, 4> WAVE_COUNTS{4, 6, 8, 1};
    static constexpr std::int64_t LAST_WAVE = 4;
    static constexpr float PITCH_LIMIT = 1.48F;
    static constexpr double MOUSE_TURN = 0.0025;
    static constexpr double WAVE_PAUSE = 3.0;
    static constexpr double FIRE_RANGE = 125.0;
    static constexpr double PLAYER_HIT = 2.0, ESCORT_HIT = 4.0;
    static constexpr double ENEMY_HIT = 3.0, BOSS_HIT = 6.5;
    static constexpr double PICKUP_REACH = 7.0;

    // The enemies of a wave; 0 for a wave outside 1 to 4.
    static std::int64_t wave_count(std::int64_t wave);

    // Starts the arena for the campaign's mission: everything of the last orbit dropped, the
    // levels and hull from the campaign, the escorts, the depot and its guards, the first
    // wave, the mission's hull at a sector planet, and the bot faction's defenders.
    static void setup(OrbitArena& a, campaign& c);

    // One combat step of at most 0.05 s.
    static void step(OrbitArena& a, campaign& c, const OrbitInput& in, double dt);

    // Mouse look: x pixels turn, y pixels tilt, at `per_pixel` radians each.
    static void turn(OrbitArena& a, float dx, float dy, double per_pixel = MOUSE_TURN);

    static void next_wave(OrbitArena& a);
    static OrbitEnemy& spawn_enemy(OrbitArena& a, const campaign& c, bool boss);
    static void update_enemies(OrbitArena& a, campaign& c, double dt);
    static void projectile(OrbitArena& a, Vec3 pos, Vec3 velocity, double damage, bool player);
    static void update_shots(OrbitArena& a, campaign& c, double dt);
    static double segment_distance(Vec3 a, Vec3 b, Vec3 p);
    static void destroy_enemy(OrbitArena& a, campaign& c, std::size_t index);
    static void update_pickups(OrbitArena& a, double dt);
    // 1 gun, 2 shield, 3 engine; anything else does nothing.
    static void upgrade(OrbitArena& a, int kind);
    static void update_hazards(OrbitArena& a, double dt);
    static void spawn_hazard(OrbitArena& a, int kind);
    static void explosion(OrbitArena& a, Vec3 pos, float size);
    static void update_effects(OrbitArena& a, double dt);

    static double flight_speed(const OrbitArena& a) { return 22.0 + 4.0 * a.engine_level; }
    static double upgrade_cost(std::int64_t level) { return 4.0 * static_cast<double>(level); }

    // The heads-up display's text.
    static std::string hud_text(const OrbitArena& a, const campaign& c);

  private:
    static void fly(OrbitArena& a, const OrbitInput& in, double dt);
    static void guns(OrbitArena& a, const campaign& c, const OrbitInput& in, double dt);
    // True when the fight was won in this step.
    static bool waves(OrbitArena& a, campaign& c, double dt);
    static void win(OrbitArena& a, campaign& c);
    static void lose_ship(OrbitArena& a, campaign& c);
    static void landing_hint(OrbitArena& a, const campaign& c);
};

}  // namespace vortana
