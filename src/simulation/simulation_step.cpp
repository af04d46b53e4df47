// One step of a world: the ground enemies, the fight of own troops, losses and captures,
// walking, the attack on enemy buildings, and the passes of the other rules in fixed order.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/translation.hpp"
#include "simulation/automatic_care.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/combat_policy.hpp"
#include "simulation/facing.hpp"
#include "simulation/rule_marks.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// Seconds of simulated time between two refreshes of the vision.
constexpr double VISION_INTERVAL = 0.25;
constexpr double ENEMY_SPEED = 0.8;
constexpr double GUARD_SPEED = 1.1;
constexpr double GUARD_REPLAN = 1.5;
constexpr double GUARD_SIGHT = 10.0;
constexpr double WALK_SPEED = 1.7;
// Reach of own troops against attackers and enemy buildings alike; a target at exactly this
// distance is out of reach.
constexpr double TROOP_RANGE = 5.0;
// Seconds the warning lasts after the latest hit: enemy_step sets it again with every hit and tick
// counts it down.
constexpr double ATTACK_WARNING = 6.0;
// A waypoint this close counts as reached and is dropped from the path.
constexpr double REACHED = 0.01;

// Any weapon not named here, "none" included, gets the short reach of 1.3.
double enemy_range(const Dict& unit) {
    const std::string_view weapon = get_string_view(unit, "weapon", "none");
    if (weapon == "laser") return 6.0;
    if (weapon == "sling") return 3.0;
    return 1.3;
}

// Moves `from` toward `to` by at most `step`.
Vec2 step_toward(Vec2 from, Vec2 to, double step) {
    // Within one step the target itself is returned, so a mover never overshoots, and equal points
    // never lead to a division by zero. From (0,0) toward (3,4) with step 1 the distance is 5 and
    // the result (0.6, 0.8).
    const double d = distance(from, to);
    if (d <= step || d <= 0.0) return to;
    return from + (to - from) * (step / d);
}

// The last element is the person's id for own shots and the enemy uid for hostile ones.
Array beam(Vec2 from, Vec2 to, std::int64_t shooter) {
    return Array{pair(from.x, from.y), pair(to.x, to.y), shooter};
}

// The repair type has to go as well, since repair_step's second pass picks people by it and not by
// their job.
void release(Dict& p) {
    become_idle(p);
    p.erase("repair_type");
}

}  // namespace

double colony_model::weapon_factor() const {
    return technology_effects::weapon_factor(weapon_level);
}

// Each of the three supplies that is used up or absent from the stock multiplies labour by 0.65:
// two gone leave 0.4225, all three about 0.275.
void colony_model::update_labor(const Dict& stocks) {
    double labor = 1.0;
    for (const char* key : {"food", "water", "oxygen"}) {
        if (get_float(stocks, Key::runtime(key), 0.0) <= 0.0) labor *= 0.65;
    }
    labor_efficiency = labor;
}

// Shortages slow only these three roles; walk and repair_step scale their speed by this factor.
double colony_model::person_labor(const Dict& p) const {
    const std::string_view role = get_string_view(p, "role", "");
    return (role == "worker" || role == "villager" || role == "native") ? labor_efficiency : 1.0;
}

// The order of the passes matters. Fights come first, then fallen buildings and centres are
// settled and the dead removed, so that walking and the work passes after it meet only living
// people.
void colony_model::tick(double dt) {
    // The negated comparison also turns away NaN, which would otherwise spread into positions and
    // hit points.
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    age_crash_effects(dt);
    air_defense_step(dt);
    attack_warning = std::max(0.0, attack_warning - dt);
    vision_clock += dt;
    // The clock restarts at zero and drops the remainder: with steps of 0.1 the vision is
    // refreshed every third step, at 0.3.
    if (vision_clock >= VISION_INTERVAL) {
        vision_clock = 0.0;
        update_vision();
    }
    // The lines show the shots of a single step, so they are emptied before the fighting passes
    // add theirs.
    laser_lines = Array{};
    hostile_laser_lines = Array{};
    enemy_step(dt);
    ground_fight(dt);
    clear_destroyed_buildings();
    capture_centres();
    // A person without "hp" counts as healthy, whereas an attacker without it is removed below.
    std::erase_if(people.items(), [](const Value& v) {
        const Dict* p = v.dict_ptr();
        return !p || get_float(*p, "hp", 100.0) <= 0.0;
    });
    std::erase_if(attackers.items(), [](const Value& v) {
        const Dict* a = v.dict_ptr();
        return !a || get_float(*a, "hp", 0.0) <= 0.0;
    });
    // Runs after the dead attackers are gone, so an attack order on one killed in this step ends
    // here. The loop walks a copy of the list, while the records in it are the shared ones.
    for (const Value& v : people.duplicate()) {
        Dict p = v.as_dict();
        if (get_string_view(p, "job", "") == "attack" &&
            enemy_by_uid(get_int(p, "target_enemy", -1)).empty()) {
            become_idle(p, IdleDrop::walk);
            p.erase("target_enemy");
        }
        if (!get_bool(p, "aboard", false)) walk(p, dt);
    }
    // Needs the "ground_engaged" flags that ground_fight set earlier in this step: a troop
    // fighting an attacker does not fire at a building too.
    attack_structures(dt);
    end_legacy_rests();
    repair_step(dt);
    care_step(dt);
    automatic_service_step(dt);
    building_step(dt);
    step_training(dt);
}

