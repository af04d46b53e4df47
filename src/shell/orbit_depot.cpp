/*
 * Runs the fuel depot and the convoy escorts of an orbital fight by changing OrbitArena and
 * campaign fields. `build_fuel_site` sets up the site, its stock and its guards, and
 * `site_outdated` reports when that set-up no longer matches the target. Each refuelling path ends
 * in `steal_fuel`, which does the transfer: `update_fuel_site` reaches it while the key is held,
 * `auto_orbit_refuel` without one. For a station the planet's record holds the stock and
 * `enemy_fuel` mirrors it, while the home orbit has just `enemy_fuel`. Escorts are steered and
 * fired by `update_escorts` and written off by `lose_escort`.
 */
#include "shell/orbit_depot.hpp"

#include <algorithm>
#include <cmath>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/translation.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// Damage is per shot and reload in seconds, before the weapon factor. A cargo escort deals 2 /
// 1.5, about 1.3 a second, and the other types 12 / 0.65, about 18.5.
constexpr double CARGO_ESCORT_DAMAGE = 2.0, ESCORT_DAMAGE = 12.0;
constexpr double CARGO_ESCORT_RELOAD = 1.5, ESCORT_RELOAD = 0.65;
constexpr double ESCORT_SHOT_SPEED = 90.0;
constexpr double ESCORT_TURN = 3.0;

// A negative target is the home orbit, which has a depot but no planet record to read or write, so
// it must not count as a station here.
bool station_at(const campaign& c) {
    return c.mission_target >= 0 && c.has_orbit_station(c.mission_target);
}

bool cargo(const Dict& ship) {
    return get_string_view(ship, "type", "") == "cargo";
}

// A person without an id reads as -2, so the -1 that stands for an unreadable passenger entry
// cannot match and erase them.
void erase_person(colony_model& m, std::int64_t id) {
    std::erase_if(m.people.items(), [id](const Value& v) {
        const Dict* p = v.dict_ptr();
        return p && get_int(*p, "id", -2) == id;
    });
}

}  // namespace

void orbit_depot::build_fuel_site(OrbitArena& a, const campaign& c) {
    const std::int64_t target = c.mission_target;
    const Dict planet = target >= 0 ? c.sector_state.planet(target) : Dict{};
    a.fuel_site = {};
    // The fresh id is what tells `orbit_scene` to throw away the old depot model and build
    // another.
    a.fuel_site.id = a.new_id();
    a.fuel_site.exists = true;
    a.fuel_site.is_station = c.has_orbit_station(target);
    a.fuel_site.rock = target >= 0 && !a.fuel_site.is_station;
    a.fuel_site.position = SITE_POSITION;
    // The home orbit starts each build with 8 units; a planet's stock comes from its record, or 0
    // if it has none.
    a.enemy_fuel = target < 0 ? HOME_FUEL : get_float(planet, "fuel", 0.0);
    std::int64_t guards = 0;
    // Guards appear at the home orbit (2) and at a station the player does not own (`guards_left`,
    // with negatives read as 0). A bare deposit or an owned station gets none.
    if (target < 0) {
        guards = HOME_GUARDS;
    } else if (a.fuel_site.is_station && !get_bool(planet, "owned", false)) {
        guards = std::max<std::int64_t>(0, get_int(planet, "guards_left", 0));
    }
    for (std::int64_t i = 0; i < guards; ++i) {
        OrbitEnemy& e = orbit_combat::spawn_enemy(a, c, false);
        e.fuel_guard = true;
        // Guards line up 15 apart along x: the first at -8 from the site, the second at +7.
        e.position = a.fuel_site.position + Vec3{15.0F * static_cast<float>(i) - 8.0F, 5, -10};
    }
}

// Compares the same `has_orbit_station` answer that the build stored. Without an active mission or
// during transit it reports false, so the site is left alone then.
bool orbit_depot::site_outdated(const OrbitArena& a, const campaign& c) {
    return a.fuel_site.exists && c.mission_active && !c.in_transit &&
           c.has_orbit_station(c.mission_target) != a.fuel_site.is_station;
}

std::string orbit_depot::marker_text(const campaign& c) {
    // The marker follows the model: the rock is the deposit, a station (or the home orbit's
    // own depot) sells fuel.
    if (c.mission_target >= 0 && !c.has_orbit_station(c.mission_target)) {
        return tr(
            "YERLEŞİM YOK • URANYUM YATAĞI\nE: yalnız reaktör teknolojisiyle yakıta çevir");
    }
    return tr("YAKIT DEPOSU\nYaklaş: 12 m • E basılı: ikmal / çal");
}

bool orbit_depot::near_site(const OrbitArena& a) {
    return a.fuel_site.exists && length(a.fuel_site.position - a.pilot_position) < REACH;
}

// Capacity depends on the ship's type and the campaign's shared engine level, so an engine change
// moves the full mark of the whole convoy.
double orbit_depot::escort_tank(const campaign& c, const Dict& ship) {
    return campaign::tank_capacity(get_string_view(ship, "type", ""), c.engine);
}

