// online_match::view: one team's record of one planet, filtered to what it has explored.
#include "online/online_team_view.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "campaign/colony_worlds.hpp"
#include "core/format.hpp"
#include "core/json.hpp"
#include "online/online_flights.hpp"
#include "online/online_match.hpp"
#include "simulation/geometry.hpp"

namespace vortana {
namespace {

// The ledger events a team's conquest list shows.
constexpr std::array<std::string_view, 4> CONQUEST_KINDS = {"bot_conquest", "human_conquest",
                                                            "colony_reclaimed", "center_captured"};
// Flight fields the view copies as they are; group and the departure have defaults.
constexpr std::array<std::string_view, 6> FLIGHT_FIELDS = {"id",        "origin", "target",
                                                           "remaining", "total",  "phase"};
// Stands in for a beam's missing target_lift, while a missing lift counts as 0, so a beam row
// without either field rises from 0 at its start to 15 at its end.
constexpr double DEFAULT_TARGET_LIFT = 15.0;
constexpr std::string_view DEFAULT_PROFILE = "ship";

// The one exploration test behind the attackers, aircraft, lasers and beams, so they all appear
// and vanish by the same rounding of a position to a cell.
bool known_point(const colony_model& m, Vec2 p) {
    return m.known(round_to_cell(p));
}

// Rows of a list whose rounded position the team has explored.
Array on_known_cells(const colony_model& m, const Array& rows) {
    Array out;
    out.reserve(rows.size());
    for (const Value& v : rows) {
        const Dict* row = v.dict_ptr();
        // Rows that are not dicts are dropped. The row itself is passed on, not a copy, because
        // the copy memory later recognises it by identity with the source it kept.
        if (row && known_point(m, point_of(*row))) out.push_back(v);
    }
    return out;
}

// Every building but the proxies on cells the team has not explored.
Array visible_buildings(const colony_model& m) {
    Array out;
    out.reserve(m.buildings.size());
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b) continue;
        // Only a building with a net_key is tested against the explored cells; one without it is
        // shown wherever it stands.
        if (has(*b, "net_key") && !m.known(round_to_cell(point_of(*b)))) continue;
        out.push_back(v);
    }
    return out;
}

// A copy of a person with `moving` (the path was not empty) and an empty `path`.
Value person_copy(const Value& v) {
    const Dict* p = v.dict_ptr();
    // A row that is not a dict is copied whole and gets neither field; same_person falls back to a
    // plain comparison for the same case.
    if (!p) return v.duplicate_deep();
    Dict row;
    row.reserve(p->size() + 1);
    bool moving = false;
    // The source's key order is kept, because same_person walks both dicts side by side. A
    // "moving" field already in the source is copied here and overwritten after the loop.
    for (const auto& [key, field] : *p) {
        if (key == "path") {
            const Array* path = field.array_ptr();
            // A path that is not a list counts as no path, so the person is shown as standing.
            moving = path && !path->empty();
            row.set("path", Array{});
        } else {
            row.set(Key::runtime(key), field.duplicate_deep());
        }
    }
    // A missing path is added before "moving"; same_person expects the two in this order at the
    // end of the copy.
    if (!p->has("path")) row.set("path", Array{});
    row.set("moving", moving);
    return row;
}

Value deep_copy(const Value& v) {
    return v.duplicate_deep();
}

// Whether `copy` holds what a copy of `source` made now would hold: the same types, texts and
// numbers, keys in the same order. (Value's own comparison takes 1 and 1.0 as equal.)
bool same_content(const Value& copy, const Value& source, int depth = 0) {
    if (copy.type() != source.type()) return false;
    if (const Array* s = source.array_ptr()) {
        const Array& c = *copy.array_ptr();
        // At the depth limit the answer is "different", which bounds the recursion and costs no
        // more than a fresh copy. The equal sizes checked here also keep the side-by-side walk
        // below from running past the end.
        if (depth >= MAX_VALUE_DEPTH || c.size() != s->size()) return false;
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (!same_content(c[i], (*s)[i], depth + 1)) return false;
        }
        return true;
    }
    if (const Dict* s = source.dict_ptr()) {
        const Dict& c = *copy.dict_ptr();
        if (depth >= MAX_VALUE_DEPTH || c.size() != s->size()) return false;
        auto mine = c.begin();
        for (const auto& [key, value] : *s) {
            // Keys are compared by position, so two dicts with the same fields in another order
            // count as different.
            if (mine->key() != key || !same_content(mine->value(), value, depth + 1)) return false;
            ++mine;
        }
        return true;
    }
    return copy.identical(source);
}

