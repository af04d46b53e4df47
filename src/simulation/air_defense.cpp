/*
 * Runs one world's enemy aircraft and the "aa_tower" buildings that shoot at them. A step clears
 * the old beams, renews the towers' damage budgets, then moves each aircraft, lets the player's
 * towers fire at it and settles a crash, an unloading or a departure. Budget, battery and aim are
 * stored on the tower rows, so targets fired at within one step share them. A `Dict` taken from a
 * list is a handle to the same row, which is why writing to a local one changes the world.
 */
#include "simulation/air_defense.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/translation.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// Landing candidates, in the order that breaks ties.
constexpr std::array<Cell, 6> LANDING_CELLS = {Cell{28, 4},  Cell{32, 22}, Cell{6, 28},
                                               Cell{36, 12}, Cell{22, 32}, Cell{4, 20}};
// A hull below this counts as shot down, so a remainder such as 0.00005 left by many small hits
// scaled by dt does not keep an aircraft flying.
constexpr double GONE = 0.0001;

double level_of(const Dict& tower) {
    return static_cast<double>(get_int(tower, "level", 1));
}

bool is_tower(const Dict& b) {
    return get_string_view(b, "kind", "") == "aa_tower";
}

// Without a frame counter this gives -1, and inbound_fire then renews nothing.
std::int64_t current_frame(const colony_model& m) {
    return m.air.frame_number ? m.air.frame_number() : -1;
}

void remove_row(Array& rows, const Dict& row) {
    std::erase_if(rows.items(), [&row](const Value& v) {
        const Dict* d = v.dict_ptr();
        return d && d->same(row);
    });
}

// Visits the side's finished, living towers in building order without gathering them.
template <typename Visit>
void for_each_tower(const colony_model& m, std::string_view team, Visit visit) {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !is_tower(*b)) continue;
        // A row without "progress" counts as unfinished; one without "owner", in the next test,
        // belongs to the player.
        if (get_float(*b, "progress", 0.0) < 1.0 || get_float(*b, "hp", 0.0) <= 0.0) continue;
        if (get_string_view(*b, "owner", "player") != team) continue;
        visit(*b);
    }
}

}  // namespace

Array air_defense::towers(const colony_model& m, std::string_view team) {
    Array result;
    for_each_tower(m, team, [&result](const Dict& b) { result.push_back(b); });
    return result;
}

std::int64_t air_defense::threat(const colony_model& m, Vec2 point, std::string_view team) {
    std::int64_t count = 0;
    for_each_tower(m, team, [&](const Dict& b) {
        if (distance(point_of(b), point) <= RANGE) ++count;
    });
    return count;
}

Cell air_defense::landing_cell(const colony_model& m, std::string_view team) {
    const Cell* best = nullptr;
    std::int64_t best_threat = 0;
    for (const Cell& c : LANDING_CELLS) {
        if (!m.walking || !m.walking->walkable(to_point(c))) continue;
        const std::int64_t t = threat(m, to_point(c), team);
        // The strict comparison keeps the earlier cell on a tie: threats of 2, 1 and 1 choose the
        // second cell.
        if (!best || t < best_threat) {
            best = &c;
            best_threat = t;
        }
    }
    return best ? *best : LANDING_CELLS.front();
}

Dict air_defense::aircraft(std::int64_t uid) const {
    for (const Value& v : transports) {
        const Dict* a = v.dict_ptr();
        if (a && get_int(*a, "uid", -1) == uid && get_float(*a, "hp", 0.0) > 0.0) return *a;
    }
    return Dict{};
}

void air_defense::manifest(Dict& ship) {
    // tick calls this every step. Since unload leaves a "crew" of pilots behind instead of erasing
    // it, a departing transport is not given new troops here.
    if (has(ship, "crew")) return;
    Array crew{Dict{{"role", "pilot"}, {"hp", 100.0}, {"max_hp", 100.0}}};
    if (get_string_view(ship, "type", "cargo") == "cargo" &&
        get_string_view(ship, "phase", "") == "landing") {
        // From level 4 the transport carries two robots of 120 hp, below that two soldiers of 60.
        const bool robots = get_int(ship, "level", 1) >= 4;
        const double hp = robots ? 120.0 : 60.0;
        for (int i = 0; i < 2; ++i)
            crew.push_back(
                Dict{{"role", robots ? "robot" : "soldier"}, {"hp", hp}, {"max_hp", hp}});
    }
    ship.set("crew", crew);
}

bool air_defense::hit(colony_model& m, Dict& ship, double damage, std::string_view winner,
                      std::int64_t origin) {
    // The negated comparisons also turn away NaN, which would fail a plain `<= 0.0` test.
    if (ship.empty() || !(get_float(ship, "hp", 0.0) > 0.0) || !(damage > 0.0)) return false;
    // The crew must exist before the wreck is resolved; a ship shot down before its first step
    // would otherwise crash without one.
    manifest(ship);
    const double hp = std::max(0.0, get_float(ship, "hp", 0.0) - damage);
    ship.set("hp", hp);
    if (hp >= GONE) return false;
    m.wrecks.resolve_enemy(m, ship, winner, origin);
    remove_row(m.defense.transports, ship);
    return true;
}

