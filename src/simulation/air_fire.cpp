/*
 * Settles the shots exchanged over one world by enemy aircraft, the player's ships and the troops
 * of both sides. In the air step, the player's troops fire first, then enemy aircraft, then enemy
 * ground units, and last the player's ships answer whoever marked them as a target. Waiting times
 * and aggression marks live on the rows as seconds left, so they carry over between steps. Hits on
 * enemy aircraft go through air_defense::hit and those on recorded ships through friendly_damage;
 * ships engaged on their way in only have the damage written to their rows.
 */
#include "simulation/air_fire.hpp"

#include <algorithm>
#include <string>

#include "core/translation.hpp"
#include "simulation/air_defense.hpp"
#include "simulation/air_wrecks.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/combat_policy.hpp"
#include "simulation/native_tribes.hpp"
#include "simulation/row_marks.hpp"
#include "simulation/world_record.hpp"

namespace vortana {
namespace {

// Own ships with this much hull or less are treated as lost, which absorbs the rounding left by
// fire scaled with dt.
constexpr double GONE = 0.0001;
constexpr double ATTACK_WARNING = 6.0;

double height_of(const Dict& row) {
    return air_wrecks::height_m(row);
}

bool alive(const Dict& row) {
    return get_float(row, "hp", 0.0) > 0.0;
}

// Stops at zero, and a missing field reads as zero, so a row that has not fired yet is ready at
// once.
void count_down(Dict& row, Key key, double dt) {
    row.set(key, std::max(0.0, get_float(row, key, 0.0) - dt));
}

// A row in the air with the place and height it keeps through one pass of fire.
struct Aloft {
    // The row is a live handle while place and height are copies: hit points must be read from the
    // row, because earlier shots of the same pass lower them.
    Dict row;
    Vec2 at;
    double height;
};

bool is_cargo(const Dict& row) {
    return get_string_view(row, "type", "cargo") == "cargo";
}

// What an aircraft or ship deals per shot in the air.
double air_damage(const Dict& shooter) {
    // Everything that is not cargo, scouts included, deals the warship's damage. A row without a
    // type counts as cargo.
    return is_cargo(shooter) ? air_support::CARGO_DAMAGE : air_support::WARSHIP_DAMAGE;
}

bool robot(const Dict& row) {
    return get_string_view(row, "role", "") == "robot";
}

void drop_mission(air_support& air, const Dict& mission) {
    std::erase_if(air.missions.items(), [&mission](const Value& v) {
        const Dict* d = v.dict_ptr();
        return d && d->same(mission);
    });
}

// The frame counter says whether the air step already ran in this frame.
bool step_ran_this_frame(const air_support& air) {
    // Without a frame counter the answer is false, and the caller then advances the waiting times
    // itself.
    return air.frame_number && air.frame_number() == air.tick_frame;
}

// Marks whom an own ship fired at, for the mirrors of other teams.
void mark_aggression(Dict& shooter, const Dict& target) {
    shooter.set("aggression_left", air_fire::AGGRESSION);
    // A target without these fields stores -1, which replaces whatever an earlier shot had marked.
    shooter.set("fired_at_ship", get_int(target, "net_source", -1));
    shooter.set("fired_at_team", get_int(target, "net_team", -1));
}

// An aircraft that fired at this very ship within its aggression, nearest first.
Dict aggressor(const colony_model& m, Vec2 at, std::int64_t ship_id) {
    // Only an aircraft is one, and a world without any has none to look for.
    if (m.defense.transports.empty()) return Dict{};
    const Dict threat = combat_policy::ship_threat(m, at, air_support::AIR_RANGE, ship_id);
    // The threat found can be of another kind; the ship then has nothing in the air to answer.
    if (get_string_view(threat, "kind", "") != "air") return Dict{};
    return get_dict(threat, "target");
}

// The nearest armed aircraft in the air that shot at this very ship within its aggression.
Dict attacker_of(const colony_model& m, Vec2 at, std::int64_t ship_id) {
    Dict best;
    double best_distance = air_support::AIR_RANGE;
    for (const Value& v : m.defense.transports) {
        const Dict* a = v.dict_ptr();
        // Reads the marks that counterfire and engage_inbound leave on an aircraft when it shoots.
        // Ship id and team must both match, and a mark whose aggression time has run out no longer
        // counts.
        if (!a || !combat_policy::armed_ship(*a) || !(height_of(*a) > 0.0) ||
            !(get_float(*a, "aggression_left", 0.0) > 0.0) ||
            get_int(*a, "fired_at_ship", -1) != ship_id ||
            get_int(*a, "fired_at_team", -1) != m.faction_id) {
            continue;
        }
        const double d = distance(point_of(*a), at);
        // Since the search starts at the full range and compares strictly, an aircraft exactly at
        // AIR_RANGE is out of reach.
        if (d < best_distance) {
            best_distance = d;
            best = *a;
        }
    }
    return best;
}

// Connects the air support's rule interface to the functions below. It holds no state of its own:
// what must last between steps is kept in the world's record, so one instance can serve every
// world.
class AirFireRules final : public AirWarRules {
  public:
    Dict ship_threat(const colony_model& m, Vec2 at, double range_limit,
                     std::int64_t ship_id) const override {
        return combat_policy::ship_threat(m, at, range_limit, ship_id);
    }
    bool mission_fire(air_support&, WorldRecord& record, Dict& mission, Dict& target, bool airborne,
                      double dt) const override {
        return air_fire::mission_fire(record, mission, target, airborne, dt);
    }
    bool tower_fire(air_support&, WorldRecord& record, Dict& mission, double dt) const override {
        return air_fire::tower_fire(record, mission, dt);
    }
    void counterfire(air_support&, WorldRecord& record, double dt) const override {
        // The marks are created on first use and stay with the record, so later steps can pass
        // over people already found to have nothing to do.
        if (!record.idle_troops) record.idle_troops = std::make_shared<RowMarks>();
        // The troops shoot before the aircraft, so an aircraft they bring down does not fire in
        // this step.
        air_fire::ground_fire(*record.model, dt, *record.idle_troops);
        air_fire::counterfire(record, dt);
    }
};

}  // namespace

std::shared_ptr<const AirWarRules> air_fire::rules() {
    // Built on the first call and then shared; callers get a pointer to const.
    static const std::shared_ptr<const AirWarRules> instance = std::make_shared<AirFireRules>();
    return instance;
}

void air_fire::beam(air_support& air, Vec2 at, double height, Vec2 target, double target_height,
                    std::string_view team, std::string_view profile, std::int64_t source_id) {
    air.beams.push_back(Dict{{"from", pair(at.x, at.y)},
                             {"to", pair(target.x, target.y)},
                             {"lift", height},
                             {"target_lift", target_height},
                             {"team", team},
                             {"profile", profile},
                             {"source_id", source_id},
                             {"shot", air.next_shot++},
                             {"life", 0.3}});
}

void air_fire::fire_air(colony_model& m, const Dict& mission, Dict& target) {
    // The mission has to be off the ground; a dead or empty target costs no shot.
    if (target.empty() || !alive(target) || !(get_float(mission, "height", 0.0) > 0.0)) return;
    Dict ship = find_ship(m.service_ships, get_int(mission, "ship", -1));
    // A ship that cannot be found leaves no mark, but the shot itself still goes ahead.
    if (!ship.empty()) mark_aggression(ship, target);
    beam(m.air, point_of(mission), get_float(mission, "height", air_support::CRUISE_HEIGHT),
         point_of(target), height_of(target), "player");
    air_defense::hit(m, target, air_support::WARSHIP_DAMAGE * m.weapon_factor(), "player");
}

// Takes damage from an own ship and returns true when that brings it down. A ship already at zero
// returns false, so one loss is not resolved twice. `origin` names the world or side credited with
// the kill.
bool air_fire::friendly_damage(WorldRecord& record, Dict& ship, Vec2 at, double height,
                               double damage, std::int64_t origin) {
    if (!alive(ship)) return false;
    colony_model& m = *record.model;
    ship.set("hp", std::max(0.0, get_float(ship, "hp", 0.0) - damage));
    if (damage > 0.0) m.attack_warning = ATTACK_WARNING;
    if (get_float(ship, "hp", 0.0) > GONE) return false;
    // The place is written to the row before the crash is resolved, because the ship's own
    // coordinates may be older than those of its mission.
    ship.set("x", at.x);
    ship.set("y", at.y);
    ship.set("height_m", height);
    // The row leaves the record only if resolve_friendly agrees, but the caller is told of the
    // loss either way.
    if (m.wrecks.resolve_friendly(m, m, ship, "enemy", origin)) {
        std::erase_if(record.ships.items(), [&ship](const Value& v) {
            const Dict* d = v.dict_ptr();
            return d && d->same(ship);
        });
    }
    return true;
}

// Orders the chosen troops to attack one aircraft and returns whether at least one of them
// accepted. Too high a target rejects the whole group; otherwise each person is judged alone, and
// those who cannot take part keep their old job.
bool air_fire::order_ground(colony_model& m, const std::vector<std::int64_t>& ids,
                            std::int64_t uid) {
    const Dict aircraft = m.defense.aircraft(uid);
    if (aircraft.empty()) return false;
    if (height_of(aircraft) > air_support::GROUND_AIR_HEIGHT) {
        m.note = tr("Hedef çok yüksekte; asker ve robotların hava hedefi sınırı 150 metre.");
        m.reply(ids, "reject");
        return false;
    }
    const Vec2 at = point_of(aircraft);
    const Vec2 cell = to_point(round_to_cell(at));
    std::int64_t count = 0;
    for (std::int64_t id : ids) {
        Dict p = m.get_person(id);
        if (p.empty() || !is_troop(p) || get_bool(p, "aboard", false)) continue;
        // Someone in range stays where they are, as the `&&` then skips stand_near. Someone
        // further away is accepted only if stand_near finds them a place.
        if (distance(point_of(p), at) > INFANTRY_RANGE && !m.stand_near(p, cell, 6.0)) continue;
        p.set("job", "attack_air");
        p.set("target", -1);
        // The order stores the uid, not the row, so ground_fire notices by a failed lookup that
        // the aircraft is gone.
        p.set("air_target", uid);
        // Zero lets ground_fire ask for a new path in its first step if the target is out of
        // range.
        p.set("air_repath", 0.0);
        ++count;
    }
    m.note = count > 0 ? tr("Birlikler alçaktaki düşman gemisine saldırıyor.")
                       : tr("Saldırı için yolu açık lazerli asker veya robot seçin.");
    m.reply(ids, count > 0 ? "accept" : "reject");
    return count > 0;
}

// With fresh marks nobody is passed over; this is for callers that keep none between steps.
void air_fire::ground_fire(colony_model& m, double dt) {
    RowMarks fresh;
    ground_fire(m, dt, fresh);
}

void air_fire::ground_fire(colony_model& m, double dt, RowMarks& idle) {
    // The aircraft do not move while the troops shoot and only hit points fall, so the armed
    // ones low enough are gathered once; a row shot down on the way is skipped by its hp.
    std::vector<Aloft> low;
    for (const Value& av : m.defense.transports) {
        const Dict* a = av.dict_ptr();
        if (!a || !combat_policy::armed_ship(*a)) continue;
        const double h = height_of(*a);
        // There is no lower limit, so an armed aircraft standing on the ground is a target too.
        if (h <= air_support::GROUND_AIR_HEIGHT) low.push_back({*a, point_of(*a), h});
    }
    if (low.empty()) {
        // With no target low in the air only a troop ordered at an aircraft acts: without one
        // the walk below would change nothing.
        const Array& people = m.people;
        bool ordered = false;
        for (std::size_t i = 0; i < people.size(); ++i) {
            const Dict* p = people[i].dict_ptr();
            if (!p || idle.passed(i, *p)) continue;
            // These tests must match the ones that skip people in the walk below. If they
            // differed, someone the walk would act on could be marked as idle and passed over.
            const bool acts = get_string_view(*p, "job", "") == "attack_air" && is_troop(*p) &&
                              !get_bool(*p, "aboard", false) && alive(*p) &&
                              !get_bool(*p, "ground_engaged", false);
            idle.mark(i, *p, !acts);
            ordered = ordered || acts;
        }
        idle.keep(people.size());
        // Someone with an order still needs the walk: the target may be unarmed and so not among
        // the low ones, or gone, in which case the order has to be cleared.
        if (!ordered) return;
    }
    // A crash can change the list of people, so the walk goes over a copy.
    for (const Value& v : m.people.duplicate()) {
        if (!v.is_dict()) continue;
        Dict p = v.as_dict();
        if (!is_troop(p) || get_bool(p, "aboard", false) || !alive(p) ||
            get_bool(p, "ground_engaged", false)) {
            continue;
        }
        const Vec2 at = point_of(p);
        const std::string_view job = get_string_view(p, "job", "");
        const bool ordered = job == "attack_air";
        Dict target;
        if (ordered) {
            target = m.defense.aircraft(get_int(p, "air_target", -1));
            if (target.empty()) {
                // The target was shot down or has left: the order ends here and its uid is erased.
                become_idle(p, IdleDrop::walk);
                p.erase("air_target");
                continue;
            }
        } else if (job == "idle" || job == "move" || job == "attack" || job == "attack_structure") {
            // Without an order, a troop takes the nearest living armed aircraft, and only in these
            // four jobs; other work is not interrupted.
            double best = INFANTRY_RANGE;
            for (const Aloft& a : low) {
                const double d = distance(a.at, at);
                if (d < best && alive(a.row)) {
                    best = d;
                    target = a.row;
                }
            }
        }
        // An ordered target above the height limit is neither approached nor dropped: the troop
        // keeps the order and waits for it to come lower.
        if (target.empty() || height_of(target) > air_support::GROUND_AIR_HEIGHT) continue;
        const Vec2 aim = point_of(target);
        // Only ordered troops get in here, since the search above accepts nothing out of range. A
        // new path is asked for once a second, not every step, to follow a moving target.
        if (!(distance(aim, at) < INFANTRY_RANGE)) {
            const double repath = get_float(p, "air_repath", 0.0) - dt;
            p.set("air_repath", repath);
            if (repath <= 0.0) {
                m.stand_near(p, to_point(round_to_cell(aim)), 6.0);
                p.set("air_repath", 1.0);
            }
            continue;
        }
        // An ordered troop stops to shoot; the others keep their path and fire on the way.
        if (ordered) p.set("path", Array{});
        // A squad's first shots are staggered by id so that they do not fire in unison.
        const std::int64_t id = get_int(p, "id", 0);
        // Id 5 gives 685 % 571 = 114, a first wait of 0.114 s. Adding 571 before the second
        // remainder keeps negative ids in range: -1 gives 434. The value is used only while the
        // row has no "air_fire" yet.
        const double stagger = static_cast<double>(((id * 137) % 571 + 571) % 571) / 1000.0;
        // This wait runs only while a target is in reach, because the earlier branches leave
        // before it.
        const double clock = std::max(0.0, get_float(p, "air_fire", stagger) - dt);
        p.set("air_fire", clock);
        if (clock > 0.0) continue;
        p.set("air_fire", INFANTRY_INTERVAL);
        beam(m.air, at, INFANTRY_HEIGHT, aim, height_of(target), "player", "infantry", id);
        air_defense::hit(m, target, INFANTRY_DAMAGE * (robot(p) ? 2.0 : 1.0) * m.weapon_factor(),
                         "player");
    }
}

// One exchange of fire after the troops have shot: enemy aircraft fire, the surviving ships get
// their current place and height, enemy ground units fire at those, and finally the ships shoot
// back. The order matters, as each part reads the marks, places or hit points left by the ones
// before.
void air_fire::counterfire(WorldRecord& record, double dt) {
    colony_model& m = *record.model;
    air_support& air = m.air;
    // Rows may leave the lists under the fire (crashes): every walk that fires goes over a
    // copy.
    const Array ships = record.ships.duplicate();
    // Pads stand through the fire: each ship's is looked up once.
    std::vector<std::pair<std::int64_t, Dict>> pads;
    const auto pad_of = [&](const Dict& ship) {
        const std::int64_t id = get_int(ship, "pad_id", -1);
        for (const auto& [pad_id, pad] : pads) {
            if (pad_id == id) return pad;
        }
        // A pad that no longer exists is remembered as an empty row, so it is not looked up again
        // either.
        return pads.emplace_back(id, m.get_building(id)).second;
    };
    for (const Value& v : ships) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        // Counted for all ships, flying or not, so one that takes off after a pause is ready to
        // answer.
        count_down(ship, "defense_left", dt);
    }