// Whether `copy` is what person_copy would make of `source` now.
bool same_person(const Value& copy, const Value& source) {
    // Lets a walking person keep the last copy while only the path changes: going from five steps
    // to three still matches, since the copy holds an empty path and moving = true. When the last
    // step goes, moving turns false and a new copy is made. This must follow person_copy exactly;
    // a field treated differently there has to be treated the same way here.
    const Dict* p = source.dict_ptr();
    const Dict* c = copy.dict_ptr();
    if (!p || !c) return same_content(copy, source);
    const bool has_path = p->has("path");
    const bool has_moving = p->has("moving");
    // The copy has one more field for each of "path" and "moving" that the source lacks. A source
    // with only id and x has 2 fields and its copy 4; a source with id, x and path has 3 and its
    // copy also 4.
    if (c->size() != p->size() + (has_path ? 0 : 1) + (has_moving ? 0 : 1)) return false;
    const Array* path = p->get("path").array_ptr();
    const Value moving(path && !path->empty());
    const auto empty_list = [](const Value& v) {
        const Array* a = v.array_ptr();
        return a && a->empty();
    };
    auto mine = c->begin();
    for (const auto& [key, field] : *p) {
        if (mine->key() != key) return false;
        if (key == "path") {
            if (!empty_list(mine->value())) return false;
        } else if (key == "moving") {
            if (!mine->value().identical(moving)) return false;
        } else if (!same_content(mine->value(), field, 1)) {
            return false;
        }
        ++mine;
    }
    // After the loop only the added fields are left in the copy: the empty path first, if the
    // source had none, then moving.
    if (!has_path) {
        if (mine->key() != "path" || !empty_list(mine->value())) return false;
        ++mine;
    }
    return has_moving || (mine->key() == "moving" && mine->value().identical(moving));
}

// The rows' copies, those made for the last view where they still stand.
template <class Make, class Matches>
Array copies(TeamViewMemory::Rows& memory, const Array& rows, Make make, Matches matches) {
    Array out;
    out.reserve(rows.size());
    for (const Value& v : rows)
        out.push_back(memory.copy_of(v, make, matches));
    // Makes this pass's copies the ones the next view searches and puts the cursor back to the
    // start. Without it the next view would go on from a stale position in an older list.
    memory.finish();
    return out;
}

// The copy of a container: the last one while it still stands, or while it equals a container
// made afresh (or touched) since.
Value kept_copy(TeamViewMemory::Copy& c, const Value& value) {
    // The cheap case: the same source as before, with neither it nor the copy changed, so no
    // contents are compared.
    if (c.holds(value)) return c.copy;
    // The copy's own marks are checked first, since it was handed out in earlier views and may
    // have been altered there. On a match the new container becomes the source, so the next call
    // can succeed on the cheap test above.
    if (c.copy_marks.unchanged() && same_content(c.copy, value)) {
        c.source = value;
        c.source_marks.record(value);
        return c.copy;
    }
    c.take(value, value.duplicate_deep());
    return c.copy;
}

// The copy of one model entry, as kept_copy; the model makes some entries afresh for every
// snapshot.
Value entry_copy(TeamViewMemory::World& memory, const std::string& key, const Value& value) {
    // Numbers, texts and other plain values need no memory and go into the view as they are.
    if (!value.is_array() && !value.is_dict()) return value;
    auto found = std::find_if(memory.entries.begin(), memory.entries.end(),
                              [&](const auto& entry) { return entry.first == key; });
    if (found == memory.entries.end()) {
        memory.entries.emplace_back(key, TeamViewMemory::Copy{});
        // Adding to the vector may move its entries and invalidates the earlier iterator, so the
        // new entry is fetched again from the end.
        found = std::prev(memory.entries.end());
    }
    return kept_copy(found->second, value);
}

