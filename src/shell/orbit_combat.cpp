/*
 * Runs the orbital fight as static functions over one arena struct. setup refills the arena from
 * the campaign and must come before step, which flies the pilot, fires the guns and brings on the
 * waves, then updates enemies, shots, salvage and hazards, and looks for a lost ship last. Objects
 * leave their lists by running out of life or being erased, so references into those lists are
 * short-lived. Random values come from the arena's own generator, so the order of the draws is
 * part of the result. Mission outcome and faction losses are reported to the campaign as they
 * happen.
 */
#include "shell/orbit_combat.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/faction_colony.hpp"
#include "core/translation.hpp"
#include "shell/orbit_depot.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

constexpr double PLAYER_SHOT_SPEED = 110.0;
constexpr double TURRET_SHOT_SPEED = 90.0;
constexpr double ENEMY_SHOT_SPEED = 45.0;
constexpr double SHIP_DAMAGE = 17.0, CARGO_DAMAGE = 2.0;
constexpr double SHIP_RELOAD = 0.18, CARGO_RELOAD = 1.5;
constexpr double BLAST_LIFE = 0.35;
constexpr double BLAST_GROWTH = 4.0;
constexpr double PICKUP_SPIN = 2.0, HAZARD_SPIN = 0.5;
constexpr double HAZARD_PERIOD_MIN = 18.0, HAZARD_PERIOD_MAX = 25.0;
// Enemies stop approaching at this distance and keep firing from there.
constexpr double CLOSE_IN = 30.0;

struct HazardSpec {
    double speed;
    double life;
    double radius;
    double damage;  // hull a second inside the radius
    const char* message;
};
// Indexed by OrbitHazard::Kind, so the rows must keep the order meteor, comet, black hole. With
// speed 0 the black hole stays where it appears.
constexpr std::array<HazardSpec, 3> HAZARDS{{
    {25.0, 7.0, 4.0, 28.0, N_("DİKKAT: METEOR")},
    {38.0, 7.0, 4.0, 28.0, N_("DİKKAT: KUYRUKLU YILDIZ")},
    {0.0, 18.0, 5.5, 18.0, N_("DİKKAT: KARA DELİK")},
}};
// The pull fades linearly to nothing at PULL_OUTER: at 32.5 units it is 15 × 0.5 = 7.5 units a
// second. Even at engine level 1 the pilot flies 26 a second and can escape it.
constexpr double PULL_INNER = 3.0, PULL_OUTER = 65.0, PULL_STRENGTH = 15.0;

float uniform(Pcg32& rng, double lo, double hi) {
    return static_cast<float>(rng.randf_range(lo, hi));
}

bool cargo_ship(const campaign& c) {
    return c.ship_type == "cargo";
}

// The direction must not be zero, which has no heading; callers check its length first.
Quat facing(Vec3 direction) {
    return Transform3D{}.looking_at(direction).basis.rotation();
}

}  // namespace

// The pitch is applied on the right, about the pilot's own sideways axis, so tilting the view
// never rolls it or changes the heading.
Quat OrbitArena::camera_rotation() const {
    return (pilot_rotation * Quat::axis_angle({1, 0, 0}, pitch)).normalized();
}

void OrbitArena::say(std::string text, double seconds) {
    message = std::move(text);
    flash = seconds;
}

std::int64_t orbit_combat::wave_count(std::int64_t wave) {
    if (wave < 1 || wave > static_cast<std::int64_t>(WAVE_COUNTS.size())) return 0;
    return WAVE_COUNTS[static_cast<std::size_t>(wave - 1)];
}

