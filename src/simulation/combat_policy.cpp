/*
 * Picks targets out of rows that carry their own state, so the checks lean on defaults for absent
 * fields. Two predicates judge one row: infantry_threat for people, armed_ship for aircraft. The
 * two searches run these over the model's lists and keep the nearest row that passes, and an empty
 * Dict stands for no target. Nothing here changes the model.
 */
#include "simulation/combat_policy.hpp"

#include "simulation/air_wrecks.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

bool combat_policy::infantry_threat(const Dict& target) {
    // Written as a negated comparison so that a NaN hp counts as dead too.
    if (!(get_float(target, "hp", 0.0) > 0.0)) return false;
    const std::string_view weapon = get_string_view(target, "weapon", "none");
    if (get_string_view(target, "kind", "") == "native" && (weapon == "club" || weapon == "sling"))
        return true;
    const std::string_view role = get_string_view(target, "role", "");
    if (role == "soldier" || role == "robot") return true;
    // A native without club or sling can still pass here with a laser; a missing civilian flag
    // counts as not civilian.
    return weapon == "laser" && !get_bool(target, "civilian", false);
}

bool combat_policy::armed_ship(const Dict& target) {
    if (!(get_float(target, "hp", 0.0) > 0.0)) return false;
    const std::string_view type = get_string_view(target, "type", "cargo");
    if (type != "scout" && type != "warship" && type != "cargo") return false;
    // An absent pilot field counts as flown; a negative one means nobody is at the controls.
    if (has(target, "pilot") && get_int(target, "pilot", -1) < 0) return false;
    return get_bool(target, "armed", true);
}

Dict combat_policy::nearby_air(const colony_model& m, Vec2 at, double range_limit,
                               double height_limit) {
    Dict best;
    double best_distance = range_limit;
    for (const Value& v : m.defense.transports) {
        const Dict* a = v.dict_ptr();
        if (!a || !armed_ship(*a)) continue;
        const double h = air_wrecks::height_m(*a);
        if (!(h > 0.0) || h > height_limit) continue;
        const double d = distance(point_of(*a), at);
        if (d < best_distance) {
            best_distance = d;
            best = *a;
        }
    }
    return best;
}

Dict combat_policy::ship_threat(const colony_model& m, Vec2 at, double range_limit,
                                std::int64_t ship_id) {
    Dict best;
    std::string_view kind;
    double best_distance = range_limit;
    // All three lists compete for one best distance, so list order settles ties alone: a tower at
    // 3.9 beats a soldier at 4.0, but at 4.0 the soldier stays.
    const auto consider = [&](const Dict& row, std::string_view row_kind) {
        const double d = distance(point_of(row), at);
        if (d < best_distance) {
            best_distance = d;
            best = row;
            kind = row_kind;
        }
    };
    for (const Value& v : m.attackers) {
        const Dict* a = v.dict_ptr();
        if (a && infantry_threat(*a)) consider(*a, "ground");
    }
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || get_string_view(*b, "kind", "") != "aa_tower" ||
            get_string_view(*b, "owner", "player") != "enemy" ||
            get_float(*b, "progress", 0.0) < 1.0 || !(get_float(*b, "hp", 0.0) > 0.0)) {
            continue;
        }
        consider(*b, "structure");
    }
    // The default id of -1 leaves aircraft out altogether.
    if (ship_id >= 0) {
        for (const Value& v : m.defense.transports) {
            const Dict* a = v.dict_ptr();
            if (!a || !armed_ship(*a) || !(air_wrecks::height_m(*a) > 0.0) ||
                !(get_float(*a, "aggression_left", 0.0) > 0.0) ||
                get_int(*a, "fired_at_ship", -1) != ship_id ||
                get_int(*a, "fired_at_team", -1) != m.faction_id) {
                continue;
            }
            consider(*a, "air");
        }
    }
    if (best.empty()) return Dict{};
    return Dict{{"kind", kind}, {"target", best}};
}

}  // namespace vortana
