/*
 * Copies one decoded view into the client's campaign, the viewed world's model and the game
 * screen, giving defaults to values that are missing or not finite. apply_state drives the work:
 * it checks the view, compares it with the one kept in AppliedState, fills the campaign and model,
 * and only then updates the screen, which may be null. The helpers above it handle single parts of
 * the view, such as lasers, selection, flights and the status line. AppliedState carries what must
 * survive between calls: the last view, the one-time flags, the warp keys already used and a
 * pending re-centring, which step_centering counts down separately.
 */
#include "online/apply_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "campaign/colony_worlds.hpp"
#include "campaign/match_ownership.hpp"
#include "core/format.hpp"
#include "core/json.hpp"
#include "core/translation.hpp"
#include "online/client_screen.hpp"
#include "online/online_campaign.hpp"
#include "online/online_score_view.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/world_record.hpp"

namespace vortana {
namespace {

// The lowest accepted world number is negative, so a world number may index an array only after
// this value has been ruled out, as the orbit station step does.
constexpr std::int64_t FIRST_WORLD = -1;
constexpr std::int64_t LAST_WORLD = 3;
// Explored cells arrive as flat indexes, so valid ones run from 0 to CELLS - 1.
constexpr int CELLS = colony_model::MAP_SIZE * colony_model::MAP_SIZE;
constexpr Vec2 DEFAULT_CELL{8.0, 8.0};

void probe(const StateTarget& t, std::string_view step) {
    // Calling an empty std::function throws, so a target without a probe must be skipped here.
    if (t.probe) t.probe(step);
}

// NO_PLANET (-99) lies outside this range, so a view without a planet is refused. A view without a
// home reads as -1, which is inside it.
bool in_sector(std::int64_t world) {
    return world >= FIRST_WORLD && world <= LAST_WORLD;
}

// A number the rules can take: finite, else the default.
double finite_or(double value, double def) {
    // NaN compares false with everything and would pass through std::clamp unchanged, so this has
    // to run before a value is clamped.
    return std::isfinite(value) ? value : def;
}

// Rows of a list as the model keeps them: records with ids it can do arithmetic on.
Array records_of(const Dict& model, Key key) {
    Array out;
    for (const Value& v : get_array(model, key)) {
        const Dict* row = v.dict_ptr();
        if (!row) continue;
        // A row is dropped only when it has an id that wild_id flags; a row with no id at all is
        // kept.
        if (const Value* id = row->find("id"); id && colony_model::wild_id(id->as_int(0))) continue;
        out.push_back(v);
    }
    return out;
}

// Keeps only dictionary rows, which is what lets flight_row dereference dict_ptr() without a null
// check.
Array dict_rows(const Dict& d, Key key) {
    Array out;
    for (const Value& v : get_array(d, key))
        if (v.is_dict()) out.push_back(v);
    return out;
}

// Compares position by position, so the same cells in another order count as a change. That costs
// a rewrite of the explored marks but leaves the same marks set.
bool same_cells(const Array& a, const Array& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.at(i).as_float(-1.0) != b.at(i).as_float(-1.0)) return false;
    return true;
}

// The (id, x, y, complete) of every building: what the lakes and walking paths depend on.
std::string building_layout(const Array& buildings) {
    // A finished building with id 7 at (3, 4) adds "7,3,4,1;", an unfinished one "7,3,4,0;".
    // Progress going from 0.2 to 0.7 leaves the text equal, so the lakes and paths are not rebuilt
    // until it reaches 1.0.
    std::string out;
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        if (!b) continue;
        out += format("%d,%d,%d,%d;", get_int(*b, "id", 0), whole_part(get_float(*b, "x", 0.0)),
                      whole_part(get_float(*b, "y", 0.0)),
                      get_float(*b, "progress", 0.0) >= 1.0 ? 1 : 0);
    }
    return out;
}

