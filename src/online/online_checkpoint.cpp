// online_match::checkpoint and restore: the match as one record and back. Restore reads the
// whole record into new seats before it touches the match, so a damaged record changes nothing.
#include "online/online_checkpoint.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"
#include "online/online_match.hpp"
#include "simulation/geometry.hpp"

namespace vortana {
namespace {

// The campaign's technology levels as the checkpoint names them.
struct LevelField {
    // The same table drives saving and restoring, so a row added here is both written and read.
    // When a record lacks a key, restore keeps the level the new campaign starts with.
    std::string_view key;
    std::int64_t campaign::* member;
};
constexpr std::array<LevelField, 5> LEVELS = {{{"weapon", &campaign::weapon},
                                               {"armor", &campaign::armor},
                                               {"engine", &campaign::engine},
                                               {"reactor", &campaign::reactor},
                                               {"teleportation", &campaign::teleportation}}};
// Levels, cursors and counts read back are kept within these bounds: the rules do arithmetic
// on them, and a damaged file may hold any number.
constexpr std::int64_t MAX_LEVEL = 1000;
// Bounds elapsed time, offline time and the raid timer; a billion seconds is a little under 32
// years.
constexpr double MAX_SECONDS = 1e9;
// Two to the 53rd: up to here a double holds each whole number exactly, so an account number
// survives a reader that keeps JSON numbers as doubles.
constexpr std::int64_t MAX_ACCOUNT = std::int64_t{1} << 53;
constexpr std::int64_t MAX_CURSOR = 1'000'000'000;

// Marked with N_ for the translators and translated by trf where it is used; %d takes the number
// of people set down.
constexpr const char* ORPHANS_NOTE =
    N_("Önceki kayıtta gemi bağlantısı kopan %d yolcu, bulundukları gezegende yüzeye çıkarıldı.");

bool is_pad(const Dict& row) {
    return get_string_view(row, "kind", "") == "launch_pad";
}

// A list without proxies; launch pads stay when `keep_pads`, for the ids flights refer to.
Array without_proxies(const Array& rows, bool keep_pads) {
    // A row is a proxy when it carries `net_key`. Values that are not dictionaries are copied as
    // they stand.
    Array out;
    out.reserve(rows.size());
    for (const Value& v : rows) {
        const Dict* row = v.dict_ptr();
        if (row && has(*row, "net_key") && !(keep_pads && is_pad(*row))) continue;
        out.push_back(v);
    }
    return out;
}

// Reads a dictionary key as a whole number within low and high, both included; nullopt for
// anything else.
std::optional<std::int64_t> whole_key(std::string_view text, std::int64_t low, std::int64_t high) {
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end check refuses trailing text: "2x" parses as 2 but stops before the x. An empty key,
    // a leading space or a plus sign fails in from_chars itself. "02" does pass as 2, so callers
    // store with insert_or_assign.
    if (error != std::errc{} || end != text.data() + text.size() || n < low || n > high)
        return std::nullopt;
    return n;
}

// An absent entry gives `def`, and the default is clamped like a stored value. `low` must not
// exceed `high`, or std::clamp is undefined.
std::int64_t clamped_int(const Dict& d, Key key, std::int64_t def, std::int64_t low,
                         std::int64_t high) {
    return std::clamp(get_int(d, key, def), low, high);
}

double clamped_seconds(const Dict& d, Key key, double def) {
    const double x = get_float(d, key, def);
    // The finite test has to come first, because std::clamp hands a NaN straight back. `def` is
    // returned unclamped, so callers pass one that is already in range.
    return std::isfinite(x) ? std::clamp(x, 0.0, MAX_SECONDS) : def;
}

// A deep copy of the entry when it is of the kind asked for, else a new empty one.
Dict map_of(const Dict& d, Key key) {
    return get_dict(d, key).duplicate_deep();
}
Array list_of(const Dict& d, Key key) {
    return get_array(d, key).duplicate_deep();
}

// A passenger here is someone who is not the pilot, is marked aboard, and whose job is riding or
// still boarding.
bool is_passenger(const Dict& p) {
    if (get_string_view(p, "role", "") == "pilot" || !get_bool(p, "aboard", false)) return false;
    const std::string_view job = get_string_view(p, "job", "");
    return job == "passenger" || job == "boarding";
}

bool lists_id(const Array& ids, std::int64_t id) {
    return std::any_of(ids.begin(), ids.end(), [id](const Value& v) { return v.as_int(-1) == id; });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Checkpoint

MatchCheckpoint online_match::checkpoint() {
    Dict seats;
    for (auto& [team, player] : players) {
        campaign& c = *player.campaign;
        // Commit comes before the records are read, so whatever it writes into them is part of the
        // checkpoint.
        c.worlds->commit(c);
        Dict records;
        for (const auto& [index, record] : c.worlds->records) {
            // A world without a model is left out. Restore refuses a seat with no worlds at all,
            // and with it the whole record.
            if (!record.model) continue;
            // The filtered lists are set after data() has been taken, so they are the ones that
            // stand in the record. The model's own lists keep their proxies, since without_proxies
            // builds new arrays.
            Dict model = record.model->data();
            model.set("buildings", without_proxies(record.model->buildings, true));
            model.set("people", without_proxies(record.model->people, false));
            model.set("attackers", without_proxies(record.model->attackers, false));
            model.set("air_transports", without_proxies(record.model->defense.transports, false));
            records.set(Key::runtime(std::to_string(index)),
                        Dict{{"model", std::move(model)},
                             {"stock", record.stock},
                             {"ships", record.ships},
                             {"ship_jobs", record.ship_jobs},
                             {"colonized", record.colonized}});
        }
        Dict levels;
        for (const LevelField& level : LEVELS)
            levels.set(Key(level.key), c.*level.member);
        // Team numbers become text because JSON object keys are strings; restore turns them back
        // with whole_key. A seat without an AI context stores an empty `site_searches`.
        seats.set(Key::runtime(std::to_string(team)),
                  Dict{{"account", player.account},
                       {"home", player.home},
                       {"name", player.name},
                       {"bot", player.bot},
                       {"defeated", player.defeated},
                       {"ai_controlled", player.ai_controlled},
                       {"offline_seconds", player.offline_seconds},
                       {"ai_state",
                        Dict{{"raid", player.raid},
                             {"target_cursor", player.raid_target_cursor},
                             {"site_searches", player.ai_context ? player.ai_context->site_searches
                                                                 : Dict{}}}},
                       {"records", std::move(records)},
                       {"levels", std::move(levels)},
                       {"research", c.research_queue},
                       {"sector", c.sector_state.data()},
                       {"ownership", c.ownership.data()},
                       {"next_ship", c.worlds->next_ship_id},
                       {"current", c.worlds->current}});
    }
    // Stations are kept by world index beside the players, not inside a seat, since they belong to
    // the match.
    Dict saved_stations;
    for (const auto& [index, station] : stations) {
        saved_stations.set(Key::runtime(std::to_string(index)),
                           Dict{{"fuel", station.fuel},
                                {"orbital_station", station.orbital_station},
                                {"station_build", station.station_build}});
    }
    // One deep copy at the end: the record must not change with the live match.
    Dict out{{"version", CHECKPOINT_VERSION},
             {"last_capture", last_capture},
             {"room", room_id},
             {"elapsed", elapsed},
             {"winner", winner},
             {"cooperative", cooperative},
             {"flights", flights},
             {"next_flight", next_flight},
             {"players", std::move(seats)},
             {"stations", std::move(saved_stations)}};
    return out.duplicate_deep();
}

// ---------------------------------------------------------------------------------------------
// Restore

namespace {

// One team entry read into a new seat; nullopt when any part of it cannot be read.
std::optional<MatchPlayer> read_seat(std::int64_t team, const Dict& entry, const Clock& clock) {
    // Builds a complete seat without touching the match. The home world must be among the saved
    // records, so an empty set can be refused at once.
    const Dict* saved_records = entry.get("records").dict_ptr();
    if (!saved_records || saved_records->empty()) return std::nullopt;

    auto c = std::make_shared<online_campaign>(clock);
    // Whatever worlds the new campaign starts with are dropped, so that only saved ones remain.
    c->worlds->records.clear();
    // World indexes run from -1 to 3. A home of 7 becomes 3, and the check after the loop then
    // refuses the seat if there is no record for world 3.
    c->home_planet = clamped_int(entry, "home", -1, -1, 3);
    c->account_id = clamped_int(entry, "account", 0, 0, MAX_ACCOUNT);

    for (const auto& [key, value] : *saved_records) {
        const std::optional<std::int64_t> index = whole_key(key, -1, 3);
        const Dict* block = value.dict_ptr();
        if (!index || !block) return std::nullopt;
        auto m = std::make_shared<colony_model>(clock);
        if (!m->restore(block->get("model"))) return std::nullopt;
        // Set after the model's own restore, so a value in the saved model cannot replace them.
        // The team comes from the seat's key, not from the model.
        m->faction_id = team;
        m->world_index = static_cast<int>(*index);
        m->suppress_replies = true;
        m->online_authority = true;
        WorldRecord record;
        record.model = std::move(m);
        record.stock = map_of(*block, "stock");
        record.ships = list_of(*block, "ships");
        record.ship_jobs = list_of(*block, "ship_jobs");
        record.colonized = get_bool(*block, "colonized", false);
        // Normalizing needs both ship lists in place, and it must happen before the record is
        // moved into the map.
        fleet_ops::normalize(record);
        c->worlds->records.insert_or_assign(*index, std::move(record));
    }

    // Every seat starts with its home world and never loses the record; the match's rules
    // take it as there.
    if (!c->worlds->records.contains(c->home_planet)) return std::nullopt;

    const Dict levels = get_dict(entry, "levels");
    // Each level falls back to the new campaign's own value and stays within 0 and MAX_LEVEL: a
    // stored 5000 becomes 1000, a stored -3 becomes 0.
    for (const LevelField& level : LEVELS)
        (*c).*level.member = clamped_int(levels, Key(level.key), (*c).*level.member, 0, MAX_LEVEL);
    c->research_queue = list_of(entry, "research");
    // Sector and ownership are restored only from a dictionary; otherwise the new campaign's own
    // state stands. The deep copies keep the campaign apart from the caller's record.
    if (const Value& sector = entry.get("sector"); sector.is_dict())
        c->sector_state.restore(sector.duplicate_deep());
    if (const Value& ownership = entry.get("ownership"); ownership.is_dict())
        c->ownership.restore(ownership.duplicate_deep());
    c->worlds->next_ship_id =
        clamped_int(entry, "next_ship", 2, 2, colony_model::MAX_RECORD_ID);

    // The world in view falls back to home, which is known to have a record by now, so the `at`
    // below cannot throw.
    std::int64_t current = clamped_int(entry, "current", c->home_planet, -1, 3);
    if (!c->worlds->records.contains(current)) current = c->home_planet;
    // The campaign and the world record share one model, so a change through either is seen by
    // both. The pointer and both index fields are set before bind is called.
    c->colony_model_ptr = c->worlds->records.at(current).model;
    c->worlds->current = current;
    c->current_location = current;
    c->worlds->bind(*c, current);

    MatchPlayer seat;
    seat.campaign = c;
    // Home and account are taken from the campaign, where they are already clamped, so seat and
    // campaign agree.
    seat.home = c->home_planet;
    seat.name = get_string(entry, "name", "");
    seat.account = c->account_id;
    seat.bot = get_bool(entry, "bot", false);
    seat.ai_controlled = get_bool(entry, "ai_controlled", false);
    seat.offline_seconds = clamped_seconds(entry, "offline_seconds", 0.0);
    seat.defeated = get_bool(entry, "defeated", false);
    // The AI context is made new; of its contents only `site_searches` comes back from the record.
    seat.ai_context = std::make_shared<faction_colony>(clock);
    const Dict ai_state = get_dict(entry, "ai_state");
    seat.raid = clamped_seconds(ai_state, "raid", 0.0);
    seat.raid_target_cursor = clamped_int(ai_state, "target_cursor", 0, 0, MAX_CURSOR);
    seat.ai_context->site_searches = map_of(ai_state, "site_searches");
    return seat;
}

}  // namespace

// Rebuilds the match from a checkpoint. It returns false, with the match unchanged, when the
// version differs or a player, flight or station entry cannot be read.
bool online_match::restore(const Value& state) {
    const Dict* saved = state.dict_ptr();
    if (!saved || get_string_view(*saved, "version", "") != CHECKPOINT_VERSION) return false;
    const Dict* saved_players = saved->get("players").dict_ptr();
    if (!saved_players) return false;

    // Everything is read aside first; the match changes only once all of it has been read.
    std::map<std::int64_t, MatchPlayer> seats;
    // One unreadable seat refuses the whole record. Valid keys run from 0 to MAX_SEATS - 1.
    for (const auto& [key, value] : *saved_players) {
        const std::optional<std::int64_t> team =
            whole_key(key, 0, static_cast<std::int64_t>(MAX_SEATS) - 1);
        const Dict* entry = value.dict_ptr();
        if (!team || !entry) return false;
        std::optional<MatchPlayer> seat = read_seat(*team, *entry, *clock_);
        if (!seat) return false;
        seats.insert_or_assign(*team, std::move(*seat));
    }

    const Value& saved_flights = saved->get("flights");
    // Missing flights mean none are under way, but any other kind of value refuses the record.
    // get_array alone would read it as an empty list and quietly drop the flights.
    if (!saved_flights.is_null() && !saved_flights.is_array()) return false;
    Array restored_flights;
    std::int64_t highest_flight = 0;
    for (const Value& v : get_array(*saved, "flights")) {
        const Dict* flight = v.dict_ptr();
        if (!flight) return false;
        restored_flights.push_back(flight->duplicate_deep());
        // The highest id is tracked so that new flights cannot reuse one. The clamp stops one
        // short of MAX_RECORD_ID, so adding 1 later stays within the limit.
        highest_flight = std::max(highest_flight,
                                  std::clamp<std::int64_t>(get_int(*flight, "id", 0), 0,
                                                           colony_model::MAX_RECORD_ID - 1));
    }

    std::map<std::int64_t, Station> restored_stations;
    for (const auto& [key, value] : get_dict(*saved, "stations")) {
        const std::optional<std::int64_t> index = whole_key(key, -1, 3);
        const Dict* saved_station = value.dict_ptr();
        if (!index || !saved_station) return false;
        Station station;
        const double fuel = get_float(*saved_station, "fuel", 0.0);
        // Fuel that is negative or not finite becomes 0; no upper bound is applied here.
        station.fuel = std::isfinite(fuel) ? std::max(0.0, fuel) : 0.0;
        station.orbital_station = get_bool(*saved_station, "orbital_station", false);
        station.station_build = map_of(*saved_station, "station_build");
        restored_stations.insert_or_assign(*index, std::move(station));
    }

    // -1 stands for no winner yet.
    const std::int64_t saved_winner = get_int(*saved, "winner", -1);

    // From here on there is no failing return, so the live fields can be replaced one after
    // another.
    last_capture = map_of(*saved, "last_capture");
    players = std::move(seats);
    room_id = get_string(*saved, "room", "");
    elapsed = clamped_seconds(*saved, "elapsed", 0.0);
    // Must follow the assignment of `players`: a winner counts only if that team has a seat in the
    // restored match.
    winner = players.contains(saved_winner) ? saved_winner : -1;
    cooperative = get_bool(*saved, "cooperative", false);
    flights = std::move(restored_flights);
    // The larger of the stored counter and the highest id plus one wins. With flights 4 and 9 and
    // a stored counter of 6, the next flight gets 10.
    next_flight = std::max(clamped_int(*saved, "next_flight", 1, 1, colony_model::MAX_RECORD_ID),
                           highest_flight + 1);
    stations = std::move(restored_stations);
    // Notes, damage references and proxy memory describe the match that was here before and must
    // not carry over.
    latest_note.clear();
    damage_refs.clear();
    proxy_memory_.clear();
    // A record without stations gets them through station_export, run on the campaign of seat 0 if
    // that seat exists.
    if (stations.empty()) {
        if (const auto first = players.find(0); first != players.end())
            station_export(*first->second.campaign);
    }
    // Passengers are put right first, so sync_proxies works from people and flights in their final
    // places.
    recover_orphan_passengers();
    sync_proxies();
    return true;
}

void online_match::recover_orphan_passengers() {
    // 1. Passengers left behind on the origin world go back into their flight.
    for (Value& fv : flights) {
        // The first pass takes people off the surface into their flights, so the second pass sees
        // only those no flight has claimed. Ship, passengers and crew are edited apart and set
        // back into the flight at the end.
        Dict* flight = fv.dict_ptr();
        if (!flight) continue;
        // The default is -9 because -1 is a valid world index; a flight without an origin must not
        // be taken as coming from that world.
        WorldRecord* origin = record_of(get_int(*flight, "team", -1), get_int(*flight, "origin", -9));
        if (!origin || !origin->model) continue;
        Dict ship = get_dict(*flight, "ship");
        Array passengers;
        for (const Value& id : get_array(ship, "passengers"))
            passengers.push_back(id.as_int(-1));
        Array crew = get_array(*flight, "crew");
        const std::int64_t ship_id = get_int(ship, "id", -1);
        // The predicate does the move as well: it adds the person to the flight and then returns
        // true, which erases the surface row. Pilots and people bound for another ship stay.
        std::erase_if(origin->model->people.items(), [&](const Value& v) {
            const Dict* p = v.dict_ptr();
            if (!p || get_string_view(*p, "role", "") == "pilot" || !get_bool(*p, "aboard", false) ||
                get_int(*p, "board_ship", -1) != ship_id)
                return false;
            const std::int64_t id = get_int(*p, "id", -1);
            // The defaults differ, -1 for the person and -2 for the crew entry, so two rows
            // without an id do not count as the same person.
            const bool in_crew = std::any_of(crew.begin(), crew.end(), [id](const Value& c) {
                return c.is_dict() && get_int(c.as_dict(), "id", -2) == id;
            });
            // Crew and passenger ids are checked separately, since either list may already hold
            // the person; nobody is entered twice.
            if (!in_crew) crew.push_back(v);
            if (!lists_id(passengers, id)) passengers.push_back(id);
            return true;
        });
        ship.set("passengers", passengers);
        flight->set("ship", ship);
        flight->set("crew", crew);
    }

    // 2. Passengers of a ship that is neither on the surface nor flying from there stand down.
    for (auto& [team, player] : players) {
        // Counted over all the team's worlds, so the player gets one note with the total.
        std::int64_t set_down = 0;
        for (auto& [index, record] : player.campaign->worlds->records) {
            if (!record.model) continue;
            colony_model& m = *record.model;
            // Named again for the lambda, which cannot capture structured bindings in C++20.
            const auto& world = record;
            const auto& team_key = team;
            const auto& world_index = index;
            // A ship counts as here when it stands on this world or when a flight of this team set
            // out from this world with it.
            const auto ship_here = [&](std::int64_t id) {
                if (!find_ship(world.ships, id).empty()) return true;
                return std::any_of(flights.begin(), flights.end(), [&](const Value& v) {
                    const Dict* f = v.dict_ptr();
                    return f && get_int(*f, "team", -1) == team_key &&
                           get_int(*f, "origin", -9) == world_index &&
                           get_int(get_dict(*f, "ship"), "id", -2) == id;
                });
            };
            for (Value& v : m.people) {
                Dict* p = v.dict_ptr();
                if (!p || !is_passenger(*p) || ship_here(get_int(*p, "board_ship", -1))) continue;
                // The stored position may lie at the ship, so the model is asked for a free cell
                // for it.
                const Cell cell = m.free_cell(round_to_cell(point_of(*p)));
                p->set("x", static_cast<double>(cell.x));
                p->set("y", static_cast<double>(cell.y));
                p->set("aboard", false);
                p->set("job", "idle");
                // Path, target and ship link are cleared together, so the person does not go on
                // towards a ship that is gone. With `aboard` false, is_passenger no longer picks
                // the row on a later restore.
                p->set("path", Array{});
                p->set("target", -1);
                p->erase("board_ship");
                ++set_down;
            }
            m.update_vision();
        }
        // restore has cleared the old notes by now, so a team gets this one only if someone was
        // set down.
        if (set_down > 0) latest_note[team] = trf(ORPHANS_NOTE, set_down);
    }
}

}  // namespace vortana