double air_defense::fire_at(colony_model& m, const Dict& target, std::string_view team, double dt) {
    const double lift = get_float(target, "lift", 0.0);
    // A target on the ground draws no fire, and a step without time costs the towers nothing.
    if (!(lift > 0.0) || !(dt > 0.0)) return 0.0;
    const Vec2 at = point_of(target);
    const double altitude = get_float(target, "height", lift * FULL_HEIGHT);
    double dealt = 0.0;
    for_each_tower(m, team, [&](const Dict& row) {
        Dict tower = row;
        const Vec2 anchor = point_of(tower);
        const Vec2 d = at - anchor;
        const double reach = std::hypot(d.x, d.y);
        if (!(reach <= RANGE) || !(get_float(tower, "aa_charge", FULL_CHARGE) > 0.0)) return;

        // The angle is measured across x - y and a flattened x + y, not along the cell axes: a
        // target at offset (3, 3) gives atan2(3.12, 0), a quarter turn.
        const double wanted = std::atan2((d.x + d.y) * 0.52, d.x - d.y);
        const double aim = get_float(tower, "aim_angle", wanted);
        // The remainder lies within half a turn, so the tower takes the short way round: wanted
        // 3.0 and aim -3.0 give about -0.28 instead of 6.0.
        const double diff = std::remainder(wanted - aim, 2.0 * std::numbers::pi);
        const double turn = std::clamp(diff, -TURN_RATE * dt, TURN_RATE * dt);
        tower.set("aim_angle", aim + turn);
        // The turn is already stored, so a tower that is off target keeps tracking. With dt 0.1 it
        // turns at most 0.25: an error of 0.6 leaves 0.35 and no shot, and the next step leaves
        // 0.10 and fires.
        if (std::abs(diff - turn) > AIM_TOLERANCE) return;

        // Each cell of reach counts as 25 units of height, at least 1 in all. At reach 12,
        // altitude 180 gives atan2(130, 300), about 0.41 and pitch 2; altitude 65 gives about 0.05
        // and pitch 1.
        const double elevation = std::atan2(altitude - MUZZLE_HEIGHT, std::max(1.0, reach * 25.0));
        tower.set("aim_pitch", elevation > 0.26 ? 2 : elevation < -0.12 ? 0 : 1);

        const double per_step = DAMAGE_PER_LEVEL * level_of(tower) * dt;
        // A target fired at earlier in the step may have used up the budget, and the tower then
        // has no damage left for this one.
        const double budget = get_float(tower, "aa_budget", per_step);
        const double damage = std::min(per_step, budget);
        if (!(damage > 0.0)) return;
        tower.set("aa_budget", std::max(0.0, budget - damage));
        // A level 1 tower firing for one second deals 10 damage and uses 0.2 charge, so a full
        // battery lasts 300 seconds of fire.
        tower.set("aa_charge", std::max(0.0, get_float(tower, "aa_charge", FULL_CHARGE) -
                                                 damage * CHARGE_PER_DAMAGE));
        dealt += damage;
        m.defense.beams.push_back(Dict{{"from", pair(anchor.x, anchor.y)},
                                       {"to", pair(at.x, at.y)},
                                       {"lift", altitude},
                                       {"team", team}});
    });
    return dealt;
}

double air_defense::inbound_fire(colony_model& m, const Dict& target, std::string_view team,
                                 double dt) {
    const std::int64_t frame = current_frame(m);
    // Renews only if the air step has not run in this frame and no other landing has renewed
    // already: of two landings in one frame, the second gets what the first left over.
    if (frame >= 0 && frame != m.air.tick_frame && frame != m.defense.budget_frame) {
        m.defense.budget_frame = frame;
        renew_budgets(m, dt);
    }
    return fire_at(m, target, team, dt);
}

void air_defense::renew_budgets(colony_model& m, double dt) {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !is_tower(*b)) continue;
        Dict tower = *b;
        // The budget is overwritten, not added to, so unused damage does not pile up. Towers of
        // both sides get it, finished or not.
        tower.set("aa_budget", DAMAGE_PER_LEVEL * level_of(tower) * dt);
    }
}

void air_defense::leave(colony_model& m, const Dict& ship) {
    // Only a ship with a source ship is kept for its return; others simply vanish from the list.
    if (has(ship, "source_ship_id")) m.defense.departed.push_back(ship);
    remove_row(m.defense.transports, ship);
}