// Moves every active attacker and then lets it strike one victim: the nearest person in range, or
// failing that a building of the player. Ranges are measured from where the unit stood before its
// move.
void colony_model::enemy_step(double dt) {
    // Mirrors of other teams' people stand still here: a world of nothing but mirrors has
    // no enemy to move.
    RowMarks& passive = rule_marks_of(*this).passive_attackers;
    const Array& units = attackers;
    // The search ends at the first active unit, so passive rows behind it may stay unmarked until
    // a later step.
    bool any_active = false;
    for (std::size_t i = 0; i < units.size() && !any_active; ++i) {
        const Dict* a = units[i].dict_ptr();
        if (!a || passive.passed(i, *a)) continue;
        any_active = !get_bool(*a, "net_passive", false);
        if (!any_active) passive.mark(i, *a, true);
    }
    if (!any_active) {
        passive.keep(units.size());
        return;
    }
    // The first living centre in the list is the goal of the march; without one the units head for
    // this fixed point.
    Vec2 colony_target{9.0, 8.0};
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        if (b && is_center(*b) && owned_by_player(*b) && get_float(*b, "hp", BUILDING_HP) > 0.0) {
            colony_target = point_of(*b);
            break;
        }
    }
    // Who can be hit does not change while the enemies move: gather it once per step. The
    // lists of people and buildings stay as they are while the enemies move (only rows change),
    // so the rows are held by address; what is read of an unchanged row is kept from before.
    struct Mark {
        const Dict* record;
        Vec2 at;
    };
    RuleMarks& marks = rule_marks_of(*this);
    std::vector<Mark> walkers, targets, own_buildings;
    {
        const Array& rows = people;
        walkers.reserve(rows.size());
        targets.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Dict* p = rows[i].dict_ptr();
            if (!p) continue;
            const EnemyStepPerson* seen = marks.enemy_step_people.find(i, *p);
            EnemyStepPerson read;
            if (!seen) {
                read.aboard = get_bool(*p, "aboard", false);
                // People aboard are skipped below, so their remaining facts are not read. Leaving
                // the vehicle changes the row, and it is read afresh.
                if (!read.aboard) {
                    read.diplomatic = get_bool(*p, "diplomatic", false);
                    read.at = point_of(*p);
                }
                marks.enemy_step_people.put(i, *p, read);
                seen = &read;
            }
            if (seen->aboard) continue;
            // Diplomats are among those a guard walks up to, but they are never targets.
            walkers.push_back({p, seen->at});
            if (!seen->diplomatic) targets.push_back({p, seen->at});
        }
        marks.enemy_step_people.keep(rows.size());
    }
    {
        const Array& rows = buildings;
        own_buildings.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Dict* b = rows[i].dict_ptr();
            if (!b) continue;
            const EnemyStepBuilding* seen = marks.enemy_step_buildings.find(i, *b);
            EnemyStepBuilding read;
            if (!seen) {
                read.own = owned_by_player(*b);
                if (read.own) read.at = point_of(*b);
                marks.enemy_step_buildings.put(i, *b, read);
                seen = &read;
            }
            if (seen->own) own_buildings.push_back({b, seen->at});
        }
        marks.enemy_step_buildings.keep(rows.size());
    }
    for (const Value& v : attackers.duplicate()) {
        if (!v.is_dict()) continue;
        Dict unit = v.as_dict();
        if (get_bool(unit, "net_passive", false)) continue;
        const Vec2 before = point_of(unit);
        Vec2 destination = colony_target;
        // A defender goes to its village; if that cannot be found, the colony stays its
        // destination.
        if (get_bool(unit, "defending", false)) {
            const Dict village = natives.get_village(get_int(unit, "village", -1));
            if (!village.empty()) destination = point_of(village);
        }
        const bool guard = get_bool(unit, "bot_guard", false);
        if (guard) {
            // A destination equal to the own position means that nobody is in sight, and the guard
            // stands still.
            destination = before;
            // Squared distances: the nearest is the same, without a root per pair.
            double best = GUARD_SIGHT * GUARD_SIGHT;
            for (const Mark& w : walkers) {
                const double d = distance_squared(w.at, before);
                if (d < best) {
                    best = d;
                    destination = w.at;
                }
            }
        }
        Vec2 after = before;
        if (!get_bool(unit, "civilian", false))
            after = step_toward(before, destination, dt * ENEMY_SPEED);
        if (guard) {
            // The clock keeps falling while nobody is in sight, so a guard that has waited long
            // enough plans at once when someone appears. During a pursuit the route is renewed
            // every 1.5 seconds.
            double clock = get_float(unit, "guard_clock", 0.0) - dt;
            if (destination == before) {
                unit.set("guard_path", Array{});
            } else if (clock <= 0.0) {
                unit.set("guard_path", walking->path(before, destination));
                clock = GUARD_REPLAN;
            }
            unit.set("guard_clock", clock);
            Array guard_path = get_array(unit, "guard_path");
            // Without a route the straight step computed above remains, at the slower ENEMY_SPEED;
            // the check for walkable ground below applies to both.
            if (!guard_path.empty()) {
                const Vec2 next = point_of_pair(guard_path.at(0), before);
                after = step_toward(before, next, dt * GUARD_SPEED);
                if (distance(after, next) <= REACHED) guard_path.erase(0);
            }
            if (!walking->walkable(after)) after = before;
            unit.set("walk", get_float(unit, "walk", 0.0) + 10.0 * distance(before, after));
        }
        unit.set("x", after.x);
        unit.set("y", after.y);

        // The position is already written, so a unit without hit points or a civilian is only kept
        // from striking.
        if (!(get_float(unit, "hp", 0.0) > 0.0) || get_bool(unit, "civilian", false)) continue;
        const double range = enemy_range(unit);
        const bool native = get_string_view(unit, "kind", "") == "native";
        const double robot = get_string_view(unit, "role", "") == "robot" ? 2.0 : 1.0;
        const bool laser = get_string_view(unit, "weapon", "") == "laser";
        const Mark* victim = nullptr;
        // Starting from the squared range makes one comparison serve as both range check and
        // search for the nearest. A laser starts at 36, so a person at exactly 6 is not hit.
        double best = range > 0.0 ? range * range : 0.0;
        for (const Mark& t : targets) {
            const double d = distance_squared(t.at, before);
            if (d < best) {
                best = d;
                victim = &t;
            }
        }
        if (victim) {
            // Copies of a Dict share one record, so this wounds the person in the list. A robot
            // that is no native takes 4 * 2 points per second, 2 in a step of 0.25. The result may
            // fall below zero; tick then removes the person.
            Dict hit = *victim->record;
            hit.set("hp", get_float(hit, "hp", 100.0) - dt * (native ? 0.8 : 4.0) * robot);
            attack_warning = ATTACK_WARNING;
            if (laser) hostile_laser_lines.push_back(beam(before, victim->at, enemy_uid(unit)));
            continue;
        }
        // Reached only when no person is in range. The first standing building in list order is
        // hit, not the nearest, and the loop ends there.
        for (const Mark& own : own_buildings) {
            if (!(distance(own.at, before) < range)) continue;
            Dict b = *own.record;
            const double hp = get_float(b, "hp", BUILDING_HP);
            if (!(hp > 0.0)) continue;
            double left = std::max(0.0, hp - dt * (native ? 0.5 : 4.0) * robot);
            // Under online authority natives can wear a centre down to 1 point but not destroy it.
            if (online_authority && native && is_center(b)) left = std::max(left, 1.0);
            b.set("hp", left);
            // Natives are recorded as -1. Others give their "owner_id" or, lacking one, their
            // "origin" plus one, which makes 0 when both are absent.
            b.set("last_attacker_team",
                  native ? -1 : get_int(unit, "owner_id", get_int(unit, "origin", -1) + 1));
            attack_warning = ATTACK_WARNING;
            if (laser) hostile_laser_lines.push_back(beam(before, own.at, enemy_uid(unit)));
            break;
        }
    }
}

