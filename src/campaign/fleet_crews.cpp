// The people around ships: pilots, passengers and the technicians who repair hulls, the
// refusal reasons of a surface sortie and the right-click of a selection onto a ship.
#include <algorithm>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"
#include "simulation/facing.hpp"
#include "simulation/row_marks.hpp"

namespace vortana {
namespace {

bool alive(const Dict& p) {
    return get_float(p, "hp", 0.0) > 0.0;
}
bool has_role(const Dict& p, std::string_view role) {
    return get_string_view(p, "role", "") == role;
}
// The crews' step leaves such a person as it is: aboard or in no ship job, and not repairing
// a ship. (A pilot or boarder who is still walking would be left too, but is read again.)
bool no_ship_work(const Dict& p) {
    // Tested ahead of the job, because the last pass of crew_step() goes by repair_type alone and
    // must still see this person.
    if (get_string_view(p, "repair_type", "") == "ship") return false;
    const std::string_view job = get_string_view(p, "job", "");
    return (job != "pilot" && job != "boarding") || get_bool(p, "aboard", false);
}
// While either flag is set, a person is refused as pilot, passenger and ship technician alike.
bool away(const Dict& p) {
    return get_bool(p, "diplomatic", false) || get_bool(p, "looting", false);
}
// Places taken on a cargo ship: three people and one robot need 3 + 2 = 5.
std::int64_t slots_of(const Dict& p) {
    return has_role(p, "robot") ? 2 : 1;
}

// Out of the ship onto the map: the free cell two rows below the pad, or beside the person's
// own last position when the pad is gone.
void step_out(colony_model& m, Dict& p, const Dict& pad) {
    const Cell from = pad.empty() ? cell_of(p) : Cell{cell_of(pad).x, cell_of(pad).y + 2};
    const Cell cell = m.free_cell(from);
    p.set("x", static_cast<double>(cell.x));
    p.set("y", static_cast<double>(cell.y));
}

// Ends the post on the person's side only; the caller clears or replaces the ship's own "pilot"
// entry.
void leave_ship(colony_model& m, Dict& p, const Dict& pad) {
    p.set("assigned_ship", -1);
    p.set("aboard", false);
    become_idle(p, IdleDrop::walk);
    step_out(m, p, pad);
}

// stop_walking is true when the hull is full and the walk has lost its goal; the other endings
// pass IdleDrop::nothing.
void end_repair(Dict& p, bool stop_walking) {
    become_idle(p, stop_walking ? IdleDrop::walk : IdleDrop::nothing);
    p.erase("repair_type");
    p.erase("repair_retry");
    p.erase("repair_pad");
}

Array id_list(const std::vector<std::int64_t>& ids) {
    Array out;
    for (std::int64_t id : ids)
        out.push_back(id);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pilots

Dict fleet_ops::pilot(const colony_model& m, const Dict& ship) {
    if (ship.empty()) return Dict{};
    // A ship row not yet normalised can lack the "pilot" key. The answer is then the person
    // normalize() would seat, with the same three fields set on a duplicate, so this lookup
    // changes nobody. starting_pilot() answers for ship 1 alone, hence the fixed number.
    if (Dict seated = starting_pilot(m, ship); !seated.empty()) {
        seated = seated.duplicate();
        seated.set("assigned_ship", 1);
        seated.set("job", "pilot");
        seated.set("aboard", true);
        return seated;
    }
    const Dict p = m.get_person(get_int(ship, "pilot", -1));
    // Both sides must agree: the ship names the person and the person names the ship. The
    // differing defaults, -1 and -2, keep two missing ids from matching.
    if (p.empty() || !has_role(p, "pilot") || get_bool(p, "diplomatic", false) ||
        get_int(p, "assigned_ship", -1) != get_int(ship, "id", -2)) {
        return Dict{};
    }
    return p;
}

Dict fleet_ops::pilot(const campaign& c, const Dict& ship) {
    return pilot(*c.colony_model_ptr, ship);
}

// Gives the first obstacle to a sortie as text for the player, or an empty string when there is
// none. The order is ship, pilot, boarding, hull, fuel; fuel exactly equal to SORTIE_FUEL is
// enough.
std::string fleet_ops::surface_launch_reason(const campaign& c, const Dict& ship) {
    if (ship.empty()) return tr("Savunma için yüzeydeki bir gemiyi seçin.");
    const std::int64_t id = get_int(ship, "id", -1);
    const Dict p = pilot(c, ship);
    if (p.empty()) return trf("Gemi %d: pilot atanmadı. Önce bu gemiye pilot atayın.", id);
    if (!get_bool(p, "aboard", false)) return tr("Pilot gemiye yürüyor; binmesini bekleyin.");
    if (ship_hp(ship) <= 0.0) return tr("Gemi hasarlı; önce teknisyenle tamir edin.");
    const double fuel = get_float(ship, "fuel", 0.0);
    if (fuel < SORTIE_FUEL) {
        return trf(
            "Gemi %d: mevcut yakıt %.1f; yüzey kalkışı için gereken %.1f. Yakıt ikmali yapın.", id,
            fuel, SORTIE_FUEL);
    }
    return "";
}

// Common exit of refused orders; it returns false so that callers can pass its result straight on.
bool fleet_ops::reject(campaign& c, const std::vector<std::int64_t>& ids, std::string_view reason) {
    colony_model& m = c.colony();
    // The reason can be a view of the note itself, as in board(), so a new string is built before
    // the note is replaced.
    m.note = std::string(reason);
    m.reply(ids, "reject");
    return false;
}

// Keeps pilots and ships paired one to one. The checks and the route come first; then the pilot is
// taken off any other ship of the world in view, the former pilot steps out, and both sides are
// linked.
bool fleet_ops::assign_pilot(campaign& c, std::int64_t ship_id, std::int64_t person_id) {
    const std::vector<std::int64_t> who{person_id};
    Dict ship = get_ship(c, ship_id);
    if (ship.empty()) return reject(c, who, tr("Görevlendirilecek gemi bulunamadı."));
    colony_model& m = c.colony();
    Dict p = m.get_person(person_id);
    if (p.empty() || !has_role(p, "pilot") || !alive(p) || away(p)) {
        return reject(c, who,
                      tr("Bu pilot şu anda görevlendirilemiyor; başka görevde veya gemide."));
    }
    const Dict pad = pad_of(m, ship);
    if (pad.empty()) return reject(c, who, tr("Geminin kalkış üssü bulunamadı."));

    // A refused route leaves the pilot exactly as it was, aboard or not.
    const Value was_aboard = p.get("aboard"), x = p.get("x"), y = p.get("y"), path = p.get("path");
    p.set("aboard", false);
    if (!m.stand_near(p, point_of(pad), STAND_DISTANCE)) {
        p.set("aboard", was_aboard);
        p.set("x", x);
        p.set("y", y);
        p.set("path", path);
        return reject(c, who, tr("Pilot gemiye ulaşamıyor; kalkış üssüne giden yol kapalı."));
    }

    const std::int64_t previous = get_int(ship, "pilot", -1);
    if (const WorldRecord* record = view_record(c)) {
        for (const Value& v : record->ships) {
            if (!v.is_dict()) continue;
            Dict other = v.as_dict();
            if (get_int(other, "pilot", -1) == person_id) other.set("pilot", -1);
        }
    }
    // Only a different former pilot is put out. For the same person ordered again, leave_ship()
    // would drop the walk just found.
    if (previous >= 0 && previous != person_id) {
        Dict old = m.get_person(previous);
        if (!old.empty()) leave_ship(m, old, pad);
    }
    ship.set("pilot", person_id);
    p.set("assigned_ship", ship_id);
    p.set("target", -1);
    p.set("job", "pilot");
    m.note = tr("Pilot gemiye atandı; kalkıştan önce geminin yanına ulaşacak.");
    m.reply(who, "accept");
    c.save_progress();
    return true;
}

// Sends the nearest idle pilot who can reach the pad. assign_pilot() itself is the test, so
// candidates are tried by distance until one is accepted; if none is, the note of the last refusal
// stays.
bool fleet_ops::assign_idle_pilot(campaign& c, std::int64_t ship_id) {
    const Dict ship = get_ship(c, ship_id);
    if (ship.empty()) return reject(c, {}, tr("Görevlendirilecek gemi bulunamadı."));
    colony_model& m = c.colony();
    if (!pilot(m, ship).empty()) {
        m.note = tr("Bu gemiye zaten bir pilot atanmış.");
        return false;
    }
    const Dict pad = pad_of(m, ship);
    const Vec2 at = pad.empty() ? Vec2{} : point_of(pad);
    struct Candidate {
        std::int64_t id;
        double distance_squared;
    };
    std::vector<Candidate> candidates;
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (p && has_role(*p, "pilot") && alive(*p) && colony_model::is_idle(*p)) {
            candidates.push_back({get_int(*p, "id", -1), distance_squared(point_of(*p), at)});
        }
    }
    if (candidates.empty()) {
        return reject(c, {},
                      tr("BOŞTA PİLOT YOK. Koloni Merkezinde pilot yetiştirin veya başka bir "
                         "geminin pilotunu indirin."));
    }
    // Squared distances sort like distances, without a square root. The sort is stable, so pilots
    // equally far away stay in the order of the people list.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return a.distance_squared < b.distance_squared;
                     });
    for (const Candidate& candidate : candidates) {
        if (assign_pilot(c, ship_id, candidate.id)) return true;
    }
    return false;
}

