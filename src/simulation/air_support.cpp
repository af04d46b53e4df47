/*
 * Flies a world's own ships on local sorties: each mission is a row that moves through named
 * phases from boarding to landing. Order methods such as start, hover and transfer check an order,
 * write flags into a new or running mission and leave any refusal in the colony's note; the flying
 * itself happens in tick. tick sends each mission through step_mission, which hands the attacking
 * phases to attack_run, and shots go through the rules in war. The code relies on a copied Dict
 * still naming the same row, since edits to looked-up missions and ships are not written back.
 */
#include "simulation/air_support.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "simulation/air_fire.hpp"
#include "simulation/air_holders.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/world_record.hpp"

namespace vortana {
namespace {

// Highest coordinate a ship may be sent to or given as a slot, since cells count from 0 to
// MAP_SIZE - 1.
constexpr double MAP_LIMIT = colony_model::MAP_SIZE - 1;

// Phases whose ships take part in a group's formation around one target.
constexpr std::array<std::string_view, 4> FORMATION_PHASES = {"boarding", "takeoff", "outbound",
                                                              "attack"};
// Phases a retarget sends straight to the attack.
constexpr std::array<std::string_view, 7> REDIRECTED_PHASES = {
    "outbound", "attack", "returning", "hover", "waiting_pad", "relocate", "moving"};

// A phase outside the list, including the empty string of a mission without a phase, simply gives
// false.
template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view phase) {
    return std::find(list.begin(), list.end(), phase) != list.end();
}

std::string_view phase_of(const Dict& mission) {
    return get_string_view(mission, "phase", "");
}

// The elapsed clock belongs to the phase, so it restarts here; takeoff and landing derive their
// lift from it. A non-zero start value enters a phase part of the way through.
void set_phase(Dict& mission, std::string_view phase, double elapsed = 0.0) {
    mission.set("phase", phase);
    mission.set("elapsed", elapsed);
}

// A mission without a kind counts as a ground attack, the same kind hover gives to launches that
// have no target.
std::string_view kind_of(const Dict& mission) {
    return get_string_view(mission, "target_kind", "ground");
}

Vec2 home_of(const Dict& mission) {
    return {get_float(mission, "home_x", 0.0), get_float(mission, "home_y", 0.0)};
}

void set_point(Dict& row, Vec2 p) {
    row.set("x", p.x);
    row.set("y", p.y);
}

// Sets the full height at once, so it suits phases entered at cruise height; climb_toward is the
// gradual way for ships that may come from another height.
void cruise(Dict& mission) {
    mission.set("height", air_support::CRUISE_HEIGHT);
    mission.set("lift", 1.0);
}

// Moves the height by at most CLIMB_RATE * dt up or down and stops exactly at the wanted value.
// With a step of 2, a ship at 10 that wants 15 goes to 12, and one that wants 11 goes to 11.
void climb_toward(Dict& mission, double wanted, double dt) {
    const double h = get_float(mission, "height", 0.0);
    const double step = air_support::CLIMB_RATE * dt;
    mission.set("height", h + std::clamp(wanted - h, -step, step));
}

// Straight toward the goal at the ships' speed, never past it.
void fly_toward(Dict& mission, Vec2 goal, double dt) {
    // With 10 cells left and a step of 2 the ship covers 2/10 of the difference. Once the rest
    // fits into one step it is put on the goal itself, which also keeps a distance of zero out of
    // the division.
    const Vec2 at = point_of(mission);
    const double left = distance(at, goal);
    const double step = air_support::SPEED * dt;
    set_point(mission, left <= step ? goal : at + (goal - at) * (step / left));
}

// Turns toward the goal and flies there once the nose is ready; true when it has arrived.
bool fly_to(Dict& mission, Vec2 goal, double dt) {
    if (air_support::turn_towards(mission, goal - point_of(mission), dt))
        fly_toward(mission, goal, dt);
    // Measured after the move, so a ship that gets there in this step reports its arrival in the
    // same step.
    return distance(point_of(mission), goal) < air_support::REACHED;
}

double height_of(const Dict& row) {
    return air_wrecks::height_m(row);
}

// A structure order whose building is absent from this model for the moment (a mirrored
// building of another team): the ships hold position instead of turning home.
bool structure_pending(const colony_model& m, const Dict& mission) {
    // Waiting applies only to structure orders that carry a net key and are not marked resolved. A
    // building that is present but destroyed or no longer hostile does not count as pending, so
    // attack_run then turns the ship home.
    if (kind_of(mission) != "structure" || get_bool(mission, "order_resolved", false)) return false;
    const std::string_view key = get_string_view(mission, "target_key", "");
    if (key.empty()) return false;
    return std::none_of(m.buildings.begin(), m.buildings.end(), [key](const Value& v) {
        const Dict* b = v.dict_ptr();
        return b && get_string_view(*b, "net_key", "") == key;
    });
}

// The first match wins, and an empty Dict means none was found. The returned row is what
// target_for reads the local id from.
Dict first_with_key(const Array& rows, std::string_view key) {
    for (const Value& v : rows) {
        const Dict* row = v.dict_ptr();
        if (row && get_string_view(*row, "net_key", "") == key) return *row;
    }
    return Dict{};
}

// A village that has joined or been conquered can't be attacked: start refuses the order and
// target_for stops returning it, which ends attacks already under way. A missing status counts as
// neutral and therefore open.
bool village_closed(const Dict& village) {
    const std::string_view status = get_string_view(village, "status", "neutral");
    return status == "joined" || status == "conquered";
}

// An empty head adds no line break, so move_group can show refusals alone without a blank first
// line.
std::string note_lines(std::string head, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!head.empty()) head += "\n";
        head += line;
    }
    return head;
}