// Every living troop on foot fires at one attacker per step: the one it was ordered to attack if
// within reach, otherwise the nearest living one.
void colony_model::ground_fight(double dt) {
    // Positions and kinds of the attackers stay put during the fight; only hit points fall.
    struct Threat {
        Dict record;
        Vec2 at;
    };
    // Gathered when the first troop looks for one, before any hit point fell: a world
    // without troops on foot never reads its attackers here.
    std::vector<Threat> threats;
    bool gathered = false;
    const auto gather = [&] {
        gathered = true;
        for (const Value& av : attackers) {
            const Dict* a = av.dict_ptr();
            if (a && combat_policy::infantry_threat(*a)) threats.push_back({*a, point_of(*a)});
        }
    };
    RowMarks& out = rule_marks_of(*this).out_of_fight;
    Array& rows = people;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Dict* row = rows[i].dict_ptr();
        if (!row || out.passed(i, *row)) continue;
        Dict& p = *row;
        // Cleared first and set again only once a target is found, so a flag from the last step
        // cannot hold a troop back from attacking a building.
        p.set("ground_engaged", false);
        if (!is_troop(p) || get_bool(p, "aboard", false) || !(get_float(p, "hp", 100.0) > 0.0)) {
            // As it stands now the flag is false and the row takes no part: so again next
            // step while the row is unchanged.
            out.mark(i, p, true);
            continue;
        }
        if (!gathered) gather();
        const Vec2 at = point_of(p);
        // Every record taken here is a living one, so never an empty map.
        std::optional<Dict> found;
        // An ordered enemy out of reach does not keep the troop from firing at another one nearby.
        if (get_string_view(p, "job", "") == "attack") {
            const Dict ordered = enemy_by_uid(get_int(p, "target_enemy", -1));
            if (!ordered.empty() && distance(point_of(ordered), at) < TROOP_RANGE) found = ordered;
        }
        if (!found) {
            double best = TROOP_RANGE;
            for (const Threat& t : threats) {
                const double d = distance(t.at, at);
                // Hit points are read live from the shared record, so a threat felled by an
                // earlier troop in this same step draws no more fire.
                if (d < best && get_float(t.record, "hp", 0.0) > 0.0) {
                    best = d;
                    found = t.record;
                }
            }
        }
        if (!found) continue;
        Dict& target = *found;
        p.set("ground_engaged", true);
        // Natives take 14 points per second, others 9. A robot with weapon factor 1 takes 14 * 2 *
        // 0.1 = 2.8 from a native in a step of 0.1.
        const double base = get_string_view(target, "kind", "") == "native" ? 14.0 : 9.0;
        const double robot = get_string_view(p, "role", "") == "robot" ? 2.0 : 1.0;
        target.set("hp", std::max(0.0, get_float(target, "hp", 0.0) -
                                           dt * base * robot * weapon_factor()));
        laser_lines.push_back(beam(at, point_of(target), get_int(p, "id", -1)));
    }
}