// Clears both sides of the pairing and sets the pilot down by the pad, idle and free for another
// ship. Without a ship or a pilot it does nothing.
void fleet_ops::release_pilot(campaign& c, std::int64_t ship_id) {
    Dict ship = get_ship(c, ship_id);
    if (ship.empty()) return;
    colony_model& m = c.colony();
    Dict p = m.get_person(get_int(ship, "pilot", -1));
    if (p.empty()) return;
    ship.set("pilot", -1);
    leave_ship(m, p, pad_of(m, ship));
    m.note =
        tr("Pilot gemiden indirildi. İsterseniz seçip başka bir gemiye görevlendirebilirsiniz.");
    c.save_progress();
}

// ---------------------------------------------------------------------------------------------
// Passengers

std::int64_t fleet_ops::passenger_slots(const campaign& c, const std::vector<std::int64_t>& ids) {
    const colony_model& m = *c.colony_model_ptr;
    std::int64_t slots = 0;
    for (std::int64_t id : ids)
        slots += slots_of(m.get_person(id));
    return slots;
}

// Books people onto a cargo ship and sends them walking. The passenger list holds them before they
// arrive; crew_step() sets "aboard" when the walk ends. True means at least one new person was
// taken, not that all were.
bool fleet_ops::board(campaign& c, std::int64_t ship_id, const std::vector<std::int64_t>& ids) {
    Dict ship = get_ship(c, ship_id);
    if (ship.empty()) return reject(c, ids, tr("Binilecek gemi bulunamadı."));
    if (get_string_view(ship, "type", "") != "cargo")
        return reject(c, ids, tr("Bu gemi yolcu taşıyamaz."));
    colony_model& m = c.colony();
    const Dict pad = pad_of(m, ship);
    if (pad.empty()) return reject(c, ids, tr("Geminin kalkış üssü bulunamadı."));

    // Rebuilt from people who still exist, so places of lost passengers are free again before new
    // ones are counted.
    std::vector<std::int64_t> current;
    std::int64_t used = 0;
    for (const Value& v : get_array(ship, "passengers")) {
        const Dict p = m.get_person(v.as_int(-1));
        if (p.empty()) continue;
        current.push_back(v.as_int(-1));
        used += slots_of(p);
    }
    std::vector<std::int64_t> taken;
    std::int64_t waiting = 0;
    for (std::int64_t id : ids) {
        Dict p = m.get_person(id);
        // Skipped without counting as waiting. Since taken ids join current, an id given twice is
        // booked once.
        if (p.empty() || std::find(current.begin(), current.end(), id) != current.end()) continue;
        // Aboard or bound for a different ship; somebody already boarding this one is let through.
        const bool elsewhere =
            (get_bool(p, "aboard", false) || get_string_view(p, "job", "") == "boarding") &&
            get_int(p, "board_ship", -1) != ship_id;
        // stand_near() comes last because it can change the person's position and path, which must
        // not happen to anybody the other tests refuse. Places are counted one by one: with a
        // single place left a robot waits, yet a one-slot person later in the list still gets it.
        if (has_role(p, "pilot") || !alive(p) || away(p) || m.elite_required(p) || elsewhere ||
            used + slots_of(p) > CAPACITY || !m.stand_near(p, point_of(pad), STAND_DISTANCE)) {
            ++waiting;
            continue;
        }
        p.set("board_ship", ship_id);
        p.set("target", -1);
        p.set("job", "boarding");
        p.erase("repair_type");
        p.erase("rest_target");
        current.push_back(id);
        used += slots_of(p);
        taken.push_back(id);
    }
    const Array passengers = id_list(current);
    ship.set("passengers", passengers);
    // The plan gets a list of its own, so later changes to one do not show in the other.
    if (ship_id == c.active_ship_id) c.planned_passengers = passengers.duplicate();
    m.note = trf("Biniş: %d kişi gemiye ilerliyor • kapasite %d/10 • %d kişi yerinde bekliyor.",
                 static_cast<std::int64_t>(taken.size()), used, waiting);
    if (taken.empty()) return reject(c, ids, m.note);
    m.reply(taken, "accept");
    c.save_progress();
    return true;
}

