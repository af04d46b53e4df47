/*
 * Turns damage on the map into jobs for people in automatic service. tick scans the people for the
 * "auto_service" key, lets the nurse dispatch handle nurses, and hands the others who live on the
 * surface to a ServiceStep, which ranks damaged targets and starts the first that accepts. State
 * between ticks sits in the "auto_service" keys on the person's row: the role, the timers of
 * refused targets, the pause before the next search and the last reported state. enable writes
 * those keys and ticks at once, while a technician who finds nothing left to do is taken out again
 * through cancel.
 */
#include "simulation/automatic_care.hpp"

#include <algorithm>
#include <cmath>

#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/nurse_dispatch.hpp"
#include "simulation/person_care.hpp"
#include "simulation/rule_marks.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// cancel erases exactly these keys, so a new per-person service key must be added here or it would
// outlive the service.
constexpr const char* SERVICE_KEYS[] = {"auto_service", "auto_service_retry", "auto_service_wait",
                                        "auto_service_state"};

// A missing hp reads as 0 and fails the test, unlike buildings and ships, where a missing hp reads
// as full.
bool living_on_surface(const Dict& p) {
    return get_float(p, "hp", 0.0) > 0.0 && !get_bool(p, "aboard", false);
}

// The running own-ship mission of that ship, read by the mission rows' "ship" key.
bool ship_on_mission(const colony_model& m, std::int64_t ship_id) {
    for (const Value& v : m.air.missions) {
        const Dict* mission = v.dict_ptr();
        if (mission && has(*mission, "ship") && get_int(*mission, "ship", -1) == ship_id)
            return true;
    }
    return false;
}

// repair_id can name a building or a ship, so repair_type has to be checked before the id is
// looked up among the buildings.
bool repairs_center(const colony_model& m, const Dict& p) {
    return get_string_view(p, "job", "") == "repair" &&
           get_string_view(p, "repair_type", "") == "building" &&
           is_center(m.get_building(get_int(p, "repair_id", -1)));
}

enum class Kind { building, robot, ship };

// Lower priority values go first: 0 for centres, 1 for robots, 2 for other buildings, 3 for ships.
// The key is the one under which the retry timer is kept if the target refuses.
struct Candidate {
    Kind kind;
    Dict row;
    std::string key;
    int priority;
    bool claimed;
    std::int64_t distance_key;
};

// The prefix keeps a building, a robot and a ship with the same id apart, so holding off
// "building:7" leaves "ship:7" open.
std::string key_of(std::string_view prefix, const Dict& row) {
    return std::string(prefix) + std::to_string(get_int(row, "id", -1));
}

// Squared distance in millionths, as an integer. It sorts like the true distance without a square
// root, and near-equal distances become real ties that keep list order: a distance of 1.5 gives
// 2.25 and the key 2250000.
std::int64_t distance_key(Vec2 a, Vec2 b) {
    return std::llround(distance_squared(a, b) * 1e6);
}

// The damaged buildings are collected once, on construction, and stay fixed for all technicians of
// the tick. Claims are not kept here but read from the people for each technician, so build a new
// step every tick.
class ServiceStep {
  public:
    explicit ServiceStep(colony_model& m) : m_(m) {
        for (const Value& v : m.buildings) {
            const Dict* b = v.dict_ptr();
            if (!b || !automatic_care::damaged_building(*b)) continue;
            damaged_.push_back(*b);
            // A centre goes into both lists. One that is held off drops out of the urgent list but
            // is still gathered as an ordinary damaged building, which keeps the technician
            // waiting for it instead of leaving service.
            if (is_center(*b)) centers_.push_back(*b);
        }
    }