// Removes buildings without hit points and frees the people bound to them. Lakes and paths are
// rebuilt only when something was really removed.
void colony_model::clear_destroyed_buildings() {
    // Centres stay even at zero, as do buildings with "net_key" or "bot_source". Without an "hp"
    // field a building counts as standing.
    const auto stays = [](const Dict* b) {
        return !b || is_center(*b) || get_float(*b, "hp", 1.0) > 0.0 || has(*b, "net_key") ||
               has(*b, "bot_source");
    };
    // Mostly nothing falls: a look over the rows that changed says so without a write.
    RowMarks& standing = rule_marks_of(*this).standing;
    const Array& rows = buildings;
    bool falls = false;
    for (std::size_t i = 0; i < rows.size() && !falls; ++i) {
        const Dict* b = rows[i].dict_ptr();
        if (b && standing.passed(i, *b)) continue;
        falls = !stays(b);
        if (!falls && b) standing.mark(i, *b, true);
    }
    standing.keep(rows.size());
    if (!falls) return;
    // The ids are collected during removal because the records can no longer be looked up by the
    // time people are checked.
    std::vector<std::int64_t> removed;
    std::erase_if(buildings.items(), [&](const Value& v) {
        const Dict* b = v.dict_ptr();
        if (stays(b)) return false;
        removed.push_back(get_int(*b, "id", -1));
        return true;
    });
    if (removed.empty()) return;
    const auto gone = [&](std::int64_t id) {
        return std::find(removed.begin(), removed.end(), id) != removed.end();
    };
    for (const Value& v : people) {
        if (!v.is_dict()) continue;
        Dict p = v.as_dict();
        const bool repairing = get_string_view(p, "repair_type", "") == "building" &&
                               gone(get_int(p, "repair_id", -1));
        if (gone(get_int(p, "target", -1)) || repairing) {
            release(p);
            p.erase("repair_id");
        }
    }
    rebuild_lakes();
    rebuild_paths();
}