// Puts out those aboard and those still walking to the ship alike, then empties the list and, for
// the active ship, the plan.
void fleet_ops::unload_passengers(campaign& c, std::int64_t ship_id) {
    Dict ship = get_ship(c, ship_id);
    if (ship.empty()) return;
    colony_model& m = c.colony();
    const Dict pad = pad_of(m, ship);
    for (const Value& v : get_array(ship, "passengers")) {
        Dict p = m.get_person(v.as_int(-1));
        if (p.empty()) continue;
        p.set("aboard", false);
        become_idle(p);
        p.erase("board_ship");
        step_out(m, p, pad);
    }
    ship.set("passengers", Array{});
    if (ship_id == c.active_ship_id) c.planned_passengers = Array{};
    c.save_progress();
}

// ---------------------------------------------------------------------------------------------
// Repairs

bool fleet_ops::assign_ship_repair(colony_model& m, Dict& person, const Dict& ship) {
    // Works on the model alone: normalize() installs this function as the model's ship_repair, and
    // crew_step() calls it again to resend a technician. On false no repair key has been written.
    if (person.empty() || !has_role(person, "technician") || !alive(person) ||
        get_bool(person, "aboard", false) || away(person)) {
        return false;
    }
    if (ship.empty() || get_bool(ship, "local_sortie", false)) return false;
    const double hp = ship_hp(ship);
    if (hp <= 0.0 || hp >= ship_max_hp(ship)) return false;
    const std::int64_t id = get_int(ship, "id", -1);
    // Any mission naming the ship rules a repair out, whatever its height.
    for (const Value& v : m.air.missions) {
        const Dict* mission = v.dict_ptr();
        if (mission && get_int(*mission, "ship", -2) == id) return false;
    }
    const Dict pad = pad_of(m, ship);
    // Written as "not above 0" so that a NaN is refused along with 0 and negative values.
    if (pad.empty() || !(get_float(pad, "hp", PAD_HP) > 0.0) ||
        get_float(pad, "progress", 0.0) < 1.0) {
        return false;
    }
    // The route comes after the tests and before the writes, so a technician without a way to the
    // pad keeps its present job.
    if (!m.stand_near(person, point_of(pad), STAND_DISTANCE)) return false;
    person.set("target", -1);
    person.set("job", "repair");
    person.set("repair_type", "ship");
    person.set("repair_id", id);
    person.erase("care_target");
    // The pad it was sent to: a ship moved to another pad sends it again at once.
    person.set("repair_pad", get_int(pad, "id", -1));
    person.erase("repair_retry");
    m.note = tr("Teknisyen gemi tamirine gidiyor.");
    return true;
}