// The id counter is not reset, so objects of the new orbit never share an id with those of the
// last one.
void orbit_combat::setup(OrbitArena& a, campaign& c) {
    a.escorts.clear();
    a.enemies.clear();
    a.shots.clear();
    a.pickups.clear();
    a.hazards.clear();
    a.effects.clear();
    a.wave = 0;
    a.spawned = 0;
    a.kills = 0;
    a.scrap = 0;
    a.mission_salvage = c.mission_salvage;
    a.wave_wait = 0.0;
    a.spawn_clock = 0.0;
    a.shot_clock = 0.0;
    a.hazard_clock = 18.0;
    a.finished = false;
    a.won = false;
    a.ship_lost = false;
    a.gun_level = c.weapon;
    a.shield_level = c.armor;
    a.engine_level = c.engine;
    a.max_hull = c.ship_max_hull;
    a.hull = a.max_hull;
    a.pilot_position = {};
    a.pilot_rotation = {};
    a.pitch = 0.0F;
    a.mobile_motion = {};
    a.mobile_fire = false;
    a.mobile_refuel = false;
    for (const Value& v : c.convoy_flights) {
        const Dict* ship = v.dict_ptr();
        // Records that are not dictionaries, or have no hit points left, get no escort.
        if (!ship || get_float(*ship, "hp", 0.0) <= 0.0) continue;
        OrbitEscort e;
        e.id = a.new_id();
        e.ship = *ship;
        e.position = orbit_depot::ESCORT_SLOT;
        a.escorts.push_back(std::move(e));
    }
    a.battle_caption = N_("DEVAM ET");
    orbit_depot::build_fuel_site(a, c);
    // Opens wave 1 unless the wave has already moved on. This also happens in an orbit that is
    // marked finished below; step then skips the waves, and only the announcement and its beep
    // remain.
    if (a.wave == 0) next_wave(a);

    const std::int64_t target = c.mission_target;
    if (target >= 0) {
        // At least 1, so that the ship does not arrive already lost. The inner max keeps the upper
        // bound from falling below the lower one, which std::clamp requires.
        a.hull = std::clamp(c.mission_hull, 1.0, std::max(1.0, a.max_hull));
        const Dict planet = c.sector_state.planet(target);
        // One of these is enough to leave the orbit without waves: a faction's planet, an order
        // other than attack, a mission already won or a planet already owned.
        if (get_bool(planet, "bot", false) || c.mission_mode != "attack" || c.mission_won ||
            get_bool(planet, "owned", false)) {
            a.finished = true;
            a.wave = 1;
        }
    } else if (c.mission_mode != "attack") {
        // The home orbit keeps its full hull; only an attack order fights its waves there, as
        // every other arrival of a voyage finishes its orbit.
        a.finished = true;
        a.wave = 1;
    }
    if (target >= 0 && c.bots.find(target) != nullptr) {
        for (const Value& v : c.bots.orbit_defenders(c, target)) {
            const Dict* ship = v.dict_ptr();
            if (!ship) continue;
            // spawn_enemy gives position, level and wave-based hit points; the hit points are then
            // replaced by those of the faction's record. The origin and ship id let later damage
            // be reported back to that faction. These defenders fight even though the orbit is
            // finished.
            OrbitEnemy& e = spawn_enemy(a, c, false);
            e.hp = get_float(*ship, "hp", e.hp);
            e.max_hp = get_float(*ship, "max_hp", std::max(e.hp, 1.0));
            e.bot_origin = target;
            e.bot_ship_id = get_int(*ship, "id", -1);
        }
    }
}

// Forward is −Z, so a drag to the right needs a negative turn about Y. The heading turns without
// limit, while the pitch stops at 1.48 rad, about 85°, short of straight up or down. At the
// default rate 100 pixels turn 0.25 rad. Normalizing keeps rounding errors from building up in the
// rotation.
void orbit_combat::turn(OrbitArena& a, float dx, float dy, double per_pixel) {
    const auto k = static_cast<float>(per_pixel);
    a.pilot_rotation = (a.pilot_rotation * Quat::axis_angle({0, 1, 0}, -dx * k)).normalized();
    a.pitch = std::clamp(a.pitch - dy * k, -PITCH_LIMIT, PITCH_LIMIT);
}

void orbit_combat::step(OrbitArena& a, campaign& c, const OrbitInput& in, double dt) {
    // While this returns true the whole fight stands still, clocks included.
    if (orbit_depot::auto_orbit_refuel(a, c, dt)) return;
    a.flash -= dt;
    if (a.flash <= 0.0) a.message.clear();
    fly(a, in, dt);
    guns(a, c, in, dt);
    // The winning step ends here. Shots and hazards still in flight move on from the next step.
    if (!a.finished && waves(a, c, dt)) return;
    orbit_depot::update_fuel_site(a, c, in.refuel || a.mobile_refuel, dt);
    update_enemies(a, c, dt);
    update_shots(a, c, dt);
    update_pickups(a, dt);
    update_hazards(a, dt);
    update_effects(a, dt);
    landing_hint(a, c);
    // Checked after shots and hazards so that damage from this step counts; ship_lost keeps the
    // loss from being handled twice.
    if (a.hull <= 0.0 && !a.ship_lost) lose_ship(a, c);
}