std::string as_text(const Value& v) {
    // Ids and shots may come as strings or numbers; strings pass unquoted and an integer 12
    // becomes the text 12, so the effect lists hold one type.
    return v.is_string() ? v.as_string("") : to_json(v);
}

bool is_point(const Value& v) {
    // The NAN default makes a coordinate that is not a number fail the same isfinite test as an
    // infinite one. Elements after the second are ignored.
    const Array* a = v.array_ptr();
    return a && a->size() >= 2 && std::isfinite(a->at(0).as_float(NAN)) &&
           std::isfinite(a->at(1).as_float(NAN));
}

void replace_fields(colony_model& m, const Dict& model, bool explored_changed,
                    const StateTarget& t) {
    // Must be taken before the buildings are overwritten, or the comparison at the end would find
    // no change and skip the rebuilds.
    const std::string before = building_layout(m.buildings);
    m.enemy_controlled = get_bool(model, "enemy_controlled", false);
    m.buildings = records_of(model, "buildings");
    m.people = records_of(model, "people");
    m.attackers = records_of(model, "attackers");
    m.training = dict_rows(model, "training");
    m.center_training = get_dict(model, "center_training");
    m.training_center = get_string(model, "training_center", "");
    // The queue stored under the current training center replaces the flat training list read
    // above; without such a queue the flat list stays. Both center_training and training_center
    // must therefore be assigned first.
    if (const Value* queue = m.center_training.find(Key::runtime(m.training_center));
        queue && queue->is_array()) {
        m.training = queue->as_array();
    }
    m.native_training = get_dict(model, "native_training");
    m.colony_accounts = get_dict(model, "colony_accounts");
    m.faction_id = get_int(model, "faction_id", 0);
    m.air.missions = dict_rows(model, "air_missions");
    m.defense.transports = dict_rows(model, "air_transports");
    // A missing next_id keeps the current counter, and the clamp holds it between 1 and
    // MAX_RECORD_ID.
    m.next_id = std::clamp<std::int64_t>(get_int(model, "next_id", m.next_id), 1,
                                         colony_model::MAX_RECORD_ID);
    m.natives.restore(model.get("natives"));

    if (explored_changed) {
        probe(t, "explored_marks");
        m.explored.assign(CELLS, 0);
        for (const Value& v : get_array(model, "explored")) {
            const double cell = v.as_float(-1.0);
            // The range is tested on the double before the cast, because converting a negative or
            // oversized double to size_t is undefined. NaN fails both comparisons and is skipped
            // too.
            if (cell >= 0.0 && cell < CELLS) m.explored[static_cast<std::size_t>(cell)] = 1;
        }
        m.exploration_revision += 1;
    }
    probe(t, "vision");
    m.update_vision();
    if (building_layout(m.buildings) != before) {
        probe(t, "lakes");
        m.rebuild_lakes();
        probe(t, "paths");
        m.rebuild_paths();
    }
}

void set_lasers(colony_model& m, const Dict& view) {
    // All three lists are emptied first, so a beam lasts only as long as views keep listing it.
    m.laser_lines = Array();
    m.hostile_laser_lines = Array();
    m.air.beams = Array();
    for (const Value& v : get_array(view, "air_laser")) {
        const Dict* row = v.dict_ptr();
        if (!row || !is_point(row->get("a")) || !is_point(row->get("b"))) continue;
        m.air.beams.push_back(Dict{{"from", row->get("a")},
                                   {"to", row->get("b")},
                                   {"lift", get_float(*row, "ah", 0.0)},
                                   {"target_lift", get_float(*row, "bh", 0.0)},
                                   {"profile", get_string(*row, "profile", "")},
                                   {"shot", as_text(row->get("shot"))},
                                   {"source_id", as_text(row->get("source_id"))},
                                   {"team", get_bool(*row, "enemy", false) ? "enemy" : "player"}});
    }
    for (const Value& v : get_array(view, "laser")) {
        const Dict* row = v.dict_ptr();
        if (!row || !is_point(row->get("a")) || !is_point(row->get("b"))) continue;
        // Ground lines are positional arrays of start, end and id text, unlike the keyed air beams
        // above.
        Array line{row->get("a"), row->get("b"), as_text(row->get("id"))};
        (get_bool(*row, "enemy", false) ? m.hostile_laser_lines : m.laser_lines)
            .push_back(std::move(line));
    }
}