// Returns how many technicians went. The whole selection answers "accept" as soon as one was sent.
std::int64_t fleet_ops::repair_ship(campaign& c, std::int64_t ship_id,
                                    const std::vector<std::int64_t>& ids) {
    const Dict ship = get_ship(c, ship_id);
    colony_model& m = c.colony();
    if (ship.empty() || ship_hp(ship) >= ship_max_hp(ship)) {
        m.note = tr("Bu gemi tamir gerektirmiyor.");
        m.reply(ids, "reject");
        return 0;
    }
    std::int64_t sent = 0;
    for (std::int64_t id : ids) {
        Dict p = m.get_person(id);
        if (p.empty() || !has_role(p, "technician") || get_bool(p, "aboard", false)) continue;
        if (assign_ship_repair(m, p, ship)) ++sent;
    }
    m.reply(ids, sent > 0 ? "accept" : "reject");
    c.save_progress();
    return sent;
}

bool fleet_ops::assign_idle_technician(campaign& c, std::int64_t ship_id) {
    const Dict ship = get_ship(c, ship_id);
    colony_model& m = c.colony();
    if (ship.empty()) {
        m.note = tr("Gemi bulunamadı.");
        return false;
    }
    if (ship_hp(ship) >= ship_max_hp(ship)) {
        m.note = tr("Bu gemi hasar almamış.");
        return false;
    }
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        // The first idle technician in list order is taken, without comparing distances, and the
        // outcome of that one order is the result.
        if (p && has_role(*p, "technician") && alive(*p) && colony_model::is_idle(*p))
            return repair_ship(c, ship_id, {get_int(*p, "id", -1)}) > 0;
    }
    m.note = tr("BOŞTA TEKNİSYEN YOK.");
    return false;
}