// Keys and the touch pad add up in camera space, so flying forward while looking up also climbs.
// The sum is normalized: diagonals, or a key together with the pad, are no faster than a single
// key.
void orbit_combat::fly(OrbitArena& a, const OrbitInput& in, double dt) {
    const Quat cam = a.camera_rotation();
    Vec3 local = a.mobile_motion;
    if (in.forward) local.z -= 1;
    if (in.back) local.z += 1;
    if (in.left) local.x -= 1;
    if (in.right) local.x += 1;
    if (in.up) local.y += 1;
    if (in.down) local.y -= 1;
    const Vec3 direction = cam.rotate(local);
    // Opposite keys cancel to zero, which cannot be normalized.
    if (dot(direction, direction) <= 1e-12F) return;
    a.pilot_position += normalized(direction) * static_cast<float>(flight_speed(a) * dt);
}

// The pilot's gun and the cargo ship's turret share one clock. The turret fires only when the
// pilot does not, and a shot from either delays both by 1.5 s.
void orbit_combat::guns(OrbitArena& a, const campaign& c, const OrbitInput& in, double dt) {
    a.shot_clock -= dt;
    const bool cargo = cargo_ship(c);
    if ((in.fire || a.mobile_fire) && a.shot_clock <= 0.0) {
        a.shot_clock = cargo ? CARGO_RELOAD : SHIP_RELOAD;
        const Vec3 forward = a.view_forward();
        projectile(a, a.camera_position() + forward * 2.0F,
                   forward * static_cast<float>(PLAYER_SHOT_SPEED),
                   (cargo ? CARGO_DAMAGE : SHIP_DAMAGE) * technology_effects::weapon_factor(a.gun_level),
                   true);
    } else if (cargo && a.shot_clock <= 0.0 && !a.enemies.empty()) {
        // The first enemy in the list, which is the longest-standing one and not the nearest. The
        // turret aims at where it is now, without leading it, and its damage ignores the gun
        // level.
        const Vec3 to = a.enemies.front().position - a.pilot_position;
        if (length(to) < FIRE_RANGE) {
            const Vec3 aim = normalized(to);
            projectile(a, a.pilot_position + aim * 3.0F,
                       aim * static_cast<float>(TURRET_SHOT_SPEED), CARGO_DAMAGE, true);
            a.shot_clock = CARGO_RELOAD;
        }
    }
}

// A wave has two phases: its enemies arrive one by one, then, once the arena is empty, a pause
// runs before the next wave or the win.
bool orbit_combat::waves(OrbitArena& a, campaign& c, double dt) {
    if (a.spawned < wave_count(a.wave)) {
        a.spawn_clock -= dt;
        if (a.spawn_clock <= 0.0) {
            spawn_enemy(a, c, a.wave == LAST_WAVE);
            ++a.spawned;
            // The gap shrinks with the wave: 1.7 s in wave 1, 1.1 s in wave 3. The floor of 0.65 s
            // would only matter beyond wave 4.
            a.spawn_clock = std::max(0.65, 2.0 - 0.3 * static_cast<double>(a.wave));
        }
        return false;
    }
    // Any enemy in the list holds up the next wave, depot guards included, not just those counted
    // in spawned.
    if (!a.enemies.empty()) return false;
    a.wave_wait += dt;
    if (a.wave_wait <= WAVE_PAUSE) return false;
    a.wave_wait = 0.0;
    if (a.wave >= LAST_WAVE) {
        win(a, c);
        return true;
    }
    next_wave(a);
    return false;
}

// In the home orbit, with a negative target, there is no planet to mark. A planet held by a bot
// faction is not made the player's by winning in orbit.
void orbit_combat::win(OrbitArena& a, campaign& c) {
    a.finished = true;
    a.won = true;
    c.mission_won = true;
    const std::int64_t target = c.mission_target;
    if (target >= 0) {
        Dict planet = c.sector_state.planet(target);
        if (!planet.empty() && !get_bool(planet, "bot", false)) {
            planet.set("owned", true);
            planet.set("captured_at", c.sector_state.elapsed);
        }
    }
    a.battle_caption = N_("YÖRÜNGE ÜSSÜNE DÖN");
    a.requests.panel.emplace(N_("GÖREV TAMAMLANDI"), std::string());
}