// The explored list of the last view while the model's explored cells are the same.
Value explored_copy(TeamViewMemory::World& memory, const colony_model& m, const Value& made) {
    // The cells are compared rather than the list, because the list arrives newly built each time.
    // When they match, the new list is dropped and the earlier one returned.
    if (memory.explored_marks.unchanged() && memory.explored_cells == m.explored) {
        return memory.explored;
    }
    memory.explored_cells = m.explored;
    memory.explored = made;
    memory.explored_marks.record(made);
    return made;
}

// The text of a shooter's identity: the number as written, whatever its type.
std::string id_text(std::int64_t team, const Value& id) {
    // The team prefix keeps equal ids of different shooters apart: id 7 becomes "1:7" for team 1
    // and "2:7" for team 2. A text id is put in without quotes.
    return format("%d:", team) + (id.is_string() ? id.as_string("") : to_json(id));
}

Array pair_of(Vec2 p) {
    return pair(p.x, p.y);
}

// The lines come from the shooter's model m, but the exploration test uses the viewer's model,
// shown. A line is kept or dropped by its starting point alone.
void add_lasers(Array& out, const colony_model& shown, std::int64_t viewer, std::int64_t shooter,
                const colony_model& m) {
    for (const Value& v : m.laser_lines) {
        const Array* line = v.array_ptr();
        if (!line || line->size() < 2) continue;
        const Vec2 a = point_of_pair(line->at(0));
        if (!known_point(shown, a)) continue;
        // A line without a third element is identified by its starting point instead.
        const Value& id = line->size() > 2 ? line->at(2) : line->at(0);
        out.push_back(Dict{{"a", pair_of(a)},
                           {"b", pair_of(point_of_pair(line->at(1)))},
                           {"id", id_text(shooter, id)},
                           {"enemy", shooter != viewer}});
    }
}

void add_beams(Array& out, const colony_model& shown, std::int64_t viewer, std::int64_t shooter,
               const Array& beams) {
    for (const Value& v : beams) {
        const Dict* beam = v.dict_ptr();
        if (!beam) continue;
        const Vec2 a = point_of_pair(beam->get("from"));
        if (!known_point(shown, a)) continue;
        // A beam lacking these fields still gets identities, with shot 0 and source -1; for
        // shooter 2 they read "2:0" and "2:-1".
        const Value* shot = beam->find("shot");
        const Value* source = beam->find("source_id");
        out.push_back(Dict{{"a", pair_of(a)},
                           {"b", pair_of(point_of_pair(beam->get("to")))},
                           {"ah", get_float(*beam, "lift", 0.0)},
                           {"bh", get_float(*beam, "target_lift", DEFAULT_TARGET_LIFT)},
                           {"profile", get_string(*beam, "profile", DEFAULT_PROFILE)},
                           {"shot", id_text(shooter, shot ? *shot : Value(0))},
                           {"source_id", id_text(shooter, source ? *source : Value(-1))},
                           {"enemy", shooter != viewer}});
    }
}