// Keeps the order of first appearance. The group attacks need it because they count and report per
// ship: {4, 4, 9} becomes {4, 9}, and ship 4 is not ordered twice.
std::vector<std::int64_t> distinct(const std::vector<std::int64_t>& ids) {
    std::vector<std::int64_t> out;
    for (std::int64_t id : ids) {
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
}

// Without a record the result is empty, the same as for an unknown ship, so callers need only one
// check.
Dict order_ship(AirOrderContext& c, std::int64_t id) {
    const WorldRecord* record = c.view_record();
    return record ? air_support::get_ship(*record, id) : Dict{};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The fire rules' seam: this base fires nothing; the air fire's rules are the missions' default

Dict AirWarRules::ship_threat(const colony_model&, Vec2, double, std::int64_t) const {
    // An empty threat makes attack_run keep the ordered target as its fire target.
    return Dict{};
}
bool AirWarRules::mission_fire(air_support&, WorldRecord&, Dict&, Dict&, bool, double) const {
    // False means the ship survived; a true result here or from tower_fire makes the caller drop
    // the mission.
    return false;
}
bool AirWarRules::tower_fire(air_support&, WorldRecord&, Dict&, double) const {
    return false;
}
void AirWarRules::counterfire(air_support&, WorldRecord&, double) const {}

// A new object starts with the air fire's rules, so war can be called without a null check
// throughout the step.
air_support::air_support() : war(air_fire::rules()) {}

bool air_support::order_ground(colony_model& m, const std::vector<std::int64_t>& ids,
                               std::int64_t uid) {
    return air_fire::order_ground(m, ids, uid);
}

void air_support::engage_inbound(WorldRecord& record, const Array& ships, double dt) {
    air_fire::engage_inbound(record, ships, dt);
}

// ---------------------------------------------------------------------------------------------
// Lookups

Dict air_support::get_ship(const WorldRecord& record, std::int64_t id) {
    return find_ship(record.ships, id);
}

Dict air_support::enemy(const colony_model& m, std::int64_t uid) {
    return m.enemy_by_uid(uid);
}

Dict air_support::aircraft(const colony_model& m, std::int64_t uid) {
    return m.defense.aircraft(uid);
}

// Empty when the ship has no mission, which the order methods read as "still on its pad, launch
// it". The search expects at most one mission per ship, a rule that restore also keeps when
// loading.
Dict air_support::mission_of(std::int64_t ship_id) const {
    for (const Value& v : missions) {
        const Dict* mission = v.dict_ptr();
        if (mission && get_int(*mission, "ship", -1) == ship_id) return *mission;
    }
    return Dict{};
}

// Finds the mission's current target, or an empty Dict once it is gone or may no longer be
// attacked. It can also change the mission: a net key is looked up again on each call and the
// row's local id written back to "target", which attack_run uses to group ships on the same
// target.
Dict air_support::target_for(const colony_model& m, Dict& mission) {
    // Copied into a string because the mission is modified below while the kind is still needed.
    const std::string kind(kind_of(mission));
    const std::string key = get_string(mission, "target_key", "");
    if (!key.empty()) {
        const Array& rows = kind == "structure" ? m.buildings
                            : kind == "air"     ? m.defense.transports
                                                : m.attackers;
        const Dict row = first_with_key(rows, key);
        if (row.empty()) return Dict{};
        // Rows differ in how they name themselves: "id" is preferred, and "uid" serves rows
        // without one.
        mission.set("target", has(row, "id") ? get_int(row, "id", -1) : get_int(row, "uid", -1));
    }
    const std::int64_t id = get_int(mission, "target", -1);
    if (kind == "village") {
        const Dict v = m.natives.get_village(id);
        return !v.empty() && !village_closed(v) && get_float(v, "hp", 0.0) > 0.0 ? v : Dict{};
    }
    // The building must still be hostile and have hit points left. A building that changes owner
    // during the attack therefore ends it just as its destruction does.
    if (kind == "structure") {
        const Dict b = m.get_building(id);
        return !b.empty() && get_string_view(b, "owner", "player") == "enemy" &&
                       get_float(b, "hp", 0.0) > 0.0
                   ? b
                   : Dict{};
    }
    return kind == "air" ? aircraft(m, id) : enemy(m, id);
}

// Turns the nose toward delta by at most TURN_RATE * dt and returns true when the remaining error
// is below NOSE_READY. Movement and mission fire both wait for that. A delta shorter than REACHED
// has no useful direction, so it counts as ready and leaves the heading alone.
bool air_support::turn_towards(Dict& mission, Vec2 delta, double dt) {
    if (std::hypot(delta.x, delta.y) < REACHED) return true;
    // The heading is not the plain map angle: x + y and x - y are scaled separately before the
    // arctangent. A delta of (1, 0) gives atan2(13, 25), about 0.48 rad, and (1, 1) gives a
    // quarter turn. Code that reads "heading" must use the same frame.
    const double wanted = std::atan2((delta.x + delta.y) * 13.0, (delta.x - delta.y) * 25.0);
    // A mission without a heading starts out facing its goal, so its first turn is zero.
    const double heading = get_float(mission, "heading", wanted);
    // The remainder picks the shorter way round. From 3.0 to -3.0 the raw difference is -6.0, but
    // the result is about +0.28, so the ship turns slightly onward and not almost a full circle
    // back.
    const double diff = std::remainder(wanted - heading, 2.0 * std::numbers::pi);
    const double turn = std::clamp(diff, -TURN_RATE * dt, TURN_RATE * dt);
    mission.set("heading", std::remainder(heading + turn, 2.0 * std::numbers::pi));
    return std::abs(diff - turn) < NOSE_READY;
}

// Keeps the ship's own pad if it is free, otherwise takes the first building in list order that
// pad_free accepts. Each building id is offered, so pad_free alone decides what counts as a pad.
// The ship's pad_id and the mission's home change together; if they differed, the ship would fly
// to one place and check another. False leaves both untouched.
bool air_support::choose_return_pad(const WorldRecord& record, Dict& ship, Dict& mission,
                                    const AirFleetRules& fleet) {
    const std::int64_t id = get_int(ship, "id", -1);
    if (fleet.pad_free(record, get_int(ship, "pad_id", -1), id)) return true;
    for (const Value& v : record.model->buildings) {
        const Dict* b = v.dict_ptr();
        if (!b) continue;
        const std::int64_t pad = get_int(*b, "id", -1);
        if (!fleet.pad_free(record, pad, id)) continue;
        ship.set("pad_id", pad);
        mission.set("home_x", get_float(*b, "x", 0.0));
        mission.set("home_y", get_float(*b, "y", 0.0));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Orders

bool air_support::launch(AirOrderContext& c, Dict& ship, std::int64_t target, std::string_view key,
                         std::string_view kind, bool hover) {
    colony_model& m = c.colony();
    const std::string why = c.launch_reason(ship);
    if (!why.empty()) {
        m.note = why;
        return false;
    }
    const std::int64_t id = get_int(ship, "id", -1);
    // Launch fuel is paid when the order is accepted, not at takeoff. There is no check for a
    // shortage here; launch_reason has to refuse first.
    const double fuel = get_float(ship, "fuel", 0.0) - LAUNCH_FUEL;
    ship.set("fuel", fuel);
    ship.set("local_sortie", true);
    c.fuel_changed(id, fuel);
    const Dict pad = m.get_building(get_int(ship, "pad_id", -1));
    // A ship whose pad no longer exists starts from the colony's home position, which also becomes
    // the point it returns to.
    const Vec2 home = pad.empty() ? m.home_position() : point_of(pad);
    Dict mission{{"ship", id},
                 {"type", get_string(ship, "type", "scout")},
                 {"pilot", get_int(c.pilot(m, ship), "id", -1)},
                 {"target", target},
                 {"target_key", key},
                 {"target_kind", kind},
                 {"phase", "boarding"},
                 {"elapsed", 0.0},
                 {"x", home.x},
                 {"y", home.y},
                 {"home_x", home.x},
                 {"home_y", home.y},
                 {"lift", 0.0},
                 {"height", 0.0},
                 {"fire", 0.0}};
    // Only attack launches get a reserve now. If a hovering ship is later sent to attack,
    // step_mission falls back to ATTACK_RESERVE for the missing value.
    if (hover) {
        mission.set("hover_order", true);
    } else {
        mission.set("attack_fuel_reserve", ATTACK_RESERVE);
    }
    missions.push_back(mission);
    return true;
}

// Orders one ship to attack, either by launching it or by redirecting its running mission. The
// flags are ranked: village_target beats structure, which beats air_target, and with none set the
// target is a ground enemy. Group orders pass write as false and save once at the end; it matters
// only for a fresh launch.
bool air_support::start(AirOrderContext& c, std::int64_t ship_id, std::int64_t target_id,
                        bool air_target, bool write, bool structure, bool village_target) {
    if (c.game_over()) return false;
    colony_model& m = c.colony();
    Dict ship = order_ship(c, ship_id);
    if (ship.empty()) {
        m.note = tr("Savunma için yüzeydeki bir gemiyi seçin.");
        return false;
    }
    if (get_string_view(ship, "type", "") == "cargo") {
        m.note =
            tr("Kargo gemisi yalnız otomatik özsavunma yapar; saldırı için küçük gemi veya savaş "
               "gemisi seçin.");
        return false;
    }
    const Dict target = village_target ? m.natives.get_village(target_id)
                        : structure    ? m.get_building(target_id)
                        : air_target   ? aircraft(m, target_id)
                                       : enemy(m, target_id);
    if (target.empty() ||
        (structure && !village_target && get_string_view(target, "owner", "player") != "enemy")) {
        m.note = tr("Hedef düşman artık yok.");
        return false;
    }
    // Only an attack on a village waits for the envoy's talks; raiders may still be fought.
    if (village_target && (village_closed(target) || !m.natives.diplomacy.empty())) {
        m.note = tr("Bu yerli köyüne saldıramazsınız; köy bize katılmış veya elçi görüşmede.");
        return false;
    }
    const char* kind = village_target ? "village"
                       : structure    ? "structure"
                       : air_target   ? "air"
                                      : "ground";
    const std::string key = get_string(target, "net_key", "");

    // From here a running mission is redirected and pays no second launch fuel. Pilot and fuel are
    // checked separately because launch_reason is asked only for fresh launches.
    Dict mission = mission_of(ship_id);
    if (!mission.empty()) {
        if (c.pilot(m, ship).empty()) {
            m.note = trf("Gemi %d: pilot atanmadı. Önce bu gemiye pilot atayın.", ship_id);
            return false;
        }
        if (get_float(ship, "fuel", 0.0) + get_float(mission, "attack_fuel_reserve", 1.0) <= 0.0) {
            m.note = trf("Gemi %d: saldırı yakıtı yok; yakıt ikmali yapın.", ship_id);
            return false;
        }
        // Traces of the earlier order have to go: a leftover move_goal would win at the end of
        // takeoff, destination_pad would keep a pad reserved against transfer, and old landing
        // values would shape the next landing. A ship that was being transferred keeps its new pad
        // and home and returns there after the attack.
        for (Key k : {Key("move_goal"), Key("destination_pad"), Key("landing_duration"),
                      Key("landing_altitude"), Key("order_resolved")}) {
            mission.erase(k);
        }
        mission.set("relocate", false);
        mission.set("hover_order", false);
        mission.set("target", target_id);
        mission.set("target_key", key);
        mission.set("target_kind", kind);
        const std::string_view phase = phase_of(mission);
        // Boarding and takeoff match neither branch and carry on. With the move, relocate and
        // hover orders cleared above, the end of takeoff leads to "outbound" by itself.
        if (among(REDIRECTED_PHASES, phase)) {
            set_phase(mission, "outbound");
        } else if (phase == "landing") {
            // It climbs on from the height it has come down to.
            set_phase(mission, "takeoff", get_float(mission, "lift", 0.0) * TAKEOFF_SECONDS);
        }
        m.note = tr("Gemi yeni saldırı hedefine yöneliyor.");
        return true;
    }
    if (!launch(c, ship, target_id, key, kind, false)) return false;
    m.note = tr("Savunma emri alındı: pilot hazır olunca gemi kalkıp düşmana lazer ateşi açacak.");
    if (write) c.save_progress();
    return true;
}

std::int64_t air_support::start_group(AirOrderContext& c, const std::vector<std::int64_t>& ids,
                                      std::int64_t target_id, bool air_target, bool structure) {
    colony_model& m = c.colony();
    const std::vector<std::int64_t> ships = distinct(ids);
    std::vector<std::string> refusals;
    for (std::int64_t id : ships) {
        if (start(c, id, target_id, air_target, false, structure)) continue;
        // Most launch refusals already name their ship; those keep their text as it is.
        const std::string named = trf("Gemi %d: %s", id, "");
        refusals.push_back(m.note.starts_with(named) ? m.note : trf("Gemi %d: %s", id, m.note));
    }
    // Correct only because the ids were made distinct and each refused ship adds exactly one line:
    // {4, 4, 9} with ship 9 refused gives 2 - 1 = 1.
    const auto count = static_cast<std::int64_t>(ships.size() - refusals.size());
    m.note = note_lines(trn("Saldırı emri: %d gemi havalanıyor veya hedefe yöneliyor.", count, count),
                        refusals);
    c.save_progress();
    return count;
}

std::int64_t air_support::start_village_group(AirOrderContext& c,
                                              const std::vector<std::int64_t>& ids,
                                              std::int64_t village_id) {
    colony_model& m = c.colony();
    std::vector<std::string> refusals;
    std::int64_t count = 0;
    for (std::int64_t id : distinct(ids)) {
        if (start(c, id, village_id, false, false, false, true)) {
            ++count;
        } else {
            refusals.push_back(m.note);
        }
    }
    m.note = note_lines(trn("Saldırı emri: %d gemi havalanıyor veya hedefe yöneliyor.", count, count),
                        refusals);
    c.save_progress();
    return count;
}

// Sends ships to a cell where they then hover, launching those still on the ground. A cell off the
// map refuses the whole order; a ship that can't launch is only skipped and listed in the note
// with its reason.
std::int64_t air_support::move_group(AirOrderContext& c, const std::vector<std::int64_t>& ids,
                                     Vec2 cell) {
    colony_model& m = c.colony();
    // Written so that a NaN coordinate counts as outside.
    if (!(cell.x >= 0.0 && cell.x <= MAP_LIMIT && cell.y >= 0.0 && cell.y <= MAP_LIMIT)) {
        m.note = tr("Hedef gezegen haritasının dışında.");
        return 0;
    }
    std::vector<std::string> skipped;
    std::int64_t count = 0;
    bool launched = false;
    for (std::int64_t id : ids) {
        Dict mission = mission_of(id);
        if (mission.empty()) {
            // hover has to stand before the "or": the other way round, the first successful launch
            // would short-circuit the launches after it. It is called only for ships without a
            // mission, because it would send a flying ship home.
            launched = hover(c, {id}, false) > 0 || launched;
            mission = mission_of(id);
            if (mission.empty()) {
                skipped.push_back(trf("#%d: %s", id, m.note));
                continue;
            }
        }
        mission.erase("relocate");
        mission.erase("destination_pad");
        mission.set("move_goal", pair(cell.x, cell.y));
        // Set along with move_goal, which takeoff tests first, so the ship flies to the cell
        // before it hovers.
        mission.set("hover_order", true);
        const std::string_view phase = phase_of(mission);
        if (phase == "landing") {
            // Landing lift falls from 1 to 0 and takeoff lift is elapsed / TAKEOFF_SECONDS, so a
            // ship at lift 0.75 enters takeoff with three quarters of its time already done and
            // does not start again from the ground.
            set_phase(mission, "takeoff", get_float(mission, "lift", 0.0) * TAKEOFF_SECONDS);
        } else if (phase != "boarding" && phase != "takeoff") {
            set_phase(mission, "moving");
        }
        ++count;
    }
    m.note = count > 0
                 ? note_lines(
                       trn("%d gemi seçilen noktaya ilerliyor; hedefte havada bekleyecek.", count, count),
                       skipped)
                 : note_lines("", skipped);
    // One save for the whole order, however many ships it launched.
    if (launched) c.save_progress();
    return count;
}

// Works as a switch: a ship without a mission takes off and hovers, while one with a mission is
// sent back to its pad. The note is replaced only if at least one ship obeyed, so otherwise the
// last refusal from launch stays readable.
std::int64_t air_support::hover(AirOrderContext& c, const std::vector<std::int64_t>& ids,
                                bool write) {
    std::int64_t count = 0;
    for (std::int64_t id : ids) {
        Dict mission = mission_of(id);
        if (!mission.empty()) {
            mission.erase("move_goal");
            mission.set("hover_order", false);
            set_phase(mission, "returning");
            ++count;
            continue;
        }
        Dict ship = order_ship(c, id);
        if (launch(c, ship, -1, "", "ground", true)) ++count;
    }
    if (count > 0) c.colony().note = trn("%d gemi havalanma / platforma dönüş emrini aldı.", count, count);
    if (write) c.save_progress();
    return count;
}

std::int64_t air_support::hover_group(AirOrderContext& c, const std::vector<std::int64_t>& ids) {
    return hover(c, ids, true);
}

// Moves one ship to another pad by a flight that ends there. The checks that can refuse come
// before any change to the mission or its home, and the pad stays reserved through destination_pad
// while the mission flies.
bool air_support::transfer(AirOrderContext& c, const std::vector<std::int64_t>& ids,
                           std::int64_t pad_id) {
    colony_model& m = c.colony();
    if (ids.size() != 1) {
        m.note = tr("Bir platforma taşımak için tek gemi seçin.");
        return false;
    }
    const std::int64_t id = ids.front();
    Dict ship = order_ship(c, id);
    const WorldRecord* record = c.view_record();
    if (ship.empty() || !record) return false;
    if (!c.pad_free(*record, pad_id, id) || get_int(ship, "pad_id", -1) == pad_id) {
        m.note = tr("Hedef platform boş, sağlam ve tamamlanmış olmalı.");
        return false;
    }
    // The pad may look free while another ship is still on its way to it, so the reservations of
    // running missions are checked as well.
    for (const Value& v : missions) {
        const Dict* other = v.dict_ptr();
        if (other && get_int(*other, "destination_pad", -1) == pad_id) {
            m.note = tr("Bu platform başka bir geminin uçuşu için ayrılmış.");
            return false;
        }
    }
    const Dict pad = m.get_building(pad_id);
    if (c.in_transit()) {
        for (const auto& [ship_key, site] : c.landing_sites()) {
            // Sites and pads are compared as whole cells, since their coordinates may differ by a
            // fraction. A malformed site falls back to (-1, -1), which lies off the map.
            if (round_to_cell(point_of_pair(site, {-1.0, -1.0})) == round_to_cell(point_of(pad))) {
                m.note = tr("Bu platform iniş yapan gemi için ayrılmış.");
                return false;
            }
        }
    }
    if (c.pilot(m, ship).empty()) {
        m.note = c.launch_reason(ship);
        return false;
    }
    Dict mission = mission_of(id);
    if (mission.empty()) {
        if (get_float(ship, "fuel", 0.0) < LAUNCH_FUEL) {
            m.note = c.launch_reason(ship);
            return false;
        }
        // Launches without saving, as the order is saved once at the end. The mission is looked up
        // again because hover reports only a count; if it is still missing, the launch was refused
        // and its note stands.
        hover(c, {id}, false);
        mission = mission_of(id);
        if (mission.empty()) return false;
    }
    // A leftover move_goal would take priority over relocate when takeoff ends, so it has to be
    // erased even for a ship still boarding.
    mission.erase("move_goal");
    mission.erase("landing_duration");
    mission.erase("landing_altitude");
    mission.set("home_x", get_float(pad, "x", 0.0));
    mission.set("home_y", get_float(pad, "y", 0.0));
    mission.set("hover_order", false);
    mission.set("relocate", true);
    mission.set("destination_pad", pad_id);
    const std::string_view phase = phase_of(mission);
    if (phase != "boarding" && phase != "takeoff") set_phase(mission, "relocate");
    // The ship belongs to the new pad from now on, not from touchdown, so the pad checks during
    // landing already ask about the destination.
    ship.set("pad_id", pad_id);
    m.note = tr("Gemi seçilen boş platforma havalanıp iniş yapacak.");
    c.save_progress();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The step

void air_support::drop(const Dict& mission) {
    // Compares by identity and not by content, so only this very row goes. It may be called while
    // tick walks the missions, because tick walks a duplicate of the list.
    std::erase_if(missions.items(), [&mission](const Value& v) {
        const Dict* d = v.dict_ptr();
        return d && d->same(mission);
    });
}

// One step of the air war. Beams age before anything fires, so a new beam keeps its full life
// until the next step. The towers answer each mission right after it moved, and the counterfire
// comes last, when the ships have reached their new positions.
void air_support::tick(WorldRecord& record, double dt, const AirFleetRules& fleet) {
    if (!record.model) return;
    // Without a frame source, the steps themselves are counted.
    tick_frame = frame_number ? frame_number() : tick_frame + 1;
    std::erase_if(beams.items(), [dt](Value& v) {
        Dict* beam = v.dict_ptr();
        if (!beam) return true;
        // With a step of 0.2 s, a beam of 0.3 s drops to 0.1 and stays, then falls below zero in
        // the next step and is removed.
        const double life = get_float(*beam, "life", 0.3) - dt;
        beam->set("life", life);
        return life <= 0.0;
    });
    for (const Value& v : record.ships) {
        const Dict* ship = v.dict_ptr();
        if (ship && has(*ship, "aggression_left")) {
            Dict s = *ship;
            // Stops at zero and leaves the key in place; ships that never had the key are passed
            // over.
            s.set("aggression_left", std::max(0.0, get_float(s, "aggression_left", 0.0) - dt));
        }
    }
    // step_mission and drop remove rows from missions, so the loop runs over a duplicate of the
    // list. Its rows are still the stored ones, which the edits below depend on.
    for (const Value& v : missions.duplicate()) {
        if (!v.is_dict()) {
            missions.remove_value(v);
            continue;
        }
        Dict mission = v.as_dict();
        if (!step_mission(record, mission, dt, fleet)) continue;
        // Ships at height zero, such as those boarding, are out of the towers' reach. A mission
        // that ended, or was denied its landing in this step, has already been passed over above.
        if (get_float(mission, "height", 0.0) > 0.0 &&
            war->tower_fire(*this, record, mission, dt)) {
            drop(mission);
        }
    }
    war->counterfire(*this, record, dt);
}

// Advances one mission by its phase. True means it is still running and the towers may shoot at
// it; false means it was dropped or has just been turned away from landing.
bool air_support::step_mission(WorldRecord& record, Dict& mission, double dt,
                               const AirFleetRules& fleet) {
    colony_model& m = *record.model;
    Dict ship = get_ship(record, get_int(mission, "ship", -1));
    if (ship.empty()) {
        drop(mission);
        return false;
    }
    const double elapsed = get_float(mission, "elapsed", 0.0) + dt;
    mission.set("elapsed", elapsed);

    // Attack fuel burns only in these two phases, and the reserve is used before the ship's own
    // fuel. If a step needs 0.5 and the reserve holds 0.2, the ship pays 0.3. When both are empty
    // the mission turns home, and since the phase is read only after this block, it already flies
    // back in this step.
    if ((phase_of(mission) == "outbound" || phase_of(mission) == "attack") && has(ship, "fuel")) {
        const double needed = ATTACK_FUEL_PER_SECOND * dt;
        const double reserve = get_float(mission, "attack_fuel_reserve", ATTACK_RESERVE);
        const double from_reserve = std::clamp(needed, 0.0, std::max(0.0, reserve));
        const double fuel = std::max(0.0, get_float(ship, "fuel", 0.0) - (needed - from_reserve));
        mission.set("attack_fuel_reserve", reserve - from_reserve);
        ship.set("fuel", fuel);
        if (fuel + reserve - from_reserve <= 0.0) {
            set_phase(mission, "returning");
            m.note =
                tr("Saldırı yakıtı tükendi; gemi ayrılmış dönüş rezerviyle platformuna dönüyor.");
        }
    }

    const Dict target = target_for(m, mission);
    const Vec2 home = home_of(mission);
    // A copy, because set_phase replaces the stored text while the chain below is still comparing
    // it.
    const std::string phase(phase_of(mission));

    // Only boarding and landing need the pilot, a search through every person.
    const auto find_pilot = [&m, &mission] { return m.get_person(get_int(mission, "pilot", -1)); };
    if (phase == "boarding") {
        // A mission can't start without its pilot, so it ends here and the ship is released from
        // its sortie.
        Dict pilot = find_pilot();
        if (pilot.empty()) {
            ship.set("local_sortie", false);
            drop(mission);
            return false;
        }
        // An empty path means the pilot has finished walking; until then the ship waits in
        // boarding, however long that takes.
        if (get_array(pilot, "path").empty()) {
            pilot.set("aboard", true);
            pilot.set("job", "air_support");
            set_phase(mission, "takeoff");
        }
    } else if (phase == "takeoff") {
        const double lift = std::min(1.0, elapsed / TAKEOFF_SECONDS);
        mission.set("lift", lift);
        mission.set("height", lift * CRUISE_HEIGHT);
        if (elapsed >= TAKEOFF_SECONDS) {
            // The order of the tests is a priority: a move order sets hover_order too, so
            // move_goal has to come first. With none of the three the ship goes to attack.
            set_phase(mission, has(mission, "move_goal")                 ? "moving"
                               : get_bool(mission, "relocate", false)    ? "relocate"
                               : get_bool(mission, "hover_order", false) ? "hover"
                                                                         : "outbound");
        }
    } else if (phase == "moving") {
        cruise(mission);
        // If the goal is missing, the ship's own position stands in, so it counts as arrived and
        // hovers where it is.
        const Vec2 goal = point_of_pair(mission.get("move_goal"), point_of(mission));
        if (fly_to(mission, goal, dt)) {
            mission.set("phase", "hover");
            mission.erase("move_goal");
        }
    } else if (phase == "outbound" || phase == "attack") {
        return attack_run(record, mission, ship, target, dt);
    } else if (phase == "relocate") {
        cruise(mission);
        if (fly_to(mission, home, dt)) set_phase(mission, "landing");
    } else if (phase == "hover") {
        cruise(mission);
    } else if (phase == "returning") {
        // A ship may come back from a fight above cruise height, so it levels out gradually on the
        // way.
        climb_toward(mission, CRUISE_HEIGHT, dt);
        if (fly_to(mission, home, dt)) {
            const bool free =
                fleet.pad_free(record, get_int(ship, "pad_id", -1), get_int(ship, "id", -1));
            set_phase(mission, free ? "landing" : "waiting_pad");
        }
    } else if (phase == "landing") {
        const double duration = get_float(mission, "landing_duration", TAKEOFF_SECONDS);
        const double altitude = get_float(mission, "landing_altitude", CRUISE_HEIGHT);
        // Lift falls evenly: after 2 of 8 seconds it is 0.75. A duration of zero gives lift 0 and
        // touches down in the same step, without a division by zero.
        const double lift = duration > 0.0 ? std::max(0.0, 1.0 - elapsed / duration) : 0.0;
        mission.set("lift", lift);
        mission.set("height", lift * altitude);
        if (elapsed >= duration) {
            // Asked again at touchdown, because the pad may have been taken or lost during the
            // descent that began when it was free.
            if (!fleet.pad_free(record, get_int(ship, "pad_id", -1), get_int(ship, "id", -1))) {
                set_phase(mission, "waiting_pad");
                cruise(mission);
                m.note =
                    tr("İniş için boş platform gerekiyor. Bir gemiyi kaldırın veya Boş Kalkış İniş "
                       "Platformu üretin.");
                // Back in the air this very step: the towers wait for the next one.
                return false;
            }
            ship.set("local_sortie", false);
            if (Dict pilot = find_pilot(); !pilot.empty()) {
                pilot.set("job", "pilot");
                pilot.set("aboard", true);
            }
            drop(mission);
            m.note = tr("Savunma sortisi tamamlandı; gemi kendi üssüne indi.");
            return false;
        }
    } else if (phase == "waiting_pad") {
        cruise(mission);
        // A ship that found a pad flies there as "returning", which checks the pad once more on
        // arrival. Otherwise it stays up and asks again in the next step.
        if (choose_return_pad(record, ship, mission, fleet)) set_phase(mission, "returning");
    }
    return true;
}

// Steers a ship to its place around the ordered target and fires at the best fire target in range.
// These two can differ: a nearby threat draws the fire, but navigation stays on the ordered
// target. False means return fire destroyed the ship and its mission is gone.
bool air_support::attack_run(WorldRecord& record, Dict& mission, Dict& ship, const Dict& target,
                             double dt) {
    const colony_model& m = *record.model;
    const std::string kind(kind_of(mission));
    const std::int64_t target_id = get_int(mission, "target", -1);
    // Counts the ships on the same target and finds this one's place among them, in mission order.
    // Ships still boarding or taking off are included, so those in the air already leave room for
    // them.
    std::size_t peers = 0, index = 0;
    for (const Value& v : missions) {
        const Dict* other = v.dict_ptr();
        if (!other || !among(FORMATION_PHASES, phase_of(*other)) || kind_of(*other) != kind ||
            get_int(*other, "target", -1) != target_id) {
            continue;
        }
        if (other->same(mission)) index = peers;
        ++peers;
    }
    const Vec2 at = point_of(mission);

    Dict fire_target = target;
    bool airborne = kind == "air";
    // Threats are looked for only while the ordered target exists. Once it is gone the ship goes
    // home, or waits for a pending structure, even with enemies close by.
    if (!target.empty()) {
        const Dict threat = war->ship_threat(m, at, AIR_RANGE, get_int(ship, "id", -1));
        const Dict* row = threat.get("target").dict_ptr();
        const bool air_threat = get_string_view(threat, "kind", "") == "air";
        // The threat must be within the range for its own kind, otherwise switching to it would
        // cost the shots at the ordered target.
        if (row && !row->empty() &&
            distance(point_of(*row), at) < (air_threat ? AIR_RANGE : GROUND_RANGE)) {
            fire_target = *row;
            airborne = air_threat;
        }
    }
    if (fire_target.empty()) {
        // The phase stays as it is while holding, so the ship resumes once the building appears,
        // but it also goes on burning attack fuel.
        if (structure_pending(m, mission)) {
            cruise(mission);
        } else {
            set_phase(mission, "returning");
        }
        return true;
    }

    const Vec2 nav = point_of(target);
    Vec2 slot;
    if (peers <= 1) {
        // A lone ship heads for the point at LONE_STANDOFF from the target on its own side, so it
        // does not fly over it. Exactly above the target there is no such side, and the x
        // direction is used to avoid dividing by zero.
        const double d = distance(at, nav);
        slot = d > 0.0 ? nav + (at - nav) * (LONE_STANDOFF / d) : nav + Vec2{LONE_STANDOFF, 0.0};
    } else {
        // Spreads the group evenly on a circle: with four ships, index 1 gets a quarter turn and
        // stands at (0, SLOT_RADIUS) from the target. The slots shift whenever a ship joins or
        // leaves.
        const double a =
            2.0 * std::numbers::pi * static_cast<double>(index) / static_cast<double>(peers);
        slot = nav + Vec2{std::cos(a), std::sin(a)} * SLOT_RADIUS;
    }
    // Near the map's edge part of the circle lies outside; the clamp keeps the slot on the map,
    // and the arrival test below uses the clamped point.
    slot = {std::clamp(slot.x, 0.0, MAP_LIMIT), std::clamp(slot.y, 0.0, MAP_LIMIT)};
    // A lone ship stops as soon as the target is within range, while a ship in a group has to
    // reach its slot.
    const bool in_position = peers <= 1
                                 ? distance(at, nav) < (kind == "air" ? AIR_RANGE : GROUND_RANGE)
                                 : distance(at, slot) <= SLOT_TOLERANCE;
    // In position the nose follows the ordered target, on the way it follows the slot. "ready"
    // refers to that direction and not to the fire target, so a ship can also fire at something
    // beside its course.
    const bool ready = turn_towards(mission, (in_position ? nav : slot) - at, dt);
    if (!in_position && ready) fly_toward(mission, slot, dt);

    // Against aircraft the ship climbs to the target's height but does not go below cruise height
    // for a low one.
    climb_toward(mission,
                 airborne ? std::max(CRUISE_HEIGHT, height_of(fire_target)) : CRUISE_HEIGHT, dt);

    // Read again after the move, so the range test uses the position the shot is fired from.
    const Vec2 now = point_of(mission);
    if (ready && distance(point_of(fire_target), now) < (airborne ? AIR_RANGE : GROUND_RANGE)) {
        mission.set("phase", "attack");
        if (war->mission_fire(*this, record, mission, fire_target, airborne, dt)) {
            drop(mission);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Saved form

Array air_support::data() const {
    // Only the missions are saved; beams are not part of the result.
    return missions;
}

// Replaces the current missions. A value that is not an array leaves the list empty, and rows that
// are not dictionaries are skipped. Each row is copied deeply, so later steps don't alter the
// saved value.
void air_support::restore(const Value& value) {
    missions = Array{};
    const Array* rows = value.array_ptr();
    if (!rows) return;
    std::vector<std::int64_t> ships;
    for (const Value& v : *rows) {
        const Dict* row = v.dict_ptr();
        if (!row) continue;
        // One mission per ship: a second one would fly the same ship twice.
        if (row->get("ship").is_number()) {
            // The first row for a ship wins: ships 3, 5, 3 load as 3 and 5. Rows without a numeric
            // ship skip this test and are kept; step_mission drops a mission whose ship it can't
            // find.
            const std::int64_t ship = get_int(*row, "ship", -1);
            if (std::find(ships.begin(), ships.end(), ship) != ships.end()) continue;
            ships.push_back(ship);
        }
        missions.push_back(row->duplicate_deep());
    }
}

}  // namespace vortana