std::vector<std::int64_t> ids_of(const Array& rows) {
    std::vector<std::int64_t> out;
    for (const Value& v : rows)
        if (const Dict* r = v.dict_ptr()) out.push_back(get_int(*r, "id", -1));
    return out;
}

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void prune_selection(ClientScreen& screen, const Array& ships, const colony_model& m) {
    MapSelection s = screen.selection();
    const std::vector<std::int64_t> present = ids_of(ships);
    std::vector<std::int64_t> chosen = s.ships;
    // A ship selected only through the single field is treated as a list of one, so it is pruned
    // by the same test.
    if (chosen.empty() && s.ship >= 0) chosen.push_back(s.ship);
    std::vector<std::int64_t> kept;
    for (const std::int64_t id : chosen)
        if (contains(present, id)) kept.push_back(id);
    const bool dropped = kept.size() != chosen.size();
    // With ships 4, 7 and 9 chosen and only 4 and 9 present, the list becomes 4, 9 and the single
    // ship 4. When no ship is lost, both fields stay as they were.
    if (dropped) {
        s.ships = kept;
        s.ship = kept.empty() ? -1 : kept.front();
    }
    std::vector<std::int64_t> people;
    for (const std::int64_t id : s.people)
        if (!m.get_person(id).empty()) people.push_back(id);
    s.people = people;
    // Unlike the single ship, the single person is reset on each call to the first one remaining,
    // or -1, even if nobody was dropped.
    s.person = people.empty() ? -1 : people.front();
    screen.set_selection(s);
    // Runs after set_selection so the actions are rebuilt from the pruned selection. Losing people
    // alone does not trigger it.
    if (dropped) {
        screen.rebuild_actions();
        if (kept.empty()) screen.hide_context_drawer();
    }
}

Vec2 own_first_building(const colony_model& m) {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        // Rows carrying a net_key or another owner are passed over; a row without an owner counts
        // as the player's.
        if (!b || has(*b, "net_key")) continue;
        if (get_string_view(*b, "owner", "player") != "player") continue;
        return {get_float(*b, "x", DEFAULT_CELL.x), get_float(*b, "y", DEFAULT_CELL.y)};
    }
    return DEFAULT_CELL;
}

std::string status_line(const StateTarget& t, const Dict& view) {
    // Each later line replaces the one before: the defeat wins over the result.
    if (get_bool(view, "defeated", false))
        return tr("Kolonileriniz ele geçirildi; maç sizin için sona erdi.");
    // Testing winner >= 0 first matters because winner and team both default to -1 and would
    // otherwise match as a victory.
    if (const std::int64_t winner = get_int(view, "winner", -1); winner >= 0)
        return winner == get_int(view, "team", -1) ? tr("KAZANDINIZ") : tr("MAÇ SONA ERDİ");
    return trf("ODA %s • %s", t.room_code, get_string(view, "name", ""));
}