// Meant to run each frame: the lines shown within reach are given 0.3 and renewed by the next
// call, so they fade soon after the pilot leaves.
void orbit_depot::update_fuel_site(OrbitArena& a, campaign& c, bool refuel_held, double dt) {
    const std::int64_t target = c.mission_target;
    // Read before the distance check, so the arena's figure follows the planet's stock even while
    // the pilot is far away.
    if (station_at(c)) a.enemy_fuel = get_float(c.sector_state.planet(target), "fuel", 0.0);
    if (!a.fuel_site.exists || !near_site(a)) return;
    const bool settled =
        target < 0 || get_bool(c.sector_state.planet(target), "settlement", false);
    if (settled) {
        a.say(trf("DEPO: %.1f YAKIT • E BASILI TUT • GEMİ %.1f/%.0f", a.enemy_fuel, c.ship_fuel,
                  c.ship_capacity()),
              0.3);
    } else {
        a.say(trf("URANYUM YATAĞI • REAKTÖR %d • E: YAKITA ÇEVİR", c.reactor), 0.3);
    }
    if (refuel_held) steal_fuel(a, c, dt);
}

// Moves at most RATE * dt of fuel, first to the ship and then to the convoy, and charges the
// source for the sum. With dt 0.1 the allowance is 0.15; if the ship has room for 0.1, the convoy
// is offered the remaining 0.05.
void orbit_depot::steal_fuel(OrbitArena& a, campaign& c, double dt) {
    if (!c.mission_active || !near_site(a)) return;
    const std::int64_t target = c.mission_target;
    const bool station = station_at(c);
    Dict planet = target >= 0 ? c.sector_state.planet(target) : Dict{};
    if (station) a.enemy_fuel = get_float(planet, "fuel", 0.0);
    double pool = a.enemy_fuel;
    if (target >= 0 && !station) {
        // Without a reactor a deposit yields nothing, and neither tanks nor uranium change.
        if (c.reactor < 1) return;
        // One uranium makes two fuel, so 3 uranium is a pool of 6. The write-back below halves the
        // amount for the same reason: 0.15 fuel costs 0.075 uranium.
        pool = get_float(planet, "uranium", 0.0) * 2.0;
    }
    pool = std::max(0.0, pool);
    const double allowance = RATE * dt;
    const double room = std::max(0.0, c.ship_capacity() - c.ship_fuel);
    // The smallest of stock, free tank space and this frame's allowance wins, so the ship can
    // neither overfill nor drain the pool below zero.
    double amount = std::max(0.0, std::min({pool, room, allowance}));
    c.ship_fuel += amount;
    // From here `amount` is the ship's and the convoy's share together, the figure the source is
    // charged with. The convoy's limit is what the ship left of both pool and allowance, so
    // escorts do not speed up the draw.
    amount += c.convoy.fill(
        c, std::min(std::max(0.0, pool - amount), std::max(0.0, allowance - amount)));
    // A deposit's draw comes out of uranium, not out of the station stock it does not have.
    a.enemy_fuel = std::max(0.0, a.enemy_fuel - amount);
    if (station) {
        planet.set("fuel", a.enemy_fuel);
    } else if (target >= 0) {
        planet.set("uranium", std::max(0.0, get_float(planet, "uranium", 0.0) - amount / 2.0));
    }
}

// Works just for a "refuel" mission at a planet, and waits until no enemy is left. Returning false
// leaves the frame to the caller's normal handling.
bool orbit_depot::auto_orbit_refuel(OrbitArena& a, campaign& c, double dt) {
    if (!c.mission_active || c.mission_mode != "refuel" || !a.enemies.empty() ||
        c.mission_target < 0)
        return false;
    // `steal_fuel` refuses beyond REACH, so the pilot is put 8 units from the site, inside the
    // limit of 12.
    if (a.fuel_site.exists) a.pilot_position = a.fuel_site.position + Vec3{0, 0, 8};
    steal_fuel(a, c, dt);
    const double tank = c.ship_capacity();
    a.say(trf("YÖRÜNGEDE YAKIT İKMALİ • %.1f / %.0f", c.ship_fuel, tank), 0.3);
    // The slack of 0.001 absorbs rounding in the summed fuel, which could otherwise stop just
    // short of the tank size and never count as full.
    const bool ship_full = c.ship_fuel >= tank - FULL_SLACK;
    const bool convoy_full =
        std::all_of(c.convoy_flights.begin(), c.convoy_flights.end(), [&c](const Value& v) {
            const Dict* s = v.dict_ptr();
            // Destroyed ships and entries that are not records count as full; otherwise one wreck
            // would keep the refuelling from completing.
            return !s || get_float(*s, "hp", 0.0) <= 0.0 ||
                   get_float(*s, "fuel", 0.0) >= escort_tank(c, *s) - FULL_SLACK;
        });
    const bool dry = a.enemy_fuel <= FULL_SLACK;
    if ((ship_full && convoy_full) || dry) {
        a.requests.save = true;
        // The empty-depot text is for a ship that is still short. A full ship gets the completion
        // text even if the stock ran out before the convoy was filled.
        if (dry && !ship_full) {
            a.requests.panel.emplace(
                N_("YÖRÜNGE YAKIT DEPOSU BOŞ"),
                tr("Depodaki yakıt tükendi. Bu gezegende çalışan Yakıt İstasyonu, uranyumdan "
                   "yakıt üretip yörüngeyi yeniden besleyebilir. Mevcut gemi yakıtıyla uygun "
                   "rota seçebilir veya ikmalin dolmasını bekleyebilirsiniz."));
        } else {
            a.requests.panel.emplace(
                N_("YAKIT İKMALİ TAMAMLANDI"),
                trf("Gemide %.1f / %.0f yakıt var. Uçuş haritasından Ana Koloni'ye veya başka "
                    "bir gezegene rota seçebilirsiniz.",
                    c.ship_fuel, tank));
        }
    }
    return true;
}