    struct Flying {
        Dict ship;
        Dict mission;
        Vec2 at;
        double height;
    };
    std::vector<Flying> flying;
    for (const Value& v : ships) {
        const Dict* ship = v.dict_ptr();
        // A ship can be shot at by aircraft only while it lives, its pad stands and it has a
        // mission in the air.
        if (!ship || !alive(*ship) || pad_of(*ship).empty()) continue;
        const Dict mission = air.mission_of(get_int(*ship, "id", -1));
        if (mission.empty()) continue;
        // The mission's height wins; without one it follows from lift, so lift 0.5 gives 32.5.
        const double h = get_float(mission, "height", 65.0 * get_float(mission, "lift", 0.0));
        if (h > 0.0) flying.push_back({*ship, mission, point_of(mission), h});
    }

    // The troops a warship may take instead of a ship, gathered at its first shot; only a
    // crash moves people, so one clears them.
    std::vector<Aloft> troops;
    bool troops_known = false;
    for (const Value& v : m.defense.transports.duplicate()) {
        if (!v.is_dict()) continue;
        Dict a = v.as_dict();
        // Passive rows are skipped before their timers, so nothing here counts those down.
        if (get_bool(a, "net_passive", false) || !alive(a) || !(height_of(a) > 0.0)) continue;
        // The timers run before a target is sought, so an aircraft with nobody in range still
        // reloads.
        count_down(a, "aggression_left", dt);
        count_down(a, "fire_left", dt);
        const Vec2 from = point_of(a);
        const Flying* ship_target = nullptr;
        double best = air_support::AIR_RANGE;
        for (const Flying& f : flying) {
            if (!alive(f.ship)) continue;
            const double d = distance(f.at, from);
            if (d < best) {
                best = d;
                ship_target = &f;
            }
        }
        Dict person;
        // Only a warship considers troops on the ground; other types fire at ships alone.
        if (get_string_view(a, "type", "cargo") == "warship") {
            if (!troops_known) {
                for (const Value& pv : m.people) {
                    const Dict* p = pv.dict_ptr();
                    if (p && !get_bool(*p, "aboard", false) && combat_policy::infantry_threat(*p))
                        troops.push_back({*p, point_of(*p), INFANTRY_HEIGHT});
                }
                troops_known = true;
            }
            for (const Aloft& p : troops) {
                const double d = distance(p.at, from);
                // `best` still holds the distance of the nearest ship, so a person must be
                // strictly nearer: with a ship at 5, one at 4 is chosen and one at 5 is not. The
                // threat is tested again because an earlier shot may have killed this person.
                if (d < best && combat_policy::infantry_threat(p.row)) {
                    best = d;
                    person = p.row;
                }
            }
        }
        if (!ship_target && person.empty()) continue;
        if (get_float(a, "fire_left", 0.0) > 0.0) continue;
        const double damage = air_damage(a);
        a.set("aggression_left", AGGRESSION);
        a.set("fired_at_team", m.faction_id);
        a.set("fire_left", air_support::FIRE_INTERVAL);
        if (!person.empty()) {
            // Clears an older mark, so a ship shot at before does not answer a shot aimed at a
            // person.
            a.set("fired_at_ship", -1);
            beam(air, from, height_of(a), point_of(person), INFANTRY_HEIGHT, "enemy");
            person.set("hp", std::max(0.0, get_float(person, "hp", 0.0) - damage));
            m.attack_warning = ATTACK_WARNING;
            continue;
        }
        Dict ship = ship_target->ship;
        // This mark is what lets the ship find its attacker when it shoots back.
        a.set("fired_at_ship", get_int(ship, "id", -1));
        beam(air, from, height_of(a), ship_target->at, ship_target->height, "enemy");
        if (friendly_damage(record, ship, ship_target->at, ship_target->height, damage,
                            get_int(a, "origin", -1))) {
            // Without its ship the mission has no purpose and must not be flown on. The entry in
            // `flying` stays, and the test for living ships passes over it.
            drop_mission(air, ship_target->mission);
            troops.clear();
            troops_known = false;
        }
    }