void air_defense::unload(colony_model& m, Dict& ship) {
    const std::int64_t origin = get_int(ship, "origin", -1);
    // Without an "owner_id" the owner is one above the origin: origin 2 gives 3, an unknown origin
    // gives 0.
    const std::int64_t owner = get_int(ship, "owner_id", origin + 1);
    const Cell drop{whole_part(get_float(ship, "x", 0.0)),
                    whole_part(get_float(ship, "y", 0.0)) + 2};
    Array pilots;
    for (const Value& v : get_array(ship, "crew")) {
        const Dict* member = v.dict_ptr();
        if (!member) continue;
        const std::string role = get_string(*member, "role", "");
        if (role == "pilot") {
            pilots.push_back(*member);
            continue;
        }
        const Cell cell = m.free_cell(drop);
        // Any other role lands unarmed and marked as a civilian, which keeps it out of the ground
        // fire at ships.
        const bool fighter = role == "soldier" || role == "robot";
        const double hp = get_float(*member, "hp", 0.0);
        m.attackers.push_back(Dict{{"x", static_cast<double>(cell.x)},
                                   {"y", static_cast<double>(cell.y)},
                                   {"hp", hp},
                                   {"max_hp", get_float(*member, "max_hp", hp)},
                                   {"kind", "colonial"},
                                   {"origin", origin},
                                   {"owner_id", owner},
                                   {"weapon", fighter ? "laser" : "none"},
                                   {"role", role},
                                   {"civilian", !fighter}});
    }
    ship.set("crew", pilots);
    ship.set("phase", "departing");
    // The climb is timed with the same field as the descent, so it has to start again from zero.
    ship.set("elapsed", 0.0);
    m.note = tr("Düşman nakliyesi birliklerini indirdi; gemi ayrılıyor.");
}

void air_defense::tick(colony_model& m, double dt) {
    m.defense.beams = Array{};
    renew_budgets(m, dt);
    // The walk needs a copy because hit and leave take rows out of the list.
    for (const Value& v : m.defense.transports.duplicate()) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        manifest(ship);
        const std::string phase = get_string(ship, "phase", "");
        if (phase == "parked") continue;
        m.attack_warning = 6.0;
        const double elapsed = get_float(ship, "elapsed", 0.0) + dt;
        ship.set("elapsed", elapsed);
        const std::string type = get_string(ship, "type", "cargo");
        if (type == "warship" || type == "scout") {
            if (has(ship, "follow")) {
                const Dict leader = m.defense.aircraft(get_int(ship, "follow", -1));
                // When the leader is gone, the escort stays at its last place.
                if (!leader.empty()) {
                    ship.set("x", get_float(leader, "x", 0.0) + 3.0);
                    ship.set("y", get_float(leader, "y", 0.0) + 1.0);
                }
            }
            ship.set("height_m", ESCORT_HEIGHT);
            ship.set("lift", ESCORT_HEIGHT / FULL_HEIGHT);
            if (elapsed > ESCORT_SECONDS) {
                leave(m, ship);
                continue;
            }
        } else {
            // Three seconds into the descent lift is 0.75 and the height 135; three seconds into
            // the climb they are 0.5 and 90. The floor of 0.01 keeps a landing ship above zero
            // lift, so towers can still fire at it until it unloads.
            const double lift = phase == "landing" ? std::max(0.01, 1.0 - elapsed / DESCENT_SECONDS)
                                                   : std::min(1.0, elapsed / CLIMB_SECONDS);
            ship.set("lift", lift);
            ship.set("height_m", lift * FULL_HEIGHT);
        }
        // Fire comes before the arrival check: a transport destroyed in the step of its touchdown
        // unloads nobody.
        if (hit(m, ship, fire_at(m, ship, "player", dt), "player", -1)) continue;
        if (type == "warship") continue;
        if (phase == "landing" && elapsed >= DESCENT_SECONDS) {
            unload(m, ship);
        } else if (phase == "departing" && elapsed >= CLIMB_SECONDS) {
            leave(m, ship);
        }
    }
}

double air_defense::recharge(colony_model& m, double uranium, double dt) {
    // A step backwards in time must not drain batteries into the stock.
    const double per_tower = std::max(0.0, dt) * URANIUM_PER_SECOND;
    double spent = 0.0;
    for_each_tower(m, "player", [&](const Dict& row) {
        Dict tower = row;
        const double charge = get_float(tower, "aa_charge", FULL_CHARGE);
        // The smallest of three limits wins: uranium left, intake for this step and room in the
        // battery. With dt 1 and charge 59.9, the intake allows 0.05 but the room only 0.02, which
        // fills it to 60.
        const double use = std::min({std::max(0.0, uranium - spent), per_tower,
                                     std::max(0.0, FULL_CHARGE - charge) / CHARGE_PER_URANIUM});
        tower.set("aa_charge", charge + use * CHARGE_PER_URANIUM);
        spent += use;
    });
    return spent;
}

}  // namespace vortana