// ---------------------------------------------------------------------------------------------
// The right-click onto a ship

bool fleet_ops::command(campaign& c, std::int64_t ship_id, const std::vector<std::int64_t>& ids) {
    if (ids.empty()) {
        return reject(c, ids,
                      tr("Önce pilot, yolcu veya teknisyen seçin; sonra gemiye sağ tıklayın."));
    }
    const colony_model& m = c.colony();
    // Pilots are kept apart from everybody else, and ids without a person are dropped.
    // only_technicians starts true, so it means something only together with technician.
    std::vector<std::int64_t> pilots, others;
    bool technician = false, only_technicians = true;
    for (std::int64_t id : ids) {
        const Dict p = m.get_person(id);
        if (p.empty()) continue;
        if (has_role(p, "pilot")) {
            pilots.push_back(id);
            continue;
        }
        others.push_back(id);
        technician = technician || has_role(p, "technician");
        only_technicians = only_technicians && has_role(p, "technician");
    }
    // A pilot in the selection decides the order. The last one listed is assigned, since a ship
    // has one pilot; on a cargo ship the others then board, and the result is that of the
    // boarding.
    if (!pilots.empty()) {
        if (!assign_pilot(c, ship_id, pilots.back())) return false;
        const Dict ship = get_ship(c, ship_id);
        if (get_string_view(ship, "type", "") == "cargo" && !others.empty())
            return board(c, ship_id, others);
        return true;
    }
    if (technician) {
        const Dict ship = get_ship(c, ship_id);
        const bool cargo = get_string_view(ship, "type", "") == "cargo";
        const bool damaged = !ship.empty() && ship_hp(ship) < ship_max_hp(ship);
        // On a damaged cargo ship two technicians go to repair, but a technician and a robot both
        // board. On any other type the order is a repair, and repair_ship() skips those who are
        // not technicians.
        if (!cargo || (damaged && only_technicians)) return repair_ship(c, ship_id, ids) > 0;
    }
    return board(c, ship_id, ids);
}

// ---------------------------------------------------------------------------------------------
// The people's part of the fleet step