    // Placing the ships removes none, and the troops read the list before their first shot:
    // both go over the list itself.
    const Array& placed = record.ships;
    for (const Value& v : placed) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        const Dict pad = pad_of(ship);
        if (pad.empty()) continue;
        const Dict mission = air.mission_of(get_int(ship, "id", -1));
        // A ship on a mission is where the mission is, otherwise on its pad at height zero. The
        // ground fire and the return fire below read these fields from the ship's row.
        const Vec2 at = mission.empty() ? point_of(pad) : point_of(mission);
        ship.set("x", at.x);
        ship.set("y", at.y);
        ship.set("height_m", mission.empty() ? 0.0 : get_float(mission, "height", 0.0));
    }

    ground_counterfire(record, placed, dt, true, true);

    for (const Value& v : record.ships.duplicate()) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        if (!alive(ship) || !(get_float(ship, "height_m", 0.0) > 0.0) || pad_of(ship).empty())
            continue;
        const std::int64_t id = get_int(ship, "id", -1);
        const std::string_view phase = get_string_view(air.mission_of(id), "phase", "");
        // Ships flying out or attacking do not take part in this return fire; those in other
        // phases of flight do.
        if (phase == "outbound" || phase == "attack") continue;
        const Dict pilot = m.get_person(get_int(ship, "pilot", -1));
        // Nobody shoots back from a ship whose pilot is missing or not aboard.
        if (pilot.empty() || !get_bool(pilot, "aboard", false)) continue;
        const Vec2 at = point_of(ship);
        if (get_float(ship, "defense_left", 0.0) > 0.0) continue;
        Dict target = aggressor(m, at, id);
        if (target.empty()) continue;
        ship.set("defense_left",
                 is_cargo(ship) ? air_support::CARGO_INTERVAL : air_support::FIRE_INTERVAL);
        mark_aggression(ship, target);
        beam(air, at, get_float(ship, "height_m", 0.0), point_of(target), height_of(target),
             "player");
        air_defense::hit(m, target, air_damage(ship) * m.weapon_factor(), "player");
    }
}