// Returns whether a centre of the player fell in this call. Under online authority it changes
// nothing, not even enemy_controlled; with a navigation delegate it captures nothing but still
// updates that flag.
bool colony_model::capture_centres() {
    if (online_authority) return false;
    const auto completed_center = [](const Dict& b) {
        return is_center(b) && get_float(b, "progress", 0.0) >= 1.0;
    };
    bool fell = false;
    if (!navigation_delegate) {
        for (const Value& v : buildings) {
            if (!v.is_dict()) continue;
            Dict b = v.as_dict();
            if (!completed_center(b) || !owned_by_player(b)) continue;
            const double max_hp = get_float(b, "max_hp", BUILDING_HP);
            // A centre falls at a tenth of its full strength and is handed over with a quarter: of
            // 400 points, it falls at 40 and continues with 100.
            if (get_float(b, "hp", BUILDING_HP) <= 0.1 * max_hp) {
                b.set("owner", "enemy");
                b.set("captured", true);
                b.set("hp", 0.25 * max_hp);
                fell = true;
            }
        }
    }
    if (fell) {
        // Copies of a bot faction's centres are its own business: they never pull the
        // player's buildings over.
        std::vector<Dict> centers;
        // Finished centres of both sides are collected, because each other building goes by
        // whichever is nearest.
        for (const Value& v : buildings) {
            const Dict* b = v.dict_ptr();
            if (b && completed_center(*b) && !has(*b, "bot_faction")) centers.push_back(*b);
        }
        for (const Value& v : buildings) {
            if (!v.is_dict()) continue;
            Dict b = v.as_dict();
            // A centre still under construction is treated like an ordinary building.
            if (completed_center(b) || centers.empty()) continue;
            const Dict* nearest = nullptr;
            double best = std::numeric_limits<double>::infinity();
            for (const Dict& c : centers) {
                const double d = distance_squared(point_of(c), point_of(b));
                if (d < best) {
                    best = d;
                    nearest = &c;
                }
            }
            // Buildings nearest to a centre the player still holds keep their owner. A missing
            // "owner" reads as the player.
            if (nearest && get_string_view(*nearest, "owner", "player") == "enemy")
                b.set("owner", "enemy");
        }
        for (const Value& v : people) {
            if (!v.is_dict()) continue;
            Dict p = v.as_dict();
            const Dict target = get_building(get_int(p, "target", -1));
            const bool target_lost =
                !target.empty() && get_string_view(target, "owner", "player") == "enemy";
            bool repair_lost = false;
            if (get_string_view(p, "repair_type", "") == "building") {
                const Dict repaired = get_building(get_int(p, "repair_id", -1));
                repair_lost =
                    !repaired.empty() && get_string_view(repaired, "owner", "player") == "enemy";
            }
            // Work and repairs at a building now in enemy hands end here. Attack orders are
            // untouched, since they keep their goal in "structure_target".
            if (target_lost || repair_lost) release(p);
        }
    }
    bool any = false, all_enemy = true;
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !completed_center(*b) || has(*b, "bot_faction")) continue;
        any = true;
        all_enemy = all_enemy && get_string_view(*b, "owner", "player") == "enemy";
    }
    // With no finished centre on the map this is false, not true.
    enemy_controlled = any && all_enemy;
    return fell;
}