// Moves each surviving escort toward its place beside the pilot, then lets it shoot at the first
// enemy in the list.
void orbit_depot::update_escorts(OrbitArena& a, const campaign& c, double dt) {
    for (std::size_t i = 0; i < a.escorts.size(); ++i) {
        OrbitEscort& e = a.escorts[i];
        if (e.lost) continue;
        // The index counts lost escorts too, so survivors keep their places: x is 12, 22, 32 and
        // so on, turned with the pilot's rotation.
        const Vec3 slot = ESCORT_SLOT + Vec3{ESCORT_SPACING * static_cast<float>(i), 0, 0};
        const Vec3 point = a.pilot_position + a.pilot_rotation.rotate(slot);
        const Vec3 to = point - e.position;
        const float dist = length(to);
        const auto step = static_cast<float>(ESCORT_SPEED * dt);
        // Snapping to the point when it is within one step prevents overshoot and also avoids
        // dividing by a zero distance.
        e.position = dist <= step ? point : e.position + to / dist * step;
        // The blend is capped at 1, so a long frame lands on the pilot's rotation instead of
        // turning past it.
        e.rotation = slerp(e.rotation, a.pilot_rotation,
                           static_cast<float>(std::min(1.0, ESCORT_TURN * dt)));
        // The timer keeps falling with no enemy about, so an escort that has waited out its reload
        // fires as soon as a target is in range.
        e.fire -= dt;
        if (e.fire > 0.0 || a.enemies.empty()) continue;
        const Vec3 to_enemy = a.enemies.front().position - e.position;
        if (length(to_enemy) > orbit_combat::FIRE_RANGE) continue;
        const Vec3 aim = normalized(to_enemy);
        const bool small = cargo(e.ship);
        // The bolt starts 4 units ahead of the escort and flies straight at the enemy's present
        // position, without leading it.
        orbit_combat::projectile(a, e.position + aim * 4.0F,
                                 aim * static_cast<float>(ESCORT_SHOT_SPEED),
                                 (small ? CARGO_ESCORT_DAMAGE : ESCORT_DAMAGE) *
                                     technology_effects::weapon_factor(c.weapon),
                                 true);
        e.fire = small ? CARGO_ESCORT_RELOAD : ESCORT_RELOAD;
    }
}

// Runs once per escort: a bad index or a repeated call returns early, so the explosion and the
// removal of people cannot happen twice. The entry stays in the list, marked lost, which keeps the
// other indices valid.
void orbit_depot::lose_escort(OrbitArena& a, campaign& c, std::size_t index) {
    if (index >= a.escorts.size()) return;
    OrbitEscort& e = a.escorts[index];
    if (e.lost) return;
    e.lost = true;
    orbit_combat::explosion(a, e.position, 5.0F);
    if (c.worlds) {
        // The crew is removed from the colony the flight started from; if that world or its model
        // is not found, nobody is erased but the loss still stands.
        if (WorldRecord* origin = c.worlds->find(c.flight_origin); origin && origin->model) {
            const std::int64_t pilot = get_int(e.ship, "pilot", -1);
            if (pilot >= 0) erase_person(*origin->model, pilot);
            for (const Value& v : get_array(e.ship, "passengers"))
                erase_person(*origin->model, v.as_int(-1));
        }
    }
    if (c.colony_model_ptr)
        c.colony_model_ptr->note = tr("Filodaki gemi kaybedildi; mürettebat ve yük de kaybedildi.");
    a.requests.save = true;
}

// Hit points are rounded up, so an escort with 0.4 left reads 1 and not 0.
std::string orbit_depot::escort_label(const OrbitEscort& e) {
    const double hp = get_float(e.ship, "hp", 0.0);
    return trf("KARGO / ESKORT • %d • %d / %d", get_int(e.ship, "id", -1),
               static_cast<std::int64_t>(std::ceil(hp)),
               static_cast<std::int64_t>(get_float(e.ship, "max_hp", 0.0)));
}

// Exactly half is already unhealthy: 50 of 100 gives false, 51 gives true. A record without
// `max_hp` or `hp` is unhealthy as well.
bool orbit_depot::escort_healthy(const OrbitEscort& e) {
    return get_float(e.ship, "hp", 0.0) > get_float(e.ship, "max_hp", 0.0) * 0.5;
}

}  // namespace vortana