// Lets enemy ground units fire at the low ships among `ships`. With `resolve` a loss is settled at
// once through friendly_damage; without it only hull and "killer_origin" are written, for the
// caller to act on. `advance` is false when the units' waiting times have already been counted in
// this frame.
void air_fire::ground_counterfire(WorldRecord& record, const Array& ships, double dt, bool resolve,
                                  bool advance) {
    colony_model& m = *record.model;
    // A ship keeps its place under this fire (a crash writes back the same one); only hit
    // points fall, so the low ones are gathered once, and `ships` is not read again (it may be
    // the record's own list, which a crash shortens).
    std::vector<Aloft> low;
    for (const Value& sv : ships) {
        const Dict* ship = sv.dict_ptr();
        if (!ship) continue;
        const double h = height_of(*ship);
        if (h <= air_support::GROUND_AIR_HEIGHT) low.push_back({*ship, point_of(*ship), h});
    }
    // Only living laser units that are neither mirrors nor civilians fire here, and the fire
    // makes none of the others one: those found unable to fire are passed over while their
    // rows stay as they were.
    if (!record.unarmed_attackers) record.unarmed_attackers = std::make_shared<RowMarks>();
    RowMarks& unarmed = *record.unarmed_attackers;
    const auto can_fire = [](const Dict& unit) {
        return !get_bool(unit, "net_passive", false) &&
               get_string_view(unit, "weapon", "") == "laser" &&
               !get_bool(unit, "civilian", false) && alive(unit);
    };
    // The marks go by position in the list, so everyone is checked before the first shot: a crash
    // may change the attackers while the shooting goes on.
    std::vector<Dict> shooters;
    const Array& attackers = m.attackers;
    for (std::size_t i = 0; i < attackers.size(); ++i) {
        const Dict* unit = attackers[i].dict_ptr();
        if (!unit || unarmed.passed(i, *unit)) continue;
        const bool armed = can_fire(*unit);
        unarmed.mark(i, *unit, !armed);
        if (armed) shooters.push_back(*unit);
    }
    unarmed.keep(attackers.size());
    for (Dict& unit : shooters) {
        // Asked again, because a shot fired earlier in this loop may have caused a crash that hurt
        // this unit.
        if (!can_fire(unit)) continue;
        if (advance) count_down(unit, "air_fire_left", dt);
        // With no ship in reach the wait stays at zero, so the unit fires as soon as one comes
        // near.
        if (get_float(unit, "air_fire_left", 0.0) > 0.0) continue;
        const Vec2 from = point_of(unit);
        const Aloft* target = nullptr;
        double best = INFANTRY_RANGE;
        for (const Aloft& ship : low) {
            const double d = distance(ship.at, from);
            // The gathered list still holds ships lost earlier in this pass; they are skipped by
            // their hull.
            if (d < best && alive(ship.row)) {
                best = d;
                target = &ship;
            }
        }
        if (!target) continue;
        unit.set("air_fire_left", INFANTRY_INTERVAL);
        const double damage = INFANTRY_DAMAGE * (robot(unit) ? 2.0 : 1.0);
        const Vec2 at = target->at;
        const double height = target->height;
        beam(m.air, from, INFANTRY_HEIGHT, at, height, "enemy", "infantry", m.enemy_uid(unit));
        const std::int64_t origin = get_int(unit, "origin", -1);
        Dict ship = target->row;
        if (resolve) {
            friendly_damage(record, ship, at, height, damage, origin);
        } else {
            ship.set("hp", std::max(0.0, get_float(ship, "hp", 0.0) - damage));
            // Remembers who fired last, so a loss settled later can be credited.
            ship.set("killer_origin", origin);
        }
    }
}