Array flight_rows(const Array& flights, std::int64_t team) {
    Array out;
    for (const Value& v : flights) {
        const Dict* f = v.dict_ptr();
        // Only the team's own flights are listed; a flight without a team counts as team -1.
        if (!f || get_int(*f, "team", -1) != team) continue;
        Dict row;
        for (std::string_view field : FLIGHT_FIELDS)
            row.set(Key::runtime(field), f->get(Key::runtime(field)).duplicate_deep());
        row.set("group", OnlineFlight::group_of(*f));
        // Of the ship only the id and type are sent, not its whole record.
        const Dict ship = get_dict(*f, "ship");
        row.set("ship_id", ship.get("id"));
        row.set("ship_type", ship.get("type"));
        row.set("choose_on_arrival", get_bool(*f, "choose_on_arrival", false));
        row.set("depart_x", get_float(*f, "depart_x", OnlineFlight::UNKNOWN_DEPARTURE));
        row.set("depart_y", get_float(*f, "depart_y", OnlineFlight::UNKNOWN_DEPARTURE));
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace

// Not a pure read: it may change the campaign, the attackers and the copy memory. A failed
// activate gives an empty record, which callers must expect. The lookups that follow rely on its
// success, using the player, the world record and its model without further checks.
TeamView online_match::view(std::int64_t team, std::int64_t planet) {
    if (!activate(team, planet)) return TeamView{};
    MatchPlayer& player = players.at(team);
    campaign& c = *player.campaign;
    WorldRecord& record = *c.worlds->find(planet);
    colony_model& m = *record.model;
    // Runs before the snapshot and the stock are taken, so that what it changes in the campaign
    // shows in this same view.
    station_import(c);
    // Done on the model's own units before their rows are copied, so the shown attackers include
    // the outcome.
    for (Value& v : m.attackers) {
        if (Dict* unit = v.dict_ptr(); unit && !has(*unit, "uid")) m.enemy_uid(*unit);
    }

    // The shown model, a copy of its own. data() builds the explored list afresh, so only the
    // entries it shares with the model are copied; people are copied without their paths, the
    // bulk of a walking colony's rows, which the view replaces anyway. What has not changed
    // since this team's last view of the world keeps the copy made then.
    TeamViewMemory::World& memory = view_memory.world(team, planet);
    Dict snapshot = m.data();
    // Three routes: the explored list has its own memory, the four lists named below are left
    // alone because they are replaced after the loop, and the rest go through entry_copy. Only
    // values are assigned here, never keys added, so the iteration stays valid.
    for (auto& [key, value] : snapshot) {
        if (key == "explored") {
            value = explored_copy(memory, m, value);
        } else if (key != "people" && key != "buildings" && key != "attackers" &&
                   key != "air_transports") {
            value = entry_copy(memory, key, value);
        }
    }
    // The wrapper supplies the default depth of 0, which would be lost if same_content were passed
    // to the template directly.
    const auto same = [](const Value& copy, const Value& row) { return same_content(copy, row); };
    snapshot.set("buildings", copies(memory.buildings, visible_buildings(m), deep_copy, same));
    snapshot.set("attackers",
                 copies(memory.attackers, on_known_cells(m, m.attackers), deep_copy, same));
    snapshot.set(
        "air_transports",
        copies(memory.air_transports, on_known_cells(m, m.defense.transports), deep_copy, same));
    // People are not filtered by explored cells, unlike the attackers and aircraft above.
    snapshot.set("people", copies(memory.people, m.people, person_copy, same_person));
    Array laser, air_laser;
    // Each seat's campaign may hold its own model of this planet with the shots fired from it, so
    // the shots are gathered over all seats, the viewer's included. For viewer 1, those of seat 1
    // get enemy = false and those of seat 2 enemy = true.
    for (const auto& [shooter, seat] : players) {
        const WorldRecord* theirs = seat.campaign ? seat.campaign->worlds->find(planet) : nullptr;
        if (!theirs || !theirs->model) continue;
        add_lasers(laser, m, team, shooter, *theirs->model);
        add_beams(air_laser, m, team, shooter, theirs->model->air.beams);
        add_beams(air_laser, m, team, shooter, theirs->model->defense.beams);
    }

    Array attack_locations, planets, viewable;
    for (const std::int64_t world : c.attacked_worlds())
        attack_locations.push_back(world);
    // The first list names each world the campaign has a record of; the second keeps those among
    // them that can_view allows the team.
    for (const auto& [world, kept] : c.worlds->records) {
        planets.push_back(world);
        if (can_view(team, world)) viewable.push_back(world);
    }

    Array conquests;
    for (const Value& v : c.ownership.events) {
        const Dict* e = v.dict_ptr();
        // Owner 0 is also the one the ranking below is asked for. An event without an owner counts
        // as -1 and is left out.
        if (!e || get_int(*e, "owner", -1) != 0) continue;
        const std::string_view kind = get_string_view(*e, "kind", "");
        bool shown = false;
        for (std::string_view k : CONQUEST_KINDS)
            shown = shown || k == kind;
        if (!shown) continue;
        conquests.push_back(
            Dict{{"key", e->get("key")}, {"kind", e->get("kind")}, {"planet", e->get("planet")}});
    }
    // The team's latest capture notice is stored under its number as text, such as "3" for team 3.
    // It goes after the ledger events, as a copy.
    const Dict notice = get_dict(last_capture, Key::runtime(std::to_string(team)));
    if (!notice.empty()) conquests.push_back(notice.duplicate_deep());

    Array research;
    for (const Value& v : c.research_queue) {
        const Dict* task = v.dict_ptr();
        if (!task) continue;
        Dict row = task->duplicate_deep();
        // Worked out anew for each view and set on the copy, so the campaign's queue does not gain
        // the field.
        row.set("server_paused", !c.research_can_continue(*task));
        research.push_back(std::move(row));
    }

    Array factions;
    for (const auto& [seat_team, seat] : players) {
        // The rows carry no team number and follow the order of players. The two optional fields
        // below are set only when they apply, so a reader must take a missing one as false or 0.
        Dict row{{"name", seat.name}, {"home", seat.home}, {"bot", seat.bot}};
        if (seat.ai_controlled) row.set("ai_controlled", true);
        if (seat.offline_seconds > 0.0) row.set("offline_seconds", seat.offline_seconds);
        row.set("defeated", seat.defeated);
        factions.push_back(std::move(row));
    }

    const auto note = latest_note.find(team);
    const auto station = stations.find(planet);
    TeamView out;
    out.reserve(34);
    out.set("team", team);
    out.set("planet", planet);
    out.set("home", player.home);
    out.set("elapsed", elapsed);
    out.set("winner", winner);
    out.set("defeated", player.defeated);
    out.set("name", player.name);
    out.set("model", std::move(snapshot));
    out.set("stock", colony_worlds::stock(c));
    // The ships share their copy with later views while unchanged; the ship jobs are copied anew
    // every time.
    out.set("ships", kept_copy(memory.ships, record.ships));
    out.set("ship_jobs", record.ship_jobs.duplicate_deep());
    out.set("engine", c.engine);
    out.set("weapon", c.weapon);
    out.set("armor", c.armor);
    out.set("reactor", c.reactor);
    out.set("teleportation", c.teleportation);
    out.set("laser", std::move(laser));
    out.set("air_laser", std::move(air_laser));
    out.set("attack_locations", std::move(attack_locations));
    out.set("flights", flight_rows(flights, team));
    out.set("planets", std::move(planets));
    out.set("viewable_planets", std::move(viewable));
    // A note addressed to the team comes first; with none, or an empty one, the model's own note
    // is shown.
    out.set("note", note != latest_note.end() && !note->second.empty() ? note->second : m.note);
    out.set("ranking", c.ownership.summary(0).data());
    out.set("conquests", std::move(conquests));
    // Fuel is 0 for a negative planet number or a planet without an entry in stations, so the
    // field is present either way.
    out.set("orbit_station",
            Dict{{"available", c.sector_state.has_station(planet)},
                 {"fuel", planet >= 0 && station != stations.end() ? station->second.fuel : 0.0}});
    out.set("knowledge", c.technology_knowledge);
    out.set("research", std::move(research));
    out.set("cost_preview", c.cost_preview().duplicate_deep());
    out.set("factions", std::move(factions));
    return out;
}

}  // namespace vortana

namespace vortana {

// Starts a new pairing of source and copy, with the marks of both taken now as the state that
// holds compares with later. The copy's marks are recorded from the member after the move, since
// made no longer has the contents by then.
void TeamViewMemory::Copy::take(const Value& from, Value made) {
    source = from;
    source_marks.record(from);
    copy = std::move(made);
    copy_marks.record(copy);
}

}  // namespace vortana
