/*
 * Turns an orbit fight into a Dict and back, one key per field, so both directions must agree on
 * key names and value types. Capture leaves the dead enemies out. Restore empties the enemy list,
 * overwrites the counters, then spawns each saved enemy anew and lays its saved values over the
 * spawned ones. A counter missing from the state keeps the arena's present value.
 */
#include "shell/orbit_state.hpp"

#include "shell/orbit_combat.hpp"

namespace vortana {
namespace {

Array triple(Vec3 v) {
    return Array{static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}

// Takes the fallback whole when the value is not an array of at least three items; within such an
// array each coordinate falls back on its own. Items past the third are ignored.
Vec3 vec3_of(const Value& v, Vec3 fallback) {
    const Array* a = v.array_ptr();
    if (!a || a->size() < 3) return fallback;
    const auto at = [&](std::size_t i, float def) {
        return static_cast<float>((*a)[i].as_float(def));
    };
    return {at(0, fallback.x), at(1, fallback.y), at(2, fallback.z)};
}

}  // namespace

Dict orbit_state::capture(const OrbitArena& a) {
    Array enemies;
    for (const OrbitEnemy& e : a.enemies) {
        // The negated comparison also drops an hp of NaN, which a plain test for zero or less
        // would let through.
        if (!(e.hp > 0.0)) continue;
        enemies.push_back(Dict{{"position", triple(e.position)},
                               {"hp", e.hp},
                               {"max_hp", e.max_hp},
                               {"boss", e.boss},
                               {"fire", e.fire},
                               {"level", e.level},
                               {"fuel_guard", e.fuel_guard},
                               {"bot_origin", e.bot_origin},
                               {"bot_ship_id", e.bot_ship_id}});
    }
    return Dict{{"wave", a.wave},
                {"spawned", a.spawned},
                {"spawn_clock", a.spawn_clock},
                {"wave_wait", a.wave_wait},
                {"finished", a.finished},
                {"kills", a.kills},
                {"scrap", a.scrap},
                {"enemy_fuel", a.enemy_fuel},
                {"position", triple(a.pilot_position)},
                {"enemies", enemies}};
}

void orbit_state::restore(OrbitArena& a, const campaign& c, const Dict& state) {
    a.enemies.clear();
    a.wave = get_int(state, "wave", a.wave);
    a.spawned = get_int(state, "spawned", a.spawned);
    a.spawn_clock = get_float(state, "spawn_clock", a.spawn_clock);
    a.wave_wait = get_float(state, "wave_wait", a.wave_wait);
    a.finished = get_bool(state, "finished", a.finished);
    a.kills = get_int(state, "kills", a.kills);
    a.scrap = get_int(state, "scrap", a.scrap);
    a.enemy_fuel = get_float(state, "enemy_fuel", a.enemy_fuel);
    a.pilot_position = vec3_of(state.get("position"), a.pilot_position);
    for (const Value& v : get_array(state, "enemies")) {
        const Dict* entry = v.dict_ptr();
        if (!entry) continue;
        // The boss flag has to be known at the spawn; the other saved values are laid over the
        // result, with the spawned ones as fallbacks.
        OrbitEnemy& e = orbit_combat::spawn_enemy(a, c, get_bool(*entry, "boss", false));
        e.position = vec3_of(entry->get("position"), e.position);
        e.hp = get_float(*entry, "hp", e.hp);
        e.max_hp = get_float(*entry, "max_hp", e.max_hp);
        e.fire = get_float(*entry, "fire", e.fire);
        e.level = get_int(*entry, "level", e.level);
        e.fuel_guard = get_bool(*entry, "fuel_guard", false);
        // An entry whose ship id is missing or negative keeps the origin and ship id that the
        // spawn gave it.
        if (get_int(*entry, "bot_ship_id", -1) >= 0) {
            e.bot_origin = get_int(*entry, "bot_origin", -1);
            e.bot_ship_id = get_int(*entry, "bot_ship_id", -1);
        }
        // The scene rebuilds the status label when the signature no longer matches.
        e.marker_signature.clear();
    }
}

}  // namespace vortana