// The exchange of fire for ships handed in by the caller, such as those on their way down. Ground
// units shoot first, then aircraft, then the ships answer. No crash of these ships is settled
// here: hull and "killer_origin" on their rows tell the caller what happened.
void air_fire::engage_inbound(WorldRecord& record, const Array& ships, double dt) {
    colony_model& m = *record.model;
    air_support& air = m.air;
    // If the air step already ran in this frame, it has counted the enemies' waiting times.
    // Counting again would make them fire faster: a frame of 0.02 s would take 0.04 s off the
    // wait.
    const bool advance = !step_ran_this_frame(air);
    ground_counterfire(record, ships, dt, false, advance);
    for (const Value& v : ships) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        count_down(ship, "defense_left", dt);
    }
    for (const Value& v : m.defense.transports.duplicate()) {
        if (!v.is_dict()) continue;
        Dict a = v.as_dict();
        if (get_bool(a, "net_passive", false) || !alive(a) || !(height_of(a) > 0.0)) continue;
        if (advance) count_down(a, "fire_left", dt);
        const Vec2 from = point_of(a);
        Dict target;
        double best = air_support::AIR_RANGE;
        for (const Value& sv : ships) {
            const Dict* ship = sv.dict_ptr();
            // Hull is read anew for each aircraft, so one that fires later does not waste its shot
            // on a ship just destroyed.
            if (!ship || !alive(*ship) || !(height_of(*ship) > 0.0)) continue;
            const double d = distance(point_of(*ship), from);
            if (d < best) {
                best = d;
                target = *ship;
            }
        }
        if (target.empty() || get_float(a, "fire_left", 0.0) > 0.0) continue;
        a.set("aggression_left", AGGRESSION);
        a.set("fired_at_ship", get_int(target, "id", -1));
        a.set("fired_at_team", m.faction_id);
        a.set("fire_left", air_support::FIRE_INTERVAL);
        target.set("hp", std::max(0.0, get_float(target, "hp", 0.0) - air_damage(a)));
        // An aircraft without an origin is credited to this world.
        target.set("killer_origin", get_int(a, "origin", m.world_index));
        beam(air, from, height_of(a), point_of(target), height_of(target), "enemy");
    }
    for (const Value& v : ships) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        // Here a pilot's id on the ship is enough; the person is not looked up among this world's
        // people.
        if (!(height_of(ship) > 0.0) || !alive(ship) || get_int(ship, "pilot", -1) < 0 ||
            get_float(ship, "defense_left", 0.0) > 0.0) {
            continue;
        }
        const Vec2 at = point_of(ship);
        // The marks were set in the loop above, so a ship can answer in the same call in which it
        // was fired at.
        Dict target = attacker_of(m, at, get_int(ship, "id", -1));
        if (target.empty()) continue;
        ship.set("defense_left", air_support::FIRE_INTERVAL);
        beam(air, at, height_of(ship), point_of(target), height_of(target), "player");
        // The strength comes from the ship's own row, not from this world's weapon factor, and is
        // 1 if the row has none.
        air_defense::hit(m, target, air_damage(ship) * get_float(ship, "weapon_multiplier", 1.0),
                         "player");
    }
}