// Ending the fight stops new waves only; enemies already present stay in the list.
void orbit_combat::lose_ship(OrbitArena& a, campaign& c) {
    a.ship_lost = true;
    a.finished = true;
    // A fight already won stays won: the target was secured before the ship was lost.
    if (!a.won) c.mission_won = false;
    a.battle_caption = N_("YÖRÜNGE ÜSSÜNE DÖN");
    a.requests.panel.emplace(N_("GEMİ KAYBEDİLDİ"), std::string());
}

void orbit_combat::next_wave(OrbitArena& a) {
    ++a.wave;
    a.spawned = 0;
    // The first enemy of the wave arrives one second after the announcement.
    a.spawn_clock = 1.0;
    a.say(a.wave == LAST_WAVE ? tr("KOMUTA GEMİSİ YAKLAŞIYOR") : trf("%d. DALGA YAKLAŞIYOR", a.wave),
          3.0);
    a.requests.beeps.push_back("warning");
}

// The reference returned points into the enemy list and is valid only until the list next grows or
// shrinks.
OrbitEnemy& orbit_combat::spawn_enemy(OrbitArena& a, const campaign& c, bool boss) {
    OrbitEnemy e;
    e.id = a.new_id();
    e.boss = boss;
    e.station_form = boss && a.mission_choice == 0;
    // Separate statements fix the order of the draws, which is unspecified between function
    // arguments. The enemy appears 85 to 115 units ahead of the camera, up to 38 to the side and
    // 25 up or down.
    const float x = uniform(a.rng, -38, 38);
    const float y = uniform(a.rng, -25, 25);
    const float z = -uniform(a.rng, 85, 115);
    e.position = a.camera_position() + a.camera_rotation().rotate({x, y, z});
    // Farther targets are tougher: target 2 gives 1.7, so an ordinary enemy of wave 2 has (35 +
    // 36) × 1.7 = 120.7 hit points. The home orbit's negative target counts as 0.
    const double factor = 1.0 + 0.35 * static_cast<double>(std::max<std::int64_t>(0, c.mission_target));
    e.hp = (boss ? 210.0 : 35.0 + 18.0 * static_cast<double>(a.wave)) * factor;
    e.max_hp = e.hp;
    e.fire = a.rng.randf_range(1.5, 3.5);
    e.escort_target = static_cast<std::int64_t>(a.enemies.size()) + 1;
    // Target 0 in wave 4 gives 1 + 3, and 2 more for the boss: level 6.
    e.level = std::max<std::int64_t>(1, c.mission_target + 1) +
              std::max<std::int64_t>(0, a.wave - 1) + (boss ? 2 : 0);
    const Vec3 to_pilot = a.pilot_position - e.position;
    if (dot(to_pilot, to_pilot) > 0.01F) e.rotation = facing(to_pilot);
    a.enemies.push_back(std::move(e));
    return a.enemies.back();
}

// Escorts move first, so enemies aim at their new positions and a first escort lost meanwhile no
// longer draws fire.
void orbit_combat::update_enemies(OrbitArena& a, campaign& c, double dt) {
    orbit_depot::update_escorts(a, c, dt);
    const bool escort_bait = !a.escorts.empty() && !a.escorts.front().lost &&
                             get_float(a.escorts.front().ship, "hp", 0.0) > 0.0;
    const auto wave = static_cast<double>(a.wave);
    // A defender whose faction has fallen leaves at once: no fireball, kill or salvage.
    std::erase_if(a.enemies, [&c](const OrbitEnemy& e) {
        if (e.bot_origin < 0) return false;
        const faction_colony* faction = c.bots.find(e.bot_origin);
        return !faction || faction->defeated;
    });
    for (OrbitEnemy& e : a.enemies) {
        // Without a living first escort, the even-numbered enemies turn on the pilot as well.
        const Vec3 target = escort_bait && e.escort_target % 2 == 0
                                ? a.escorts.front().position
                                : a.pilot_position;
        const Vec3 diff = target - e.position;
        const float dist = length(diff);
        // Guards the division below and the heading against a distance of almost zero.
        if (dist > 0.1F) {
            e.rotation = facing(diff);
            if (dist > CLOSE_IN && !e.station_form)
                e.position += diff / dist * static_cast<float>((8.0 + 1.5 * wave) * dt);
        }
        e.fire -= dt;
        // The clock keeps running out of range, so an enemy that has waited long enough fires as
        // soon as it comes within range.
        if (e.fire <= 0.0 && dist < FIRE_RANGE) {
            // Later waves fire faster: in wave 4 the divisor is 1.32, giving 1.14 to 2.12 s
            // between shots.
            e.fire = a.rng.randf_range(1.5, 2.8) / (1.0 + 0.08 * wave);
            const float jx = uniform(a.rng, -4, 4);
            const float jy = uniform(a.rng, -4, 4);
            const float jz = uniform(a.rng, -4, 4);
            // The error is added to the offset before normalizing, so aim gets better with
            // distance: 4 units off is about 7.6° at 30 units but 1.9° at 120.
            const Vec3 aim = normalized(diff + Vec3{jx, jy, jz});
            projectile(a, e.position + aim * (e.boss ? 7.0F : 3.0F),
                       aim * static_cast<float>(ENEMY_SHOT_SPEED),
                       e.boss ? 12.0 : 6.0 + wave, false);
        }
    }
}