void flight_row(AppliedState& held, ClientScreen& screen, const Dict& view) {
    const Array flights = dict_rows(view, "flights");
    Array departures;
    bool choosing = false;
    for (const Value& v : flights) {
        const Dict& f = *v.dict_ptr();
        const double total = finite_or(get_float(f, "total", 0.0), 0.0);
        const double remaining = finite_or(get_float(f, "remaining", 0.0), 0.0);
        // With total 20 and remaining 19, one second has been flown and the departure progress is
        // 1 / 4 = 0.25. From four seconds on, the flight is no longer listed as a departure.
        const double flown = total - remaining;
        // The origin default of -99 cannot match here, since apply_state has already stored a
        // planet inside the sector.
        if (get_int(f, "origin", -99) == held.selected_planet && flown >= 0.0 &&
            flown < AppliedState::DEPARTURE_SECONDS) {
            departures.push_back(Dict{{"x", finite_or(get_float(f, "depart_x", 8.0), 8.0)},
                                      {"y", finite_or(get_float(f, "depart_y", 8.0), 8.0)},
                                      {"type", get_string(f, "ship_type", "scout")},
                                      {"progress", flown / AppliedState::DEPARTURE_SECONDS}});
        }
        choosing = choosing || get_string_view(f, "phase", "") == "choose_landing";
    }
    held.departures = departures;
    screen.set_departures(departures);
    if (flights.empty()) {
        screen.set_flight_row(false, 0.0, "", false);
        return;
    }
    // Bar, phase and seconds come from the first flight only, while the ship count and the landing
    // button take account of the whole list.
    const Dict& first = *flights.at(0).dict_ptr();
    const double total = finite_or(get_float(first, "total", 0.0), 0.0);
    const double remaining = std::max(0.0, finite_or(get_float(first, "remaining", 0.0), 0.0));
    // Total 20 with 5 remaining gives 75. A total of zero or less shows a full bar and avoids the
    // division.
    const double bar = total > 0.0 ? std::clamp(100.0 * (1.0 - remaining / total), 0.0, 100.0) : 100.0;
    std::string text;
    if (get_string_view(first, "phase", "") == "choose_landing") {
        text = tr("Filo hedefe ulaştı • İniş yeri seçin.");
    } else {
        const auto count = static_cast<std::int64_t>(flights.size());
        // Rounding up shows 2.1 seconds as 3, so 0 appears only when no time remains. The cap of
        // 1e9 keeps the cast within the integer's range.
        const auto seconds = static_cast<std::int64_t>(std::ceil(std::min(remaining, 1e9)));
        text = trn("%d gemi yolda • %d sn kaldı", count, count, seconds);
    }
    screen.set_flight_row(true, bar, text, choosing);
}

void warp_overlay(AppliedState& held, ClientScreen& screen, const Dict& view) {
    if (screen.warp_overlay_open()) return;
    for (const Value& v : get_array(view, "flights")) {
        const Dict* f = v.dict_ptr();
        if (!f || !get_bool(*f, "choose_on_arrival", false)) continue;
        const double remaining = finite_or(get_float(*f, "remaining", 0.0), 0.0);
        // Accepts times above 0 and up to 3 seconds; a flight that has already arrived opens
        // nothing.
        if (!(remaining > 0.0 && remaining <= AppliedState::WARP_LEAD_SECONDS)) continue;
        // Flights sharing a group share one key and so get one overlay between them; a flight
        // without a group falls back to its own id.
        const Value* group = f->find("group");
        if (!group || group->is_null()) group = f->find("id");
        const std::int64_t key = group ? group->as_int(-1) : -1;
        const std::string text = format("%d", key);
        if (held.warp_shown.count(text)) continue;
        // Recorded before opening, so later views of the same flight do not open the overlay
        // again. The return below limits each call to one new overlay.
        held.warp_shown.insert(text);
        held.warp_group = key;
        screen.open_warp_overlay(screen.planet_name(get_int(*f, "target", -1)), remaining);
        return;
    }
}

}  // namespace