    // Works in two stages: a running repair or care may first be dropped for something more
    // urgent, and then an idle technician ages its timers and searches. Anybody with another job
    // leaves at the idle test.
    void serve(Dict& p, double dt) {
        const bool pending = !damaged_.empty();
        // Only centres this technician may try now pre-empt it: one it failed to reach waits.
        std::vector<Dict> centers;
        for (const Dict& c : centers_) {
            if (!automatic_care::held_off(p, key_of("building:", c))) centers.push_back(c);
        }
        const std::string_view job = get_string_view(p, "job", "");
        // Ships rank last, so any damaged building ends a ship repair, even a building this
        // technician is holding off. Clearing the wait lets the search further down run in this
        // same call.
        if (pending && job == "repair" && get_string_view(p, "repair_type", "") == "ship") {
            become_idle(p, IdleDrop::walk);
            p.erase("repair_type");
            p.set("auto_service_wait", 0.0);
        }
        // The job is read again because the block above may just have changed it.
        const std::string_view now = get_string_view(p, "job", "");
        // A technician already repairing some centre is left there, even if another damaged centre
        // is nearer. Without that test it would drop its repair and choose again on every tick.
        if (!centers.empty() && (now == "repair" || now == "care") && !repairs_center(m_, p)) {
            become_idle(p);
            p.erase("repair_type");
            p.erase("care_target");
            p.set("auto_service_wait", 0.0);
        }
        // Timers are counted down after this test, so they stand still while the technician is
        // busy.
        if (get_string_view(p, "job", "") != "idle") return;
        automatic_care::count_down(p, dt);
        // With a wait of 0.5 and steps of 0.2 the value goes 0.3, 0.1, 0, and the third call
        // searches.
        const double wait = std::max(0.0, get_float(p, "auto_service_wait", 0.0) - dt);
        p.set("auto_service_wait", wait);
        if (wait > 0.0) return;

        std::vector<Candidate> candidates = gather(p, centers, pending);
        // Priority outweighs claims, and claims outweigh distance. A free robot far away comes
        // before a claimed one nearby, but even a claimed robot comes before a free building. The
        // stable sort leaves full ties in gathering order.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) {
                             if (a.priority != b.priority) return a.priority < b.priority;
                             // A claim moves a target back without removing it, so a second
                             // technician can still join when the targets before it are refused or
                             // held off.
                             if (a.claimed != b.claimed) return !a.claimed;
                             return a.distance_key < b.distance_key;
                         });
        for (const Candidate& c : candidates) {
            if (automatic_care::held_off(p, c.key)) continue;
            if (start(p, c)) {
                p.set("auto_service_state", "working");
                return;
            }
            // After a search that fails throughout, every candidate is held for 2.0 seconds while
            // the next search comes after 0.5, so fresh damage is noticed before the old targets
            // are tried again.
            automatic_care::hold_off(p, c.key);
        }
        // Held-off targets count here too: as long as one candidate exists, the technician stays
        // in service and waits.
        if (!candidates.empty()) {
            p.set("auto_service_wait", automatic_care::SEARCH_WAIT);
            // The note is written on the change into waiting; otherwise every failed search would
            // overwrite whatever the colony's note says by then.
            if (get_string_view(p, "auto_service_state", "") != "waiting")
                m_.note = tr("Otomatik görev sürüyor; uygun hedef veya açık yol bekleniyor.");
            p.set("auto_service_state", "waiting");
            return;
        }
        automatic_care::cancel(p);
        m_.note =
            tr("Otomatik görev tamamlandı; tedavi veya onarım bekleyen uygun hedef kalmadı.");
    }

  private:
    // Builds the unsorted target list for one technician. Open centres shut out everything else,
    // and ships are added last and under conditions of their own.
    std::vector<Candidate> gather(const Dict& p, const std::vector<Dict>& centers, bool pending) {
        const Vec2 at = point_of(p);
        std::vector<Candidate> out;
        if (!centers.empty()) {
            // Claims are left out for centres, so distance alone decides and several technicians
            // may gather at the same one.
            for (const Dict& c : centers) {
                out.push_back({Kind::building, c, key_of("building:", c), 0, false,
                               distance_key(at, point_of(c))});
            }
            return out;
        }
        for (const Value& v : m_.people) {
            const Dict* r = v.dict_ptr();
            // The hp tests are negated comparisons, so a NaN hp is rejected as well. A missing hp
            // reads as 0 and drops the robot; a missing max_hp reads as 200.
            if (!r || get_string_view(*r, "role", "") != "robot" ||
                !person_care::compatible(p, *r) || !(get_float(*r, "hp", 0.0) > 0.0) ||
                !(get_float(*r, "hp", 0.0) < get_float(*r, "max_hp", 200.0))) {
                continue;
            }
            out.push_back({Kind::robot, *r, key_of("person:", *r), 1,
                           automatic_care::claimed(m_, p, get_int(*r, "id", -1)),
                           distance_key(at, point_of(*r))});
        }
        for (const Dict& b : damaged_) {
            out.push_back({Kind::building, b, key_of("building:", b), 2,
                           automatic_care::claimed(m_, p, get_int(b, "id", -1), true),
                           distance_key(at, point_of(b))});
        }
        // Ships are offered when no building at all is damaged and the model has a ship repair
        // function set; calling an empty one in start would fail.
        if (pending || !m_.ship_repair) return out;
        for (const Value& v : m_.service_ships) {
            const Dict* ship = v.dict_ptr();
            if (!ship || !automatic_care::damaged_ship(m_, *ship)) continue;
            const Dict pad = m_.get_building(get_int(*ship, "pad_id", -1));
            // damaged_ship has already required an existing pad, so the zero position is a mere
            // fallback. The technician's distance is measured to the pad, not to the ship.
            out.push_back({Kind::ship, *ship, key_of("ship:", *ship), 3,
                           ship_claimed(p, get_int(*ship, "id", -1)),
                           distance_key(at, pad.empty() ? Vec2{} : point_of(pad))});
        }
        return out;
    }

    // The differing defaults, -1 for the technician and -2 for the others, keep two rows without
    // an id from being taken for the same person.
    bool ship_claimed(const Dict& p, std::int64_t ship_id) const {
        const std::int64_t own = get_int(p, "id", -1);
        for (const Value& v : m_.people) {
            const Dict* other = v.dict_ptr();
            if (other && get_int(*other, "id", -2) != own &&
                get_string_view(*other, "job", "") == "repair" &&
                get_string_view(*other, "repair_type", "") == "ship" &&
                get_int(*other, "repair_id", -1) == ship_id) {
                return true;
            }
        }
        return false;
    }

    // Tries the order that fits the kind and reports whether it was accepted. Replies are muted
    // meanwhile, because a search may try many targets in a row; the earlier setting is put back,
    // not simply switched off, so an outer mute survives.
    bool start(Dict& p, const Candidate& c) {
        const bool previous = m_.suppress_replies;
        m_.suppress_replies = true;
        bool ok = false;
        switch (c.kind) {
            case Kind::building: ok = m_.repair_building(p, c.row); break;
            case Kind::robot:
                ok = person_care::order(m_, {get_int(p, "id", -1)}, get_int(c.row, "id", -1));
                break;
            case Kind::ship: ok = m_.ship_repair(m_, p, c.row); break;
        }
        m_.suppress_replies = previous;
        return ok;
    }

    colony_model& m_;
    std::vector<Dict> damaged_;
    std::vector<Dict> centers_;
};

}  // namespace