// A shot lives 3 s by default, so an enemy's reaches 45 × 3 = 135 units, just past FIRE_RANGE, and
// the pilot's 330.
void orbit_combat::projectile(OrbitArena& a, Vec3 pos, Vec3 velocity, double damage, bool player) {
    OrbitShot s;
    s.id = a.new_id();
    s.position = pos;
    s.velocity = velocity;
    s.damage = damage;
    s.player = player;
    a.shots.push_back(s);
    a.requests.lasers.push_back(player ? "ship" : "enemy_ship");
}

// Distance from p to the nearest point of the segment from a to b. For a = (0,0,0), b = (10,0,0),
// p = (4,3,0), t is 40 / 100 = 0.4 and the distance 3. Beyond an end, t is clamped and the end
// point counts. The 0.0001 avoids dividing by zero for a shot that has not moved.
double orbit_combat::segment_distance(Vec3 a, Vec3 b, Vec3 p) {
    const Vec3 ab = b - a;
    const double t =
        std::clamp(static_cast<double>(dot(p - a, ab)) / std::max<double>(dot(ab, ab), 0.0001),
                   0.0, 1.0);
    return length(p - (a + ab * static_cast<float>(t)));
}

void orbit_combat::update_shots(OrbitArena& a, campaign& c, double dt) {
    // Hits may destroy enemies and escorts, which adds pickups and fireballs but never shots.
    for (std::size_t i = 0; i < a.shots.size(); ++i) {
        OrbitShot& s = a.shots[i];
        // The path of the step is tested, not just its end: in 0.05 s the pilot's shot covers 5.5
        // units and could otherwise skip the edge of a target.
        const Vec3 from = s.position;
        s.position += s.velocity * static_cast<float>(dt);
        s.life -= dt;
        const Vec3 to = s.position;
        bool hit = false;
        if (!s.player) {
            // The pilot is tested before the escorts, and a shot harms one target at most: the
            // first match in list order, not the nearest.
            if (segment_distance(from, to, a.pilot_position) <= PLAYER_HIT) {
                a.hull -= s.damage;
                a.requests.beeps.push_back("hit");
                hit = true;
            } else {
                for (std::size_t k = 0; k < a.escorts.size(); ++k) {
                    OrbitEscort& e = a.escorts[k];
                    const double hp = get_float(e.ship, "hp", 0.0);
                    if (e.lost || hp <= 0.0 ||
                        segment_distance(from, to, e.position) > ESCORT_HIT)
                        continue;
                    const double left = std::max(0.0, hp - s.damage);
                    e.ship.set("hp", left);
                    if (left <= 0.0) orbit_depot::lose_escort(a, c, k);
                    hit = true;
                    break;
                }
            }
        } else {
            for (std::size_t k = 0; k < a.enemies.size(); ++k) {
                OrbitEnemy& e = a.enemies[k];
                if (segment_distance(from, to, e.position) > (e.boss ? BOSS_HIT : ENEMY_HIT))
                    continue;
                e.hp -= a.shots[i].damage;
                // Reports the hit points left, not the damage done.
                if (e.bot_origin >= 0) c.bots.orbit_damage(e.bot_origin, e.bot_ship_id, e.hp);
                // This erases the enemy, so e must not be used afterwards and the loop has to end.
                if (e.hp <= 0.0) destroy_enemy(a, c, k);
                hit = true;
                break;
            }
        }
        // Spent shots are only marked here; erasing inside the loop would shift the indexes.
        if (hit) a.shots[i].life = 0.0;
    }
    std::erase_if(a.shots, [](const OrbitShot& s) { return s.life <= 0.0; });
}