std::string room_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    constexpr std::string_view ARROW = "→";
    for (std::size_t i = 0; i < text.size();) {
        // The arrow takes several bytes, so it is matched as a whole sequence and skipped by its
        // full length. Other bytes are copied singly, which keeps multi-byte letters intact: "A →
        // B" becomes "A : B".
        if (text.substr(i, ARROW.size()) == ARROW) {
            out += ':';
            i += ARROW.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

OwnershipSummary ranking_of(const Dict& r) {
    OwnershipSummary s;
    s.colonies_built = get_int(r, "colonies_built", 0);
    s.distinct_planets = get_int(r, "distinct_planets", 0);
    s.native_villages = get_int(r, "native_villages", 0);
    s.bot_colonies = get_int(r, "bot_colonies", 0);
    s.human_colonies = get_int(r, "human_colonies", 0);
    s.score_preview = finite_or(get_float(r, "score_preview", 0.0), 0.0);
    s.building_achievements = get_int(r, "building_achievements", 0);
    s.building_level_total = get_int(r, "building_level_total", 0);
    return s;
}

bool apply_state(AppliedState& held, StateTarget& t, const Dict& view) {
    const std::int64_t planet = get_int(view, "planet", AppliedState::NO_PLANET);
    const std::int64_t home = get_int(view, "home", -1);
    // This is the only refusal, and it stands before the first write, so a rejected view leaves
    // the campaign and held state untouched.
    if (!t.campaign || !t.ledger || !in_sector(planet) || !in_sector(home)) return false;
    online_campaign& c = *t.campaign;
    const Dict model = get_dict(view, "model");

    probe(t, "home");
    c.home_planet = home;

    probe(t, "snapshot");
    // The old explored list must be compared before held.snapshot is overwritten below, or the new
    // view would be compared with itself.
    const Dict previous_model = get_dict(held.snapshot, "model");
    const bool explored_changed =
        !same_cells(get_array(previous_model, "explored"), get_array(model, "explored"));
    // selected_planet starts as NO_PLANET, so the first accepted view counts as a planet change
    // too and also schedules a centring.
    const bool planet_changed = planet != held.selected_planet;
    const bool first = !held.started;
    held.selected_planet = planet;
    held.snapshot = view;

    probe(t, "world");
    WorldRecord& record = c.worlds->ensure_world(c, planet);
    colony_model& m = *record.model;

    // The stored model may belong to another world after a planet change, so list-by-list
    // comparison is used only while the same planet stays in view.
    if (first || planet_changed) {
        probe(t, "restore");
        m.restore(model);
    } else {
        probe(t, "replace_fields");
        replace_fields(m, model, explored_changed, t);
    }

    probe(t, "labor");
    m.labor_efficiency =
        std::clamp(finite_or(get_float(model, "labor_efficiency", 1.0), 1.0), 0.0, 10.0);

    probe(t, "stock");
    record.stock = get_dict(view, "stock");
    record.ships = dict_rows(view, "ships");
    record.ship_jobs = dict_rows(view, "ship_jobs");

    probe(t, "ranking");
    t.ledger->set_stats(ranking_of(get_dict(view, "ranking")));

    probe(t, "bots");
    // One faction is left out of the bot count: four factions give three bots. An empty or missing
    // list keeps the previous count.
    if (const Array factions = get_array(view, "factions"); !factions.empty())
        c.sector_state.bot_count = std::max<std::int64_t>(0, static_cast<std::int64_t>(factions.size()) - 1);

    probe(t, "lasers");
    set_lasers(m, view);

    probe(t, "research");
    c.technology_knowledge = get_int(view, "knowledge", 0);
    c.research_queue = dict_rows(view, "research");
    c.cost_preview() = get_dict(view, "cost_preview");

    probe(t, "bind");
    c.worlds->bind(c, planet);
    c.sector_state.elapsed = std::max(0.0, finite_or(get_float(view, "elapsed", 0.0), 0.0));
    c.engine = get_int(view, "engine", c.engine);
    m.note = room_text(get_string_view(view, "note", ""));

    probe(t, "technology");
    // A level missing from the view keeps its current value, as engine does above, whereas missing
    // knowledge falls to 0.
    c.weapon = get_int(view, "weapon", c.weapon);
    c.armor = get_int(view, "armor", c.armor);
    c.reactor = get_int(view, "reactor", c.reactor);
    c.teleportation = get_int(view, "teleportation", c.teleportation);

    const Array conquests = get_array(view, "conquests");
    if (first) {
        probe(t, "build_game");
        // The screen is built only now, once the campaign, model and ranking hold the first view.
        // Resetting the captures right away makes those already in this view the baseline, so the
        // observe step below does not announce them as new.
        held.started = true;
        if (t.build_game) t.screen = t.build_game();
        if (t.screen) t.screen->reset_captures(conquests);
    }
    ClientScreen* screen = t.screen;

    probe(t, "captures");
    if (screen && screen->observe_captures(conquests)) {
        screen->rebuild_actions();
        screen->redraw_map();
    }

    probe(t, "hand_campaign");
    if (screen) screen->hand_campaign();

    // On a planet change the selection is cleared outright in the recenter step, so pruning it
    // against the new world's ships would be pointless.
    if (!planet_changed && screen) {
        probe(t, "prune_selection");
        prune_selection(*screen, record.ships, m);
    }

    probe(t, "attack_alarm");
    if (screen) {
        std::vector<std::string> names;
        for (const Value& v : get_array(view, "attack_locations"))
            names.push_back(screen->planet_name(v.as_int(-99)));
        screen->set_attack_locations(names);
    }

    if (planet_changed) {
        probe(t, "recenter");
        if (screen) {
            screen->clear_selection();
            screen->rebuild_actions();
        }
        // Replaces any centring still pending for an earlier planet.
        held.centering = AppliedState::Centering{planet, own_first_building(m),
                                                 AppliedState::CENTER_DELAY_FRAMES};
    }

    probe(t, "orbit_station");
    const Dict station = get_dict(view, "orbit_station");
    bool station_available = false;
    double station_fuel = 0.0;
    // World -1 must be excluded before the cast, since -1 would turn into a huge index. It then
    // keeps the defaults, so the refuel button is hidden there.
    if (planet != FIRST_WORLD && !station.empty()) {
        station_available = get_bool(station, "available", false);
        station_fuel = std::max(0.0, finite_or(get_float(station, "fuel", 0.0), 0.0));
        Array& planets = c.sector_state.planets;
        if (const std::size_t i = static_cast<std::size_t>(planet); i < planets.size()) {
            if (Dict* p = planets[i].dict_ptr()) {
                p->set("orbital_station", station_available);
                p->set("fuel", station_fuel);
            }
        }
    }
    if (screen)
        screen->set_orbit_refuel(station_available,
                                 trf("YÖRÜNGEDEN YAKIT AL • %.1f", station_fuel));

    probe(t, "status");
    if (screen) screen->set_status(status_line(t, view));

    probe(t, "view_choice");
    if (screen) screen->update_view_choice(view);

    probe(t, "flights");
    if (screen) flight_row(held, *screen, view);

    probe(t, "warp");
    if (screen) warp_overlay(held, *screen, view);

    probe(t, "arrival");
    if (screen) screen->offer_arrival_landing();

    const std::int64_t winner = get_int(view, "winner", -1);
    const bool defeated = get_bool(view, "defeated", false);
    // Later views keep reporting the result, so the flag limits the summary to one showing. It is
    // set even when there is no screen to show it.
    if ((winner >= 0 || defeated) && !held.summary_shown) {
        probe(t, "summary");
        held.summary_shown = true;
        if (screen)
            screen->show_match_summary(winner >= 0 && winner == get_int(view, "team", -1),
                                       get_dict(view, "ranking"),
                                       get_float(view, "elapsed", 0.0), true);
    }
    return true;
}

void step_centering(AppliedState& held, ClientScreen* screen) {
    if (!held.centering) return;
    // Starting from 2, the first call lowers the count to 1 and returns; the second reaches 0 and
    // centres the map.
    if (--held.centering->frames > 0) return;
    // Copied because the reset on the next line destroys the stored value. The request is used up
    // even if the planet no longer matches or there is no screen.
    const AppliedState::Centering c = *held.centering;
    held.centering.reset();
    if (screen && held.selected_planet == c.planet) screen->center_view(c.cell);
}

}  // namespace vortana
