/*
 * Runs air combat over a world for the active ship and its convoy while they land or take off.
 * step() turns the campaign's flight fields into a ship record, applies ground fire and then air
 * support, resolves the crashes, and writes hull and defence back. promote_survivor() makes a
 * living escort the active ship. Dict copies share their data here, so a change made through one
 * handle shows in the others, convoy entries included.
 */
#include "shell/atmospheric_combat.hpp"

#include <algorithm>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/landing_ops.hpp"
#include "simulation/air_defense.hpp"
#include "simulation/air_support.hpp"
#include "simulation/air_wrecks.hpp"

namespace vortana {
namespace {

// A negative id, or one without a building, falls back to NO_PAD_CELL.
Vec2 pad_point(const colony_model& m, std::int64_t pad_id) {
    const Dict pad = pad_id >= 0 ? m.get_building(pad_id) : Dict{};
    return pad.empty() ? to_point(atmospheric_combat::NO_PAD_CELL) : point_of(pad);
}

}  // namespace

Dict atmospheric_combat::ship_record(const campaign& c) {
    Dict ship{{"id", c.active_ship_id},
              {"type", c.ship_type},
              {"hp", c.mission_hull},
              {"max_hp", c.ship_max_hull},
              {"pilot", c.flight_pilot},
              {"passengers", c.flight_passengers.duplicate()},
              {"hold", c.cargo.duplicate_deep()},
              {"defense_left", c.flight_defense_left}};
    // Set last, so an equipment entry replaces a field above of the same name.
    for (const auto& [key, value] : c.flight_equipment)
        ship.set(Key::runtime(key), value);
    return ship;
}

atmospheric_combat::Outcome atmospheric_combat::step(campaign& c, std::int64_t index,
                                                     double height, double dt, bool takeoff) {
    Outcome outcome;
    WorldRecord* record = c.worlds->find(index);
    if (!record || !record->model) return outcome;
    colony_model& m = *record->model;
    const WorldRecord* origin = c.worlds->find(c.flight_origin);
    // Without a loaded origin, the world fought over stands in for it.
    colony_model& source = origin && origin->model ? *origin->model : m;

    Dict active = ship_record(c);
    Array ships{active};
    for (const Value& v : c.convoy_flights) {
        if (v.is_dict()) ships.push_back(v);
    }

    const double lift = height / FULL_HEIGHT;
    std::vector<Dict> alive;
    for (const Value& v : ships) {
        Dict ship = v.as_dict();
        if (!(get_float(ship, "hp", 0.0) > 0.0)) continue;
        alive.push_back(ship);
        const std::int64_t id = get_int(ship, "id", -1);
        Cell site;
        Vec2 at;
        // Landing sites count only on the way down; at takeoff each ship is placed at its pad.
        if (!takeoff && landing_ops::site_of(c, id, site)) {
            at = to_point(site);
        } else {
            at = pad_point(m, ship.same(active) ? c.ship_pad_id : get_int(ship, "pad_id", -1));
        }
        ship.set("x", at.x);
        ship.set("y", at.y);
        ship.set("height_m", height);
        ship.set("lift", lift);
        const Dict target{{"x", at.x}, {"y", at.y}, {"lift", lift}, {"height", height}};
        const double dealt = air_defense::inbound_fire(m, target, "enemy", dt);
        ship.set("hp", std::max(0.0, get_float(ship, "hp", 0.0) - dealt));
    }

    // Runs once every living ship has this step's position and height, and before the crash check,
    // so damage from either source can bring a ship down now.
    air_support::engage_inbound(*record, ships, dt);

    for (Dict& ship : alive) {
        if (get_float(ship, "hp", 0.0) > CRASH_HP || get_bool(ship, "wreck_resolved", false))
            continue;
        const std::int64_t killer = get_int(ship, "killer_origin", index);
        if (!m.wrecks.resolve_friendly(m, source, ship, "enemy", killer)) continue;
        // Down for good: a hull left just above 0 would count the ship alive in the next step
        // and resolve the same crash again.
        ship.set("hp", 0.0);
        ++outcome.crashes;
        if (ship.same(active)) outcome.active_crashed = true;
    }

    // ship_record() copied these numbers out of the campaign, so changes to the record must be
    // written back.
    c.mission_hull = get_float(active, "hp", 0.0);
    c.flight_defense_left = get_float(active, "defense_left", 0.0);
    if (outcome.active_crashed) {
        c.flight_pilot = -1;
        c.flight_passengers = Array{};
        c.cargo = Dict{};
        c.held_salvage = 0;
        c.held_victories = 0;
    }
    return outcome;
}

bool atmospheric_combat::promote_survivor(campaign& c) {
    if (WorldRecord* origin = c.worlds->find(c.flight_origin); origin && origin->model) {
        std::vector<std::int64_t> crew{c.flight_pilot};
        for (const Value& v : c.flight_passengers)
            crew.push_back(v.as_int(-1));
        // A person without an id reads as -2 and an absent pilot is -1, so the two never match.
        std::erase_if(origin->model->people.items(), [&crew](const Value& v) {
            const Dict* p = v.dict_ptr();
            return p && std::find(crew.begin(), crew.end(), get_int(*p, "id", -2)) != crew.end();
        });
    }
    for (std::size_t i = 0; i < c.convoy_flights.size(); ++i) {
        const Dict* found = c.convoy_flights[i].dict_ptr();
        if (!found || !(get_float(*found, "hp", 0.0) > 0.0)) continue;
        const Dict escort = *found;
        c.active_ship_id = get_int(escort, "id", c.active_ship_id);
        c.ship_type = get_string(escort, "type", c.ship_type);
        c.flight_pilot = get_int(escort, "pilot", -1);
        c.flight_passengers = get_array(escort, "passengers").duplicate();
        c.ship_pad_id = get_int(escort, "pad_id", -1);
        c.flight_defense_left = get_float(escort, "defense_left", 0.0);
        c.ship_fuel = get_float(escort, "fuel", 0.0);
        c.cargo = get_dict(escort, "hold").duplicate_deep();
        c.mission_hull = get_float(escort, "hp", 0.0);
        // Falls back to the hull set just above: hp 40 without max_hp gives 40.
        c.ship_max_hull = get_float(escort, "max_hp", c.mission_hull);
        // Left in the convoy, this ship would enter the next step twice, as active ship and as
        // escort.
        c.convoy_flights.erase(i);
        return true;
    }
    return false;
}

// Stays at 0 for the first second, then climbs over five: clock 3.5 gives (3.5 - 1) / 5 = 0.5 of
// FULL_HEIGHT, and 6 or more gives all of it.
double atmospheric_combat::takeoff_height(double departure_clock) {
    return std::clamp((departure_clock - 1.0) / 5.0, 0.0, 1.0) * FULL_HEIGHT;
}

// With 3 of 12 left the result is 0.25 of FULL_HEIGHT. The floor of 0.01 keeps the fraction above
// 0 at the end, and 1e-9 avoids a division by zero when total is 0.
double atmospheric_combat::landing_height(double remaining, double total) {
    return std::max(0.01, remaining / std::max(total, 1e-9)) * FULL_HEIGHT;
}

}  // namespace vortana