void fleet_ops::crew_step(WorldRecord& record, double dt) {
    // Works in three passes: the first finds out whether anybody has ship work, the second boards,
    // routes and repairs, the third releases the technicians of ships whose hull is full.
    if (!record.model) return;
    colony_model& m = *record.model;
    // Most people have no ship work: those found so are passed over while unchanged, and the
    // step ends at once when nobody has any.
    if (!record.idle_crews) record.idle_crews = std::make_shared<RowMarks>();
    RowMarks& idle = *record.idle_crews;
    const Array& listed = m.people;
    bool work = false;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Dict* p = listed[i].dict_ptr();
        if (!p || idle.passed(i, *p)) continue;
        const bool none = no_ship_work(*p);
        // Somebody with work is marked false, so the later passes and the next step look at the
        // row again.
        idle.mark(i, *p, none);
        work = work || !none;
    }
    idle.keep(listed.size());
    if (!work) return;

    // A shallow copy: writes to p still reach the colony's people, while the loop does not depend
    // on the list itself staying unchanged.
    const Array people = m.people.duplicate();
    for (std::size_t i = 0; i < people.size(); ++i) {
        const Value& v = people[i];
        if (!v.is_dict()) continue;
        Dict p = v.as_dict();
        if (idle.passed(i, p) || get_bool(p, "aboard", false)) continue;
        const std::string job = get_string(p, "job", "");
        const bool walking = !get_array(p, "path").empty();

        if (job == "pilot" && has_role(p, "pilot") && !walking) {
            // The pad is looked up at arrival, since the ship may have been given another one
            // after the order.
            const Dict ship = ::vortana::find_ship(record.ships, get_int(p, "assigned_ship", -1));
            const Dict pad = ship.empty() ? Dict{} : pad_of(m, ship);
            if (!pad.empty() && distance(point_of(p), point_of(pad)) < BOARDING_DISTANCE)
                p.set("aboard", true);
            continue;
        }
        // For passengers the end of the walk counts as arrival. The new job also takes them out of
        // later steps.
        if (job == "boarding" && !walking) {
            p.set("aboard", true);
            p.set("job", "passenger");
            p.set("target", -1);
            continue;
        }
        if (job != "repair" || get_string_view(p, "repair_type", "") != "ship") continue;

        Dict ship = ::vortana::find_ship(record.ships, get_int(p, "repair_id", -1));
        // Stands ahead of the test for walking, so a technician still on the way is released once
        // the ship is gone or its hull is at 0.
        if (ship.empty() || ship_hp(ship) <= 0.0) {
            end_repair(p, false);
            continue;
        }
        if (walking) continue;
        const Dict pad = pad_of(m, ship);
        if (pad.empty() || get_bool(ship, "local_sortie", false)) {
            end_repair(p, false);
            continue;
        }
        const Vec2 at = point_of(p), anchor = point_of(pad);
        if (!m.walking->walkable(at) || !(distance(at, anchor) < WORK_DISTANCE)) {
            // Not at the ship: routed again at most once a second unless the ship has moved to
            // another pad, so a blocked technician does not search a route every step.
            const double wait = get_float(p, "repair_retry", 0.0);
            // A wait of 1.0 with a dt of 0.25 is used up in four steps, and the fifth asks for a
            // route again.
            if (get_int(p, "repair_pad", -1) == get_int(pad, "id", -2) && wait > 0.0) {
                p.set("repair_retry", std::max(0.0, wait - dt));
                continue;
            }
            if (!assign_ship_repair(m, p, ship)) {
                end_repair(p, false);
                continue;
            }
            // Set after assign_ship_repair(), which erases this key when it accepts.
            p.set("repair_retry", RESEND_INTERVAL);
            continue;
        }
        face_toward(p, anchor - at);
        // Each technician at work adds a share of its own, so two mend twice as fast; the cap
        // keeps the hull from passing its maximum.
        ship.set("hp", std::min(ship_max_hp(ship), ship_hp(ship) + REPAIR_RATE * dt));
    }
    // A pass of its own, so that everybody on a ship is released in the step that fills its hull,
    // including those handled before it was full and those still walking.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Value& v = listed[i];
        if (!v.is_dict()) continue;
        Dict p = v.as_dict();
        if (idle.passed(i, p) || get_string_view(p, "repair_type", "") != "ship") continue;
        const Dict ship = ::vortana::find_ship(record.ships, get_int(p, "repair_id", -1));
        if (!ship.empty() && ship_hp(ship) >= ship_max_hp(ship)) end_repair(p, true);
    }
}

}  // namespace vortana