void orbit_combat::destroy_enemy(OrbitArena& a, campaign& c, std::size_t index) {
    if (index >= a.enemies.size()) return;
    // A copy, because the entry is erased before its position and boss flag are used for the
    // salvage.
    const OrbitEnemy e = a.enemies[index];
    // The last hit may have left a value below zero; this settles it at exactly 0.
    if (e.bot_origin >= 0) c.bots.orbit_damage(e.bot_origin, e.bot_ship_id, 0.0);
    explosion(a, e.position, e.boss ? 5.0F : 2.0F);
    a.requests.beeps.push_back("boom");
    a.enemies.erase(a.enemies.begin() + static_cast<std::ptrdiff_t>(index));
    ++a.kills;
    if (e.fuel_guard && c.mission_target >= 0) {
        Dict planet = c.sector_state.planet(c.mission_target);
        if (!planet.empty())
            planet.set("guards_left",
                       std::max<std::int64_t>(0, get_int(planet, "guards_left", 0) - 1));
    }
    SalvagePickup p;
    p.id = a.new_id();
    p.position = e.position;
    p.value = e.boss ? 12 : 3;
    a.pickups.push_back(p);
}

void orbit_combat::update_pickups(OrbitArena& a, double dt) {
    for (SalvagePickup& p : a.pickups) {
        p.life -= dt;
        p.spin += static_cast<float>(PICKUP_SPIN * dt);
        // Salvage that expires in this step can no longer be collected. Setting its life to 0 on
        // collection has it erased below, so it cannot count twice.
        if (p.life > 0.0 && length(p.position - a.pilot_position) <= PICKUP_REACH) {
            a.scrap += p.value;
            a.mission_salvage += p.value;
            a.requests.beeps.push_back("pickup");
            p.life = 0.0;
        }
    }
    std::erase_if(a.pickups, [](const SalvagePickup& p) { return p.life <= 0.0; });
}

// The price follows the level before the upgrade: 4 at level 1, 8 at level 2. Only scrap is spent;
// mission_salvage keeps the full amount collected.
void orbit_combat::upgrade(OrbitArena& a, int kind) {
    std::int64_t* level = kind == 1   ? &a.gun_level
                          : kind == 2 ? &a.shield_level
                          : kind == 3 ? &a.engine_level
                                      : nullptr;
    if (!level) return;
    const auto cost = static_cast<std::int64_t>(upgrade_cost(*level));
    if (a.scrap < cost) {
        a.say(tr("YETERSİZ MALZEME"), 1.5);
        return;
    }
    a.scrap -= cost;
    ++*level;
    // A shield upgrade also repairs: a hull of 60 / 100 becomes 105 / 125, and 100 / 100 becomes
    // 125 / 125.
    if (kind == 2) {
        a.max_hull += 25.0;
        a.hull = std::min(a.max_hull, a.hull + 45.0);
    }
    a.say(tr("GEMİ GELİŞTİRİLDİ"), 1.5);
    a.requests.beeps.push_back("pickup");
}

void orbit_combat::update_hazards(OrbitArena& a, double dt) {
    a.hazard_clock -= dt;
    if (a.hazard_clock <= 0.0) {
        a.hazard_clock = a.rng.randf_range(HAZARD_PERIOD_MIN, HAZARD_PERIOD_MAX);
        spawn_hazard(a, static_cast<int>(a.rng.randi_range(0, 2)));
    }
    for (OrbitHazard& h : a.hazards) {
        h.life -= dt;
        h.position += h.velocity * static_cast<float>(dt);
        h.spin += static_cast<float>(HAZARD_SPIN * dt);
        const Vec3 to_hazard = h.position - a.pilot_position;
        const double dist = length(to_hazard);
        // Inside PULL_INNER there is no pull, which also keeps the division away from zero.
        if (h.kind == OrbitHazard::black_hole && dist > PULL_INNER && dist < PULL_OUTER) {
            a.pilot_position += to_hazard / static_cast<float>(dist) *
                                static_cast<float>((1.0 - dist / PULL_OUTER) * PULL_STRENGTH * dt);
        }
        // Uses the distance from before the pull, so being drawn inside the radius starts to hurt
        // in the next step.
        if (dist < h.radius) a.hull -= HAZARDS[static_cast<std::size_t>(h.kind)].damage * dt;
    }
    std::erase_if(a.hazards, [](const OrbitHazard& h) { return h.life <= 0.0; });
}