// A ruin at 0 hp, an unfinished site and a foreign building all fail. Absent hp reads as
// BUILDING_HP, so such a row counts as damaged only if its stored max_hp is higher.
bool automatic_care::damaged_building(const Dict& b) {
    const double hp = get_float(b, "hp", colony_model::BUILDING_HP);
    if (!(hp > 0.0 && hp < get_float(b, "max_hp", colony_model::BUILDING_HP))) return false;
    return owned_by_player(b) && get_float(b, "progress", 0.0) >= 1.0;
}

// The maximum comes from the ship's type when the row has none, and absent hp reads as that
// maximum, which makes the ship undamaged. A ship that is out on a sortie or mission cannot be
// worked on.
bool automatic_care::damaged_ship(const colony_model& m, const Dict& ship) {
    const double max_hp =
        get_float(ship, "max_hp", technology_effects::ship_max_hp(get_string_view(ship, "type", "")));
    const double hp = get_float(ship, "hp", max_hp);
    if (!(hp > 0.0 && hp < max_hp) || get_bool(ship, "local_sortie", false) ||
        ship_on_mission(m, get_int(ship, "id", -1))) {
        return false;
    }
    // The repair takes place at the pad, so the pad itself must exist, belong to the player, stand
    // and be finished.
    const Dict pad = m.get_building(get_int(ship, "pad_id", -1));
    return !pad.empty() && owned_by_player(pad) &&
           get_float(pad, "hp", colony_model::BUILDING_HP) > 0.0 &&
           get_float(pad, "progress", 0.0) >= 1.0;
}

// The flag decides which field the id is compared with, repair_id for a building or care_target
// for a person, since the same number may occur in both.
bool automatic_care::claimed(const colony_model& m, const Dict& person, std::int64_t id,
                             bool building) {
    const std::int64_t own = get_int(person, "id", -1);
    for (const Value& v : m.people) {
        const Dict* other = v.dict_ptr();
        if (!other || get_int(*other, "id", -2) == own || !living_on_surface(*other)) continue;
        const std::string_view job = get_string_view(*other, "job", "");
        if (building) {
            if (job == "repair" && get_string_view(*other, "repair_type", "") == "building" &&
                get_int(*other, "repair_id", -1) == id) {
                return true;
            }
        } else if (job == "care" && get_int(*other, "care_target", -1) == id) {
            return true;
        }
    }
    return false;
}