// Heads for one waypoint per step; any reach left over on arrival is not carried on to the next.
// At full labour a step of 0.1 covers 0.17.
void colony_model::walk(Dict& p, double dt) {
    Array path = get_array(p, "path");
    if (path.empty()) return;
    const Vec2 at = point_of(p);
    const Vec2 next = point_of_pair(path.at(0), at);
    // When the next waypoint has become blocked, a new route to the same final point is sought and
    // walking resumes in a later step. If there is none, the path is dropped but the job stays.
    if (!walking->walkable(next)) {
        if (!route(p, point_of_pair(path.back(), at))) p.set("path", Array{});
        return;
    }
    const Vec2 moved = step_toward(at, next, dt * WALK_SPEED * person_labor(p));
    p.set("x", moved.x);
    p.set("y", moved.y);
    p.set("walk", get_float(p, "walk", 0.0) + 10.0 * distance(at, moved));
    face_toward(p, next - at);
    if (distance(moved, next) <= REACHED) {
        path.erase(0);
        // Only a plain move ends on arrival. Other jobs, such as a repair, take the empty path as
        // the sign that their own pass can go on.
        if (path.empty() && get_string_view(p, "job", "") == "move")
            become_idle(p, IdleDrop::nothing);
    }
}

void colony_model::attack_structures(double dt) {
    RowMarks& not_attacking = rule_marks_of(*this).not_attacking;
    const Array rows = people.duplicate();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Dict* row = rows[i].dict_ptr();
        if (!row || not_attacking.passed(i, *row)) continue;
        Dict p = *row;
        // All three conditions lie in the person's own row, so the mark holds until that row
        // changes.
        if (get_string_view(p, "job", "") != "attack_structure" || get_bool(p, "aboard", false) ||
            get_bool(p, "ground_engaged", false)) {
            not_attacking.mark(i, p, true);
            continue;
        }
        // Not marked, because aircraft come and go without changing this row. The order stands,
        // but the troop neither fires nor seeks a route in this step.
        if (armed_aircraft_near(point_of(p), 7.0)) continue;
        Dict b = get_building(get_int(p, "structure_target", -1));
        if (b.empty() || !(get_float(b, "hp", 0.0) > 0.0) ||
            get_string_view(b, "owner", "player") != "enemy") {
            become_idle(p, IdleDrop::walk);
            continue;
        }
        const Vec2 anchor = point_of(b);
        const double d = distance(point_of(p), anchor);
        // Counts down only while the troop stands out of reach without a path, which limits the
        // search for a route to one try every 2 seconds.
        if (get_array(p, "path").empty() && d >= TROOP_RANGE) {
            const double retry = std::max(0.0, get_float(p, "attack_route_retry", 0.0) - dt);
            p.set("attack_route_retry", retry);
            if (retry <= 0.0) {
                p.set("attack_route_retry", 2.0);
                // Asking for 4.5 leaves a margin inside the firing range of 5.
                if (!stand_near(p, anchor, 4.5)) {
                    note =
                        tr("Hedefe ulaşılamıyor: düşman binasına ateş menzili içinde yürünebilir "
                           "yol bulunamadı.");
                }
            }
        }
        // Also true while the troop is still walking, so it opens fire as soon as it is in range.
        if (d < TROOP_RANGE) {
            const double robot = get_string_view(p, "role", "") == "robot" ? 2.0 : 1.0;
            b.set("hp",
                  std::max(0.0, get_float(b, "hp", 0.0) - dt * 9.0 * robot * weapon_factor()));
            laser_lines.push_back(beam(point_of(p), anchor, get_int(p, "id", -1)));
        }
    }
}

void colony_model::end_legacy_rests() {
    RowMarks& not_resting = rule_marks_of(*this).not_resting;
    const Array rows = people.duplicate();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Dict* row = rows[i].dict_ptr();
        if (!row || not_resting.passed(i, *row)) continue;
        Dict p = *row;
        const std::string_view job = get_string_view(p, "job", "");
        if (get_bool(p, "aboard", false) || (job != "rest" && job != "rest_trip")) {
            not_resting.mark(i, p, true);
            continue;
        }
        // Read before the fields are erased, since it decides whether the person is assigned to
        // that building again afterwards.
        const std::int64_t rest_target = get_int(p, "rest_target", -1);
        become_idle(p, IdleDrop::walk);
        p.erase("rest_target");
        p.erase("rest_remaining");
        if (rest_target >= 0) assign_silent(get_int(p, "id", -1), rest_target);
    }
}

void colony_model::care_step(double dt) {
    person_care::tick(*this, dt);
}

void colony_model::automatic_service_step(double dt) {
    automatic_care::tick(*this, dt);
}

void colony_model::age_crash_effects(double dt) {
    wrecks.tick(dt);
}

void colony_model::air_defense_step(double dt) {
    air_defense::tick(*this, dt);
}

bool colony_model::armed_aircraft_near(Vec2 point, double range) const {
    return !combat_policy::nearby_air(*this, point, range, air_support::GROUND_AIR_HEIGHT).empty();
}

}  // namespace vortana