// Fires a mission's weapon at its target when the wait is over and then takes the return fire of a
// ground target. Returns true when that return fire brought the own ship down.
bool air_fire::mission_fire(WorldRecord& record, Dict& mission, Dict& target, bool airborne,
                            double dt) {
    colony_model& m = *record.model;
    const Vec2 at = point_of(mission);
    const double height = get_float(mission, "height", 0.0);
    double clock = get_float(mission, "fire", 0.0) - dt;
    if (clock <= 0.0) {
        if (airborne) {
            fire_air(m, mission, target);
            // The interval is added to the clock, not assigned, so lateness is not lost: with 0.02
            // left and dt 0.05 the clock reaches -0.03, and the next wait is 0.03 shorter. One
            // call fires at most once.
            clock += air_support::FIRE_INTERVAL;
        } else {
            const bool warship = get_string_view(mission, "type", "") == "warship";
            const double damage =
                (warship ? WARSHIP_GROUND_DAMAGE : SCOUT_GROUND_DAMAGE) * m.weapon_factor();
            target.set("hp", std::max(0.0, get_float(target, "hp", 0.0) - damage));
            clock += GROUND_INTERVAL;
            beam(m.air, at, height, point_of(target), INFANTRY_HEIGHT, "player");
            Dict village = m.natives.get_village(get_int(target, "id", -1));
            // Other targets can carry the same id as a village, so the row itself is compared
            // before the village turns hostile.
            if (!village.empty() && village.same(target)) {
                village.set("status", "hostile");
                village.set("assault", true);
                // The flag lets a village send its defenders once, however many shots follow.
                if (!get_bool(village, "defended", false)) {
                    village.set("defended", true);
                    native_tribes::spawn_raid(m, village, true);
                }
                if (!alive(village)) native_tribes::join_people(m, village, false);
            }
        }
    }
    mission.set("fire", clock);
    // Only a ground target with a laser shoots back. Its damage is spread over time by dt and does
    // not wait for the mission's own clock; aircraft answer through counterfire instead.
    if (airborne || get_string_view(target, "weapon", "") != "laser") return false;
    Dict ship = air_support::get_ship(record, get_int(mission, "ship", -1));
    return !ship.empty() && friendly_damage(record, ship, at, height, RETURN_FIRE * dt,
                                            get_int(target, "origin", -1));
}

// Lets the enemy side's towers fire at a mission and passes the damage on to its ship; returns
// true when the ship is lost.
bool air_fire::tower_fire(WorldRecord& record, Dict& mission, double dt) {
    colony_model& m = *record.model;
    // The towers need only place, lift and height, so a small row of these stands in for the
    // mission.
    const Dict aim{{"x", get_float(mission, "x", 0.0)},
                   {"y", get_float(mission, "y", 0.0)},
                   {"lift", get_float(mission, "lift", 0.0)},
                   {"height", get_float(mission, "height", 0.0)}};
    const double damage = air_defense::fire_at(m, aim, "enemy", dt);
    if (!(damage > 0.0)) return false;
    Dict ship = air_support::get_ship(record, get_int(mission, "ship", -1));
    return !ship.empty() &&
           friendly_damage(record, ship, point_of(mission), get_float(mission, "height", 0.0),
                           damage, m.world_index);
}

}  // namespace vortana