void automatic_care::hold_off(Dict& person, const std::string& key) {
    Value& timers = person["auto_service_retry"];
    // Anything but a map under this key is replaced first, so the pointer taken on the next line
    // cannot be null. Holding off a target again restarts its full time.
    if (!timers.is_dict()) timers = Dict{};
    timers.dict_ptr()->insert_or_assign(key, RETRY_TIME);
}

// The mere presence of a key means held off; the time left is not looked at. That relies on
// count_down erasing expired timers.
bool automatic_care::held_off(const Dict& person, const std::string& key) {
    const Dict* timers = person.get("auto_service_retry").dict_ptr();
    return timers && timers->has(Key::runtime(key));
}

void automatic_care::count_down(Dict& person, double dt) {
    Value* value = person.find("auto_service_retry");
    Dict* timers = value ? value->dict_ptr() : nullptr;
    if (!timers || timers->empty()) return;
    for (const std::string& key : timers->keys()) {
        const double left = get_float(*timers, Key::runtime(key), 0.0) - dt;
        // A timer of 2.0 with steps of 0.5 goes 1.5, 1.0, 0.5 and is erased on the fourth step.
        // Keeping it at 0 would block the target for good.
        if (left <= 0.0) {
            timers->erase(Key::runtime(key));
        } else {
            timers->set(Key::runtime(key), left);
        }
    }
}

void automatic_care::cancel(Dict& person) {
    for (const char* key : SERVICE_KEYS)
        person.erase(Key::runtime(key));
}

// People who are unknown, of another role, dead or aboard are skipped without a message. The order
// is rejected when nobody remains, which is also the outcome for any role besides the two.
bool automatic_care::enable(colony_model& m, const std::vector<std::int64_t>& ids,
                            std::string_view role) {
    std::vector<std::int64_t> taken;
    if (role == "nurse" || role == "technician") {
        for (std::int64_t id : ids) {
            Dict p = m.get_person(id);
            if (p.empty() || get_string_view(p, "role", "") != role ||
                !(p.get("hp").is_number() && living_on_surface(p))) {
                continue;
            }
            // Starting from a cleared state also drops "auto_service_state", so the first
            // fruitless search reports itself again.
            cancel(p);
            p.set("auto_service", role);
            p.set("auto_service_retry", Dict{});
            p.set("auto_service_wait", 0.0);
            // The current job is given up and the leftover targets erased, since serve searches
            // for idle people only.
            become_idle(p);
            p.erase("care_target");
            p.erase("repair_type");
            taken.push_back(id);
        }
    }
    if (taken.empty()) {
        m.note = tr("Yüzeyde uygun hemşire veya teknisyen seçin.");
        m.reply(ids, "reject");
        return false;
    }
    // Both calls pass a step of 0, so people get their first job at once while no timer advances.
    if (role == "nurse") nurse_dispatch::tick(m, 0.0, true);
    tick(m, 0.0);
    bool caring = false;
    for (std::int64_t id : taken)
        caring = caring || get_string_view(m.get_person(id), "job", "") == "care";
    // Nurses in service with nobody to treat are answered with "select"; one nurse already caring
    // is enough for "accept".
    m.reply(taken, role == "nurse" && !caring ? "select" : "accept");
    return true;
}

void automatic_care::tick(colony_model& m, double dt) {
    // Who serves, in one look at everybody; the nurse matching leaves technicians alone.
    bool nurse_serves = false;
    std::vector<Dict> technicians;
    // Rows found without the service key are marked so that later ticks can pass over them
    // cheaply. A row with the key is never marked, as it has to be looked at every tick.
    RowMarks& no_service = rule_marks_of(m).no_service;
    const Array& rows = m.people;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Dict* row = rows[i].dict_ptr();
        if (row && no_service.passed(i, *row)) continue;
        const Value* role = row ? row->find("auto_service") : nullptr;
        if (!role) {
            if (row) no_service.mark(i, *row, true);
            continue;
        }
        if (role->as_string_view("") == "nurse") {
            // Any role value other than "nurse" is treated as a technician below.
            nurse_serves = true;
        } else if (living_on_surface(*row)) {
            technicians.push_back(*row);
        }
    }
    if (nurse_serves) {
        nurse_dispatch::tick(m, dt);
    } else {
        m.nurse_dispatch_signature.clear();  // what the matching does without nurses
    }
    // Building a ServiceStep scans all buildings, which is not worth doing without a technician.
    if (technicians.empty()) return;
    ServiceStep step(m);
    for (Dict& p : technicians)
        step.serve(p, dt);
}

}  // namespace vortana