void orbit_combat::spawn_hazard(OrbitArena& a, int kind) {
    if (kind < 0 || kind >= static_cast<int>(HAZARDS.size())) return;
    const HazardSpec& spec = HAZARDS[static_cast<std::size_t>(kind)];
    const Quat cam = a.camera_rotation();
    OrbitHazard h;
    h.id = a.new_id();
    h.kind = kind;
    const float x = uniform(a.rng, -18, 18);
    const float y = uniform(a.rng, -12, 12);
    // Meteors and comets fly back along the view direction, not at the pilot, so the sideways
    // offset decides whether they hit. They draw level with a pilot who stays put after 65 / 25 =
    // 2.6 s and 65 / 38 = 1.7 s. A black hole starts at or beyond the edge of its pull.
    h.position = a.camera_position() + cam.rotate({x, y, -65});
    h.velocity = cam.rotate({0, 0, 1}) * static_cast<float>(spec.speed);
    h.life = spec.life;
    h.radius = spec.radius;
    a.hazards.push_back(h);
    a.say(tr(spec.message), 2.5);
    a.requests.beeps.push_back("warning");
}

void orbit_combat::explosion(OrbitArena& a, Vec3 pos, float size) {
    BlastEffect b;
    b.id = a.new_id();
    b.position = pos;
    b.size = size;
    b.life = BLAST_LIFE;
    a.effects.push_back(b);
}

void orbit_combat::update_effects(OrbitArena& a, double dt) {
    for (BlastEffect& b : a.effects) {
        b.life -= dt;
        // From scale 1 the fireball reaches about 1 + 4 × 0.35 = 2.4 before it is removed.
        b.scale += static_cast<float>(BLAST_GROWTH * dt);
    }
    std::erase_if(a.effects, [](const BlastEffect& b) { return b.life <= 0.0; });
}

// The hint sets no display time: once flash has run out, step clears the message and this writes
// it again, so it disappears when its conditions no longer hold.
void orbit_combat::landing_hint(OrbitArena& a, const campaign& c) {
    if (!a.finished || !a.enemies.empty() || c.current_location < 0) return;
    if (a.fuel_site.exists && length(a.fuel_site.position - a.pilot_position) <= orbit_depot::REACH)
        return;
    if (!c.worlds || !c.worlds->landing_reason(c, c.current_location).empty()) return;
    a.message = tr("YÜZEYE İNİŞ HAZIR • L: İN • ESC: MENÜ");
}

std::string orbit_combat::hud_text(const OrbitArena& a, const campaign& c) {
    // Cuts off fractions, so a hull of 0.6 shows as 0 while the ship still flies. The arguments
    // must follow the order of the placeholders, and the prices repeat the rule of upgrade_cost,
    // so the two must change together.
    const auto whole = [](double v) { return static_cast<std::int64_t>(v); };
    const std::string block = trf(
        "YÖRÜNGE   /   DALGA %d / 4\nGÖVDE  %d / %d      MALZEME  %d      İMHA  %d\nSİLAH %d  "
        "[1: %d]     ZIRH %d  [2: %d]     MOTOR %d  [3: %d]\nYAKIT %.1f/%.0f • Dönüş %.1f • "
        "E: ikmal • B: üsse dön • ESC menü",
        a.wave, std::max<std::int64_t>(0, whole(a.hull)), whole(a.max_hull), a.scrap, a.kills,
        a.gun_level, 4 * a.gun_level, a.shield_level, 4 * a.shield_level, a.engine_level,
        4 * a.engine_level, c.ship_fuel, c.ship_capacity(), c.return_cost);
    return trf("YIL %d\n%s", c.year(), block);
}

}  // namespace vortana
