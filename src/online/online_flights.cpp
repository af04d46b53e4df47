// The match's flights between worlds: dispatch from the world in view, the step of every
// flight with its landing on arrival, the owner's landing choice, the pads every team shares,
// which worlds a team may watch and the refuel from an orbital station.
#include "online/online_flights.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"
#include "online/online_flight_plan.hpp"
#include "online/online_match.hpp"
#include "online/online_worlds.hpp"

namespace vortana {
namespace {

// The constants hold the untranslated text; tr is applied where a note is set, not once at
// start-up.
constexpr const char* PAD_CHOICE_NOTE = N_("İniş için boş bir kalkış iniş platformu seçin.");
constexpr const char* FLEET_PADS_NOTE = N_("İniş için bütün filoya yetecek boş platform gerekiyor.");
constexpr const char* WAITING_PAD_NOTE = N_("İniş için boş platform gerekiyor.");

// Fuel tanks an orbital refuel fills: by ship type, and more per engine level above 1.
constexpr double CARGO_TANK = 16.0;
constexpr double OTHER_TANK = 10.0;
constexpr double TANK_PER_ENGINE = 4.0;

// The same range as in the flight plan. Rows without a target are read as -9, which falls outside
// it and so matches no world.
bool valid_world(std::int64_t index) {
    return index >= -1 && index <= 3;
}

bool is_pad(const Dict& b) {
    return get_string_view(b, "kind", "") == "launch_pad";
}

Array cell_pair(Cell cell) {
    return Array{std::int64_t{cell.x}, std::int64_t{cell.y}};
}

// Inverse of cell_pair for values read back from a row. Anything but an array gives {0, 0}, and a
// coordinate that is not finite gives 0. The clamp has to come before the cast, because converting
// a double beyond the range of int is undefined.
Cell cell_from(const Value& v) {
    const Array* a = v.array_ptr();
    if (!a) return {0, 0};
    const auto coordinate = [&](std::size_t i) {
        const double x = a->at(i).as_float(0.0);
        return std::isfinite(x) ? static_cast<int>(std::clamp(x, -1.0e6, 1.0e6)) : 0;
    };
    return {coordinate(0), coordinate(1)};
}

// The product is taken in 64 bits: a difference of 100,000 cells squares to 10,000,000,000, more
// than a 32-bit int holds.
long long squared(Cell a, Cell b) {
    const long long dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Keeps the first occurrence of an id and the given order, so {4, 4, 7} becomes {4, 7}.
std::vector<std::int64_t> distinct(const std::vector<std::int64_t>& ids) {
    std::vector<std::int64_t> out;
    for (const std::int64_t id : ids)
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    return out;
}

// Null when the team has no seat, the seat has no campaign or the campaign has no record of the
// planet. The record stays owned by the campaign, and its model can still be null, so callers test
// both.
const WorldRecord* find_record(const std::map<std::int64_t, MatchPlayer>& players,
                               std::int64_t team, std::int64_t planet) {
    const auto it = players.find(team);
    if (it == players.end() || !it->second.campaign) return nullptr;
    return it->second.campaign->worlds->find(planet);
}

// Grid cells around the origin, radius 0 to SEARCH_RADIUS, dx then dy in SEARCH_STEP steps.
template <typename Accept>
bool grid_search(Cell origin, Accept accept, Cell& found) {
    // A larger radius scans its whole square again, inner cells included, so accept must give the
    // same answer when asked twice. The origin is tried first; within one radius the lowest dx
    // wins, then the lowest dy, which need not be the nearest cell. When nothing is accepted,
    // found is left as it was.
    for (int r = 0; r <= OnlineFlight::SEARCH_RADIUS; r += OnlineFlight::SEARCH_STEP) {
        for (int dx = -r; dx <= r; dx += OnlineFlight::SEARCH_STEP) {
            for (int dy = -r; dy <= r; dy += OnlineFlight::SEARCH_STEP) {
                const Cell at{origin.x + dx, origin.y + dy};
                if (accept(at)) {
                    found = at;
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

// The match keeps its flights as these rows, and later steps read and change the row, not the
// struct. "pad_wait" is absent here on purpose of the landing step: land_flight adds it once a
// flight has had to wait, and tests for its presence.
Dict OnlineFlight::row() const {
    return Dict{{"id", id},
                {"group", group},
                {"depart_x", depart.x},
                {"depart_y", depart.y},
                {"choose_on_arrival", choose_on_arrival},
                {"team", team},
                {"origin", origin},
                {"target", target},
                {"ship", ship},
                {"crew", crew},
                {"destination_pad", destination_pad},
                {"cell", cell_pair(cell)},
                {"remaining", remaining},
                {"total", total},
                {"phase", phase}};
}

Cell OnlineFlight::clamp_cell(Cell cell) {
    return {std::clamp(cell.x, MIN_CELL, MAX_CELL), std::clamp(cell.y, MIN_CELL, MAX_CELL)};
}

// A row without a group falls back to its own id and so forms a fleet of one.
std::int64_t OnlineFlight::group_of(const Dict& flight) {
    return get_int(flight, "group", get_int(flight, "id", -1));
}

// ---------------------------------------------------------------------------------------------
// Pads

std::string online_match::platform_key(std::int64_t team, std::int64_t planet,
                                       std::int64_t id) const {
    // The key lets two teams' models be compared, since the same platform can have a different
    // building id in each. A "net_key" on the pad takes precedence; otherwise the key is made from
    // team, planet and id. An empty key means there is no such pad in this team's model.
    const WorldRecord* record = find_record(players, team, planet);
    if (!record || !record->model) return {};
    const Dict pad = record->model->get_building(id);
    if (pad.empty() || !is_pad(pad)) return {};
    if (const Value* key = pad.find("net_key"); key && key->is_string()) return key->as_string("");
    return identity_key(team, planet, id, "b");
}

// A pad can be claimed in two ways: by a flight on its way to it, or by an air mission in a team's
// model that is to end on it. Both are compared by platform key, so a claim by one team also
// blocks the others. An id that is no pad has no key and counts as unclaimed.
bool online_match::pad_claimed(std::int64_t team, std::int64_t target, std::int64_t pad_id,
                               std::int64_t ignore_flight) const {
    const std::string key = platform_key(team, target, pad_id);
    if (key.empty()) return false;
    for (const Value& v : flights) {
        const Dict* flight = v.dict_ptr();
        if (!flight || get_int(*flight, "target", -9) != target) continue;
        // Lets a flight that is looking for a pad pass over its own claim. A negative
        // ignore_flight leaves no flight out.
        if (ignore_flight >= 0 && get_int(*flight, "id", -1) == ignore_flight) continue;
        const std::int64_t pad = get_int(*flight, "destination_pad", -1);
        if (pad >= 0 && platform_key(get_int(*flight, "team", -1), target, pad) == key) return true;
    }
    for (const auto& [other, player] : players) {
        const WorldRecord* record = find_record(players, other, target);
        if (!record || !record->model) continue;
        // Once land_flight succeeds, the flight row is removed and the landing mission carries the
        // pad on; without this loop the pad would look unclaimed while the ship is still coming
        // down.
        for (const Value& v : record->model->air.missions) {
            const Dict* mission = v.dict_ptr();
            const std::int64_t pad = mission ? get_int(*mission, "destination_pad", -1) : -1;
            if (pad >= 0 && platform_key(other, target, pad) == key) return true;
        }
    }
    return false;
}

bool online_match::pad_reserved(std::int64_t team, std::int64_t target,
                                std::int64_t pad_id) const {
    return pad_claimed(team, target, pad_id, -1);
}

// A pad must be free in the record itself and also unclaimed by any team. The result is ordered by
// distance from `from`, so callers can take the front, or the first n for a fleet of n ships.
std::vector<Dict> online_match::free_pads(std::int64_t team, std::int64_t target, Cell from,
                                          std::int64_t ignore_flight) const {
    std::vector<Dict> pads;
    const WorldRecord* record = find_record(players, team, target);
    if (!record || !record->model) return pads;
    for (const Value& v : record->model->buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !is_pad(*b)) continue;
        const std::int64_t id = get_int(*b, "id", -1);
        if (fleet_ops::pad_free(*record, id) && !pad_claimed(team, target, id, ignore_flight))
            pads.push_back(*b);
    }
    // Squared distances order the same way as real ones and need no root. The stable sort keeps
    // pads at equal distance in building order, so the choice is repeatable.
    std::stable_sort(pads.begin(), pads.end(), [&](const Dict& a, const Dict& b) {
        return squared(cell_of(a), from) < squared(cell_of(b), from);
    });
    return pads;
}

// The callbacks hold `this`, so they may be called only while this match exists at the same
// address.
void online_match::connect_ai_flights() {
    ai_flights.dispatch = [this](std::int64_t team, const std::vector<std::int64_t>& ids,
                                 std::int64_t target, Cell cell) {
        return dispatch(team, ids, target, cell);
    };
    // Quotes a single ship from the world the seat has in view. Unlike a refused dispatch, it
    // leaves no note for the team.
    ai_flights.quote_valid = [this](std::int64_t team, std::int64_t ship, std::int64_t target) {
        const auto seat = players.find(team);
        return seat != players.end() && seat->second.campaign &&
               get_bool(online_flight_plan::quote(*seat->second.campaign, target, {ship}), "valid",
                        false);
    };
    ai_flights.pad_reserved = [this](std::int64_t team, std::int64_t planet, std::int64_t pad) {
        return pad_reserved(team, planet, pad);
    };
    ai_flights.choose_arrival = [this](std::int64_t team, std::int64_t group, Cell cell) {
        return choose_arrival(team, group, cell);
    };
}

// ---------------------------------------------------------------------------------------------
// Dispatch

bool online_match::dispatch(std::int64_t team, const std::vector<std::int64_t>& ids,
                            std::int64_t target, Cell cell, bool choose) {
    // Sends ships from the world in view. Pads and crews are checked before the first ship or
    // person is removed, so a refusal leaves the fleet where it was. The size limit applies to the
    // list as given, repeats included.
    const auto seat = players.find(team);
    if (seat == players.end() || !seat->second.campaign || !valid_world(target) || ids.empty() ||
        ids.size() > OnlineFlight::MAX_IDS) {
        return false;
    }
    campaign& c = *seat->second.campaign;
    // The ships are read from the record further down, so the campaign's current state has to be
    // written into it first.
    c.worlds->commit(c);
    const std::int64_t origin = c.worlds->current;
    const Dict quote = online_flight_plan::quote(c, target, ids);
    if (!get_bool(quote, "valid", false)) {
        latest_note[team] = get_string(quote, "reason", "");
        return false;
    }
    WorldRecord* from = c.worlds->find(origin);
    if (!from || !from->model) return false;
    std::vector<Dict> ships;
    // Repeats must go here as well: the number of ships decides how many pads are needed and how
    // many flights are made.
    for (const std::int64_t id : distinct(ids)) {
        const Dict ship = fleet_ops::get_ship(*from, id);
        if (!ship.empty()) ships.push_back(ship);
    }

    WorldRecord& to = c.worlds->ensure_world(c, target);
    std::vector<Dict> pads;
    // Pads are settled now only when the landing place is not left for arrival and the target
    // demands a platform. In the other cases the list stays empty, and the flights get the given
    // cell instead of a pad.
    if (!choose && c.worlds->landing->needs_platform(c, target)) {
        const Dict there = to.model->building_at(cell);
        const std::int64_t there_id = get_int(there, "id", -1);
        if (there.empty() || !is_pad(there) || !fleet_ops::pad_free(to, there_id) ||
            pad_reserved(team, target, there_id)) {
            latest_note[team] = tr(PAD_CHOICE_NOTE);
            return false;
        }
        // The chosen pad being free is not enough for a fleet: three ships need three free pads,
        // taken in order of distance from the chosen cell.
        pads = free_pads(team, target, cell, -1);
        if (pads.size() < ships.size()) {
            latest_note[team] = tr(FLEET_PADS_NOTE);
            return false;
        }
    }

    // The crews, all checked before anything moves.
    colony_model& m = *from->model;
    std::vector<std::vector<std::int64_t>> crews;
    for (const Dict& ship : ships) {
        const std::int64_t ship_id = get_int(ship, "id", -1);
        const std::int64_t pilot = get_int(ship, "pilot", -1);
        const Array passengers = get_array(ship, "passengers");
        std::vector<std::int64_t> crew;
        for (const Value& v : m.people) {
            const Dict* p = v.dict_ptr();
            if (!p) continue;
            const std::int64_t id = get_int(*p, "id", -1);
            const bool passenger = std::any_of(passengers.begin(), passengers.end(),
                                               [&](const Value& x) { return x.as_int(-1) == id; });
            // The crew is found by walking the people of the origin, so it comes out in their
            // order and not in the order of the ship's passenger list.
            if (id != pilot && !passenger) continue;
            if (!get_bool(*p, "aboard", false)) {
                latest_note[team] = trf("Gemi %d: Atanmış personelin gemiye binmesini bekleyin.",
                                        ship_id);
                return false;
            }
            crew.push_back(id);
        }
        // The crew must be the pilot plus one person for each passenger entry: two passengers need
        // a crew of 3. The count differs when someone is missing, when a passenger is listed twice
        // and when the pilot is also listed as a passenger.
        if (crew.size() != 1 + passengers.size()) {
            latest_note[team] =
                trf("Gemi %d: pilot ve yolcu listesi tutarsız; uçuş başlatılmadı.", ship_id);
            return false;
        }
        crews.push_back(std::move(crew));
    }

    const std::int64_t hops = get_int(quote, "hops", 0);
    const double seconds = get_float(quote, "seconds", 0.0);
    // The fleet is named after its first flight, whose id is taken from the same counter in the
    // loop: with next_flight at 7, three ships get ids 7, 8 and 9 and share group 7.
    const std::int64_t group = next_flight;
    for (std::size_t i = 0; i < ships.size(); ++i) {
        Dict ship = ships[i];
        OnlineFlight flight;
        flight.id = next_flight++;
        flight.group = group;
        flight.choose_on_arrival = choose;
        flight.team = team;
        flight.origin = origin;
        flight.target = target;
        // A ship without a known pad keeps the flight's default departure point.
        const Dict pad = m.get_building(get_int(ship, "pad_id", -1));
        if (!pad.empty()) flight.depart = to_point(cell_of(pad));
        for (const std::int64_t id : crews[i]) {
            // The predicate does two jobs: it copies the person into the flight and has the same
            // entry dropped from the origin, so nobody is present in both.
            std::erase_if(m.people.items(), [&](const Value& v) {
                const Dict* p = v.dict_ptr();
                if (!p || get_int(*p, "id", -1) != id) return false;
                flight.crew.push_back(*p);
                return true;
            });
        }
        // The fuel for the whole way is taken at departure. The quote refused any ship holding
        // less than this cost, and nothing is charged on landing.
        ship.set("fuel", get_float(ship, "fuel", 0.0) - online_flight_plan::fuel_cost(hops));
        std::erase_if(from->ships.items(), [&](const Value& v) {
            const Dict* s = v.dict_ptr();
            return s && s->same(ship);
        });
        flight.ship = ship;
        // Ship i gets the i-th nearest pad, and its cell follows that pad, so a later search for a
        // replacement starts from there.
        if (i < pads.size()) {
            flight.destination_pad = get_int(pads[i], "id", -1);
            flight.cell = OnlineFlight::clamp_cell(cell_of(pads[i]));
        } else {
            flight.cell = OnlineFlight::clamp_cell(cell);
        }
        // All ships of the fleet get the quote's time, that of the slowest one, and not their own
        // entry in "ship_seconds"; the fleet therefore arrives together.
        flight.remaining = flight.total = seconds;
        flights.push_back(flight.row());
    }
    latest_note[team] =
        trf("Uçuş başladı: %d gemi • %.0f saniye.", static_cast<std::int64_t>(ships.size()), seconds);
    // The ships are gone: the campaign's active ship must not be written back into the record.
    c.worlds->choose_parked(c);
    c.worlds->commit(c);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The step

void online_match::tick_flights(double dt) {
    // A landed flight is erased from flights inside the loop, so the loop walks a separate list.
    const Array list = flights.duplicate();
    for (const Value& v : list) {
        const Dict* row = v.dict_ptr();
        if (!row) continue;
        // This copy refers to the same entries as the row in flights. The sets below rely on that,
        // as nothing is written back.
        Dict flight = *row;
        const double total = get_float(flight, "total", 0.0);
        // Time stops at zero and the row stays, so a flight that cannot land is tried again in the
        // next step.
        const double remaining = std::max(0.0, get_float(flight, "remaining", 0.0) - dt);
        flight.set("remaining", remaining);
        // The phase follows from the time already flown: with a total of 45 and 44 remaining, 1
        // second has passed, and that is compared with TAKEOFF_SECONDS.
        if (remaining > 0.0) {
            flight.set("phase",
                       total - remaining < OnlineFlight::TAKEOFF_SECONDS ? "takeoff" : "travel");
            continue;
        }
        const std::int64_t team = get_int(flight, "team", -1);
        // The flight waits in orbit for as long as the flag is set. choose_arrival clears it, and
        // a later step then goes on to land_flight.
        if (get_bool(flight, "choose_on_arrival", false)) {
            flight.set("phase", "choose_landing");
            // Nobody else will ever choose for an AI seat's fleet.
            if (controlled_by_ai(team)) choose_arrival_for_ai(team, OnlineFlight::group_of(flight));
            continue;
        }
        // False means the flight has nowhere to come down yet; it keeps its ship and crew in the
        // row.
        if (land_flight(flight, dt)) {
            std::erase_if(flights.items(), [&](const Value& f) {
                const Dict* d = f.dict_ptr();
                return d && d->same(flight);
            });
        }
    }
}

// Looks for a pad in a fixed order: the one reserved, then another free one, then a new one on
// open ground where the target allows it. Until a pad is found the function returns false with
// ship and crew still in the flight. After that it moves them into the target's record and adds a
// landing mission; the caller removes the row.
bool online_match::land_flight(Dict& flight, double dt) {
    const std::int64_t team = get_int(flight, "team", -1);
    const auto seat = players.find(team);
    const std::int64_t target = get_int(flight, "target", -9);
    if (seat == players.end() || !seat->second.campaign || !valid_world(target)) {
        flight.set("phase", "waiting_pad");
        return false;
    }
    campaign& c = *seat->second.campaign;
    WorldRecord& record = c.worlds->ensure_world(c, target);
    colony_model& m = *record.model;
    const Cell cell = OnlineFlight::clamp_cell(cell_from(flight.get("cell")));
    const std::int64_t flight_id = get_int(flight, "id", -1);
    // True when this campaign needs a platform on the target; the ship then keeps waiting for one
    // and never comes down on open ground.
    const bool own_center = c.worlds->landing->needs_platform(c, target);

    std::int64_t destination = get_int(flight, "destination_pad", -1);
    if (destination >= 0 && !is_pad(m.get_building(destination))) {
        // The pad is gone (or never was one in this team's model): choose anew.
        destination = -1;
        flight.set("destination_pad", -1);
    }
    Dict pad;
    if (destination >= 0) {
        if (fleet_ops::pad_free(record, destination)) {
            pad = m.get_building(destination);
        } else {
            // The wait adds up over the steps in the row, and a negative dt adds nothing. Once it
            // reaches PAD_PATIENCE, the flight gives up its claim and looks for another pad in
            // this same step.
            const double waited = get_float(flight, "pad_wait", 0.0) + std::max(0.0, dt);
            flight.set("pad_wait", waited);
            if (waited < OnlineFlight::PAD_PATIENCE) {
                flight.set("phase", "waiting_pad");
                latest_note[team] = tr(WAITING_PAD_NOTE);
                return false;
            }
            destination = -1;
            flight.set("destination_pad", -1);
        }
    }
    // "pad_wait" sends a flight whose pad stayed busy to the other free pads first, even where
    // open ground would do. A flight that never waited and needs no platform goes straight to open
    // ground.
    if (pad.empty() && (own_center || destination >= 0 || has(flight, "pad_wait"))) {
        const std::vector<Dict> pads = free_pads(team, target, cell, flight_id);
        if (!pads.empty()) {
            pad = pads.front();
        } else if (own_center) {
            flight.set("phase", "waiting_pad");
            latest_note[team] = tr(WAITING_PAD_NOTE);
            return false;
        }
    }
    if (pad.empty()) {
        // Open ground: the ship makes its own pad where one can stand.
        m.enemy_controlled = false;
        for (int dy = -OnlineFlight::EXPLORE_RADIUS; dy <= OnlineFlight::EXPLORE_RADIUS; ++dy) {
            for (int dx = -OnlineFlight::EXPLORE_RADIUS; dx <= OnlineFlight::EXPLORE_RADIUS; ++dx) {
                const int x = cell.x + dx, y = cell.y + dy;
                // The map is one flat array of rows, so the bounds are tested on x and y and not
                // on the index: x = -1 in row 5 would otherwise mark the last cell of row 4.
                if (x < 0 || y < 0 || x >= colony_model::MAP_SIZE || y >= colony_model::MAP_SIZE)
                    continue;
                m.explored[static_cast<std::size_t>(y) * colony_model::MAP_SIZE +
                           static_cast<std::size_t>(x)] = 1;
            }
        }
        // The cells are written directly, so the revision is raised by hand, once for the whole
        // square.
        ++m.exploration_revision;
        Cell site;
        // Without a site the flight waits and searches again in the next step; the ground revealed
        // above stays revealed.
        if (!grid_search(cell, [&](Cell at) { return m.valid_site("launch_pad", at); }, site)) {
            flight.set("phase", "waiting_pad");
            return false;
        }
        pad = m.add_building("launch_pad", site, true);
        pad.set("online_field", true);
    }
    const std::int64_t pad_id = get_int(pad, "id", -1);
    const Cell at = cell_of(pad);
    const Vec2 spot = to_point(at);

    // The crew step out of space into this model with new ids.
    Dict ship = get_dict(flight, "ship");
    // The ship's new id comes from the campaign's shared counter, while the people below take
    // theirs from the target's model.
    const std::int64_t ship_id = c.worlds->next_ship_id++;
    const std::int64_t old_pilot = get_int(ship, "pilot", -1);
    std::map<std::int64_t, std::int64_t> renamed;
    for (const Value& v : get_array(flight, "crew")) {
        const Dict* member = v.dict_ptr();
        if (!member) continue;
        Dict person = *member;
        const std::int64_t old_id = get_int(person, "id", -1);
        const std::int64_t id = m.next_id++;
        // Ids from the origin could already belong to someone in this model. The map from old to
        // new lets the ship's lists follow: with next_id at 40, a crew of 5 and 8 becomes 40 and
        // 41, and a ship with pilot 8 gets pilot 41.
        renamed.emplace(old_id, id);
        person.set("id", id);
        person.set("x", spot.x);
        person.set("y", spot.y);
        person.set("path", Array{});
        person.set("aboard", true);
        // The comparison uses the old id, because the ship still names its pilot by it at this
        // point. The pilot is bound by "assigned_ship" and the others by "board_ship"; a leftover
        // "board_ship" is taken off the pilot.
        if (old_id == old_pilot) {
            person.set("job", "pilot");
            person.set("assigned_ship", ship_id);
            person.erase("board_ship");
        } else {
            person.set("job", "passenger");
            person.set("board_ship", ship_id);
        }
        m.people.push_back(person);
    }
    const auto pilot = renamed.find(old_pilot);
    Array passengers;
    for (const Value& p : get_array(ship, "passengers")) {
        // The passenger list keeps its order; an entry with no matching crew member is left out.
        const auto found = renamed.find(p.as_int(-1));
        if (found != renamed.end()) passengers.push_back(found->second);
    }
    ship.set("id", ship_id);
    ship.set("pilot", pilot == renamed.end() ? std::int64_t{-1} : pilot->second);
    ship.set("passengers", passengers);
    ship.set("pad_id", pad_id);
    // While this is set, online_flight_plan::quote refuses the ship, so it cannot be sent on
    // before it is down.
    ship.set("local_sortie", true);
    if (controlled_by_ai(team)) ship.set("ai_arrival", true);
    record.ships.push_back(ship);

    // The mission begins at full lift right above the pad, with home and position at the same
    // spot. Its "destination_pad" is what keeps the pad claimed after the flight row has gone.
    m.air.missions.push_back(Dict{{"ship", ship_id},
                                  {"type", get_string(ship, "type", "scout")},
                                  {"pilot", get_int(ship, "pilot", -1)},
                                  {"target", -1},
                                  {"target_kind", "ground"},
                                  {"phase", "landing"},
                                  {"landing_duration", OnlineFlight::LANDING_SECONDS},
                                  {"landing_altitude", OnlineFlight::LANDING_ALTITUDE},
                                  {"destination_pad", pad_id},
                                  {"elapsed", 0.0},
                                  {"x", spot.x},
                                  {"y", spot.y},
                                  {"home_x", spot.x},
                                  {"home_y", spot.y},
                                  {"lift", 1.0},
                                  {"height", OnlineFlight::LANDING_ALTITUDE},
                                  {"fire", 0.0},
                                  {"shots", 0}});
    // Runs after the crew, ship and mission have been added, so that vision is worked out with
    // them present.
    m.update_vision();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Landing choice

bool online_match::choose_arrival(std::int64_t team, std::int64_t group, Cell cell) {
    // The fleet is made of those flights of the group that have arrived and still wait for a
    // choice. A second call after a successful one finds none and ends in the note below. The
    // copies refer to the rows in flights, so the sets at the end of the function change those
    // rows.
    std::vector<Dict> fleet;
    for (const Value& v : flights) {
        const Dict* flight = v.dict_ptr();
        if (flight && get_int(*flight, "team", -1) == team &&
            OnlineFlight::group_of(*flight) == group &&
            get_bool(*flight, "choose_on_arrival", false) &&
            get_float(*flight, "remaining", 0.0) <= 0.0) {
            fleet.push_back(*flight);
        }
    }
    const auto seat = players.find(team);
    if (fleet.empty() || seat == players.end() || !seat->second.campaign) {
        latest_note[team] = tr("Bu filonun iniş seçimi zaten işlenmiş veya filo artık yörüngede "
                               "beklemiyor.");
        return false;
    }
    campaign& c = *seat->second.campaign;
    // One target is enough, since dispatch gives a whole group the same one.
    const std::int64_t target = get_int(fleet.front(), "target", -9);
    if (!valid_world(target)) return false;
    WorldRecord& record = c.worlds->ensure_world(c, target);
    const colony_model& m = *record.model;

    struct Site {
        Cell cell;
        std::int64_t pad = -1;
    };
    // Places for the whole fleet are gathered here before any row is changed; if one ship finds no
    // place, none of them leaves orbit.
    std::vector<Site> sites;
    const Dict there = m.building_at(cell);
    // Pointing at a pad selects a pad landing even on a target that does not demand one. Then the
    // whole fleet needs pads; it is not split between pads and open ground.
    if (c.worlds->landing->needs_platform(c, target) || (!there.empty() && is_pad(there))) {
        const std::int64_t there_id = get_int(there, "id", -1);
        if (there.empty() || !is_pad(there) || !fleet_ops::pad_free(record, there_id) ||
            pad_reserved(team, target, there_id)) {
            latest_note[team] = tr(PAD_CHOICE_NOTE);
            return false;
        }
        const std::vector<Dict> pads = free_pads(team, target, cell, -1);
        if (pads.size() < fleet.size()) {
            latest_note[team] = tr(FLEET_PADS_NOTE);
            return false;
        }
        for (std::size_t i = 0; i < fleet.size(); ++i)
            sites.push_back({cell_of(pads[i]), get_int(pads[i], "id", -1)});
    } else {
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            Cell site;
            // A cell has to be open to landing and at least SITE_SPACING, in a straight line, from
            // the sites already given to this fleet. For the first ship the list is empty and
            // all_of is true, so availability alone decides.
            const auto accept = [&](Cell at) {
                if (!c.worlds->landing->available(c, target, at)) return false;
                return std::all_of(sites.begin(), sites.end(), [&](const Site& given) {
                    return std::sqrt(static_cast<double>(squared(given.cell, at))) >=
                           OnlineFlight::SITE_SPACING;
                });
            };
            if (!grid_search(cell, accept, site)) {
                latest_note[team] =
                    tr("Bu iniş alanında bütün filoya yer yok; daha geniş bir alan seçin.");
                return false;
            }
            // A pad of -1 tells land_flight that nothing is reserved; it makes a pad near this
            // cell when the ship comes down.
            sites.push_back({site, -1});
        }
    }
    // The remaining time is already zero, so clearing the flag is enough for a later tick_flights
    // to land these ships.
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        Dict& flight = fleet[i];
        flight.set("cell", cell_pair(sites[i].cell));
        flight.set("destination_pad", sites[i].pad);
        flight.set("choose_on_arrival", false);
        flight.set("phase", "landing");
    }
    latest_note[team] = trf("İniş başladı: %d gemi.", static_cast<std::int64_t>(fleet.size()));
    return true;
}

// Tries the cell stored in the group's first row, which goes back to the dispatch, and on refusal
// the free pad nearest to it. If both fail, the flights stay in orbit and tick_flights calls again
// in the next step.
bool online_match::choose_arrival_for_ai(std::int64_t team, std::int64_t group) {
    Dict first;
    for (const Value& v : flights) {
        const Dict* flight = v.dict_ptr();
        if (flight && get_int(*flight, "team", -1) == team &&
            OnlineFlight::group_of(*flight) == group) {
            first = *flight;
            break;
        }
    }
    if (first.empty()) return false;
    const Cell cell = cell_from(first.get("cell"));
    if (choose_arrival(team, group, cell)) return true;
    const std::vector<Dict> pads = free_pads(team, get_int(first, "target", -9), cell, -1);
    return !pads.empty() && choose_arrival(team, group, cell_of(pads.front()));
}

// The pad is cleared because its id belongs to the old team's model and could be some other
// building in the new one. The cell is kept, so the landing still aims at the same area, and crew
// ids need no change as they are replaced on landing.
void online_match::hand_over_flights(std::int64_t from, std::int64_t to) {
    for (Value& v : flights) {
        Dict* flight = v.dict_ptr();
        if (!flight || get_int(*flight, "team", -1) != from) continue;
        flight->set("team", to);
        flight->set("destination_pad", -1);
    }
}

// ---------------------------------------------------------------------------------------------
// Viewing and refuel

bool online_match::can_view(std::int64_t team, std::int64_t planet) const {
    // The home world can be watched even with nothing left on it. Elsewhere the team needs a ship
    // or a person of its own with hp above zero; a missing hp counts as alive.
    const auto seat = players.find(team);
    if (seat == players.end()) return false;
    if (planet == seat->second.home) return true;
    const WorldRecord* record = find_record(players, team, planet);
    if (!record || !record->model) return false;
    for (const Value& v : record->ships) {
        const Dict* ship = v.dict_ptr();
        if (ship && get_float(*ship, "hp", 1.0) > 0.0) return true;
    }
    // People who carry a "net_key" do not count as the team's own presence.
    for (const Value& v : record->model->people) {
        const Dict* p = v.dict_ptr();
        if (p && !has(*p, "net_key") && get_float(*p, "hp", 100.0) > 0.0) return true;
    }
    return false;
}

// Fills the ships in the order given until the station runs dry, so earlier ids have priority.
// Messages go to the note of the model in view, not to latest_note as for flights.
bool online_match::refuel_orbit(std::int64_t team, const std::vector<std::int64_t>& ids) {
    const auto seat = players.find(team);
    if (seat == players.end() || !seat->second.campaign) return false;
    campaign& c = *seat->second.campaign;
    colony_model& m = c.colony();
    const std::int64_t planet = c.worlds->current;
    const auto station = stations.find(planet);
    // The first world index, -1, is refused even before the station entry is looked at.
    if (planet < 0 || station == stations.end() || !station->second.orbital_station) {
        m.note = tr("Bu gezegenin yörüngesinde yakıt istasyonu yok.");
        return false;
    }
    if (ids.empty()) {
        m.note = tr("Yakıt ikmali için önce gemileri seçin.");
        return false;
    }
    double left = station->second.fuel;
    if (left <= 0.0) {
        m.note = tr("Yörünge istasyonunun yakıt deposu boş.");
        return false;
    }
    // The amounts are read from the record, so the campaign's current state must be in it before
    // the tanks are measured.
    c.worlds->commit(c);
    WorldRecord* record = c.worlds->find(planet);
    if (!record) return false;
    // At engine 3 the extra is 4 * 2 = 8, which makes 24 for a cargo ship and 18 for the others;
    // an engine below 1 adds nothing.
    const double extra =
        TANK_PER_ENGINE * static_cast<double>(std::max<std::int64_t>(0, c.engine - 1));
    std::int64_t filled = 0;
    double loaded = 0.0;
    for (const std::int64_t id : distinct(ids)) {
        Dict ship = fleet_ops::get_ship(*record, id);
        if (ship.empty()) continue;
        const double capacity =
            (get_string_view(ship, "type", "") == "cargo" ? CARGO_TANK : OTHER_TANK) + extra;
        const double fuel = get_float(ship, "fuel", 0.0);
        // The smaller of free tank space and remaining stock: with a capacity of 20, 15 in the
        // tank and 3 left, the ship gets 3 and the next one nothing. A tank above its capacity
        // gives 0 and is not drained.
        const double amount = std::min(std::max(0.0, capacity - fuel), left);
        if (amount <= 0.0) continue;
        ship.set("fuel", fuel + amount);
        // The active ship's fuel is also held by the campaign. Left at the old amount, it would
        // overwrite the refuel at the next commit.
        if (id == c.active_ship_id) c.ship_fuel = fuel + amount;
        left -= amount;
        loaded += amount;
        ++filled;
    }
    if (filled == 0) {
        m.note = tr("Seçili gemilerin yakıt depoları zaten dolu.");
        return false;
    }
    // The stock is lowered only here, after all ships are served and at least one took fuel. It is
    // stored before station_import so that the call runs with the new amount in place.
    station->second.fuel = left;
    station_import(c);
    m.note = trf("%d gemiye %.1f yakıt yüklendi. Yörünge deposunda %.1f yakıt kaldı.", filled, loaded,
                 left);
    return true;
}

}  // namespace vortana
