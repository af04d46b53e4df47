/*
 * Carries out the commands a team sends to a running match by replaying them on a hidden colony
 * view kept for that team, so an order passes through the same map and button handling as a click.
 * Control runs from apply through apply_command to carry_out, which checks the seat and planet,
 * restores the sender's selection and then branches on "op". Feedback travels beside the bool
 * result: unit replies land in last_reply, and sentences pass through the colony's note into
 * last_note and the match's latest_note. initialize has to run first, since it supplies the match
 * and the flight callbacks.
 */
#include "online/online_commands.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/ship_commands.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/signal.hpp"
#include "core/translation.hpp"
#include "online/online_match.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

using Ids = std::vector<std::int64_t>;

// These texts are translated by tr() only when a note is written, so they follow the locale in
// force at that moment; carry_out sets it from the command's "lang" before the selection is
// checked.
constexpr const char* PERSON_GONE = N_("Seçili personel artık burada değil. Birlikleri yeniden seçin.");
constexpr const char* SHIP_GONE = N_("Seçili gemi artık bu gezegende değil. Gemiyi yeniden seçin.");
constexpr const char* BUILDING_UNKNOWN = N_("Seçili bina burada bilinmiyor. Binayı yeniden seçin.");
constexpr const char* VILLAGE_UNKNOWN = N_("Seçili köy burada bilinmiyor. Köyü yeniden seçin.");
constexpr const char* PAD_RESERVED = N_("Bu platform başka bir geminin inişine ayrılmış.");
constexpr const char* TARGET_GONE = N_("Hedef artık mevcut değil veya bu emre uygun değil.");
constexpr const char* HOVER_NO_SHIP = N_("Önce kaldırılacak gemiyi seçin.");
constexpr const char* FLIGHT_ARGUMENTS =
    N_("Uçuş başlatılamadı: 1 ile 20 arasında gemi ve geçerli bir hedef gezegen seçin.");
constexpr const char* ARRIVAL_DONE =
    N_("Bu filonun iniş seçimi zaten işlenmiş veya filo artık yörüngede beklemiyor.");

// An id of a command: a whole number, else -1 (which names nothing).
std::int64_t id_of(const Value& v) {
    // 7.0 gives 7, while 7.5, text and NaN give -1. Infinity equals its own floor, so it needs the
    // isfinite test to be turned away.
    if (!v.is_number()) return -1;
    const double x = v.as_float(-1.0);
    return std::isfinite(x) && x == std::floor(x) ? v.as_int(-1) : -1;
}

Ids ids_of(const Array& values) {
    Ids out;
    out.reserve(values.size());
    // A malformed entry stays in the list as -1 rather than being dropped, so the lookups in
    // selection meet it instead of an order quietly going to the remaining units.
    for (const Value& v : values)
        out.push_back(id_of(v));
    return out;
}

std::int64_t int_field(const Dict& d, Key key, std::int64_t def) {
    const Value* v = d.find(key);
    // The default covers only a missing or non-numeric field. A number that is not whole gives -1
    // whatever the default: with def -99, a text planet reads as -99 but 2.5 reads as -1.
    return v && v->is_number() ? id_of(*v) : def;
}

double number_field(const Dict& d, Key key, double def) {
    const Value* v = d.find(key);
    if (!v) return def;
    // A field of the wrong type becomes NaN instead of the default, so a caller's isfinite test
    // can tell bad input from an omitted value.
    return v->is_number() ? v->as_float(NAN) : NAN;
}

Cell cell_field(const Dict& d, Cell def) {
    // Clamping comes before the narrowing to int, which could otherwise turn a huge number into an
    // ordinary-looking cell: 5000000000 becomes 65536 and -7 becomes -1.
    return {static_cast<int>(std::clamp<std::int64_t>(int_field(d, "x", def.x), -1, 1 << 16)),
            static_cast<int>(std::clamp<std::int64_t>(int_field(d, "y", def.y), -1, 1 << 16))};
}

Dict find_village(const colony_model& m, std::int64_t id) {
    for (const Value& v : m.natives.villages) {
        const Dict* village = v.dict_ptr();
        // The fallback -2 keeps a village without an id from matching -1, the value id_of gives
        // for malformed input.
        if (village && get_int(*village, "id", -2) == id) return *village;
    }
    return Dict{};
}

Dict building_by_key(const colony_model& m, std::string_view key) {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        // A building without a net_key reads as "", so an empty key would match it; map_op calls
        // this only with a key that is not empty.
        if (b && get_string_view(*b, "net_key", "") == key) return *b;
    }
    return Dict{};
}

bool own_building(const Dict& b) {
    // A building with no owner field counts as the team's own; only the exact word "enemy"
    // excludes it.
    return get_string_view(b, "owner", "player") != "enemy";
}

}  // namespace

// Only the address is kept, and each view made later gets the same clock, so the clock must
// outlive this object.
online_commands::online_commands(const Clock& clock) : clock_(&clock) {}

online_commands::~online_commands() = default;

void online_commands::initialize(online_match& match) {
    // The callbacks below capture the match by reference, so it must stay alive for as long as
    // commands are applied.
    match_state = &match;
    flights.dispatch = [&match](std::int64_t team, const std::vector<std::int64_t>& ids,
                                std::int64_t target, Cell cell, bool choose) {
        return match.dispatch(team, ids, target, cell, choose);
    };
    flights.choose_arrival = [&match](std::int64_t team, std::int64_t group, Cell cell) {
        return match.choose_arrival(team, group, cell);
    };
    flights.refuel_orbit = [&match](std::int64_t team, const std::vector<std::int64_t>& ids) {
        return match.refuel_orbit(team, ids);
    };
    flights.pad_reserved = [&match](std::int64_t team, std::int64_t planet, std::int64_t pad) {
        return match.pad_reserved(team, planet, pad);
    };
}

colony_ui& online_commands::ui_for(std::int64_t team) {
    // A view is built at a team's first command and reused afterwards. The at() below throws for
    // an unknown team, so callers check the seat first, as carry_out does.
    auto it = views.find(team);
    if (it != views.end()) return *it->second;
    campaign& c = *match_state->players.at(team).campaign;
    auto ui = std::make_unique<colony_ui>(nullptr, *clock_);
    ui->set_rect({{0.0F, 0.0F}, {SCREEN_WIDTH, SCREEN_HEIGHT}});
    ui->initialize(c);
    ui->set_visible(false);
    // Two passes: the map takes its size from the column the first one lays out.
    ui->layout();
    ui->layout();
    return *views.emplace(team, std::move(ui)).first->second;
}

// Gives null when any link is absent: no match, no such team, no campaign or no record of the
// planet. The pointer does not own the model, which is why apply takes its own shared_ptr.
colony_model* online_commands::model_of(std::int64_t team, std::int64_t planet) const {
    if (!match_state) return nullptr;
    const auto it = match_state->players.find(team);
    if (it == match_state->players.end() || !it->second.campaign) return nullptr;
    WorldRecord* record = it->second.campaign->worlds->find(planet);
    return record ? record->model.get() : nullptr;
}

void online_commands::capture_reply(const std::string& role, const std::string& event) {
    // Each event replaces the one before, so a command that draws several replies reports the
    // last.
    last_reply = Dict{{"role", role}, {"event", event}};
}

bool online_commands::map_command_valid(const Dict& command) {
    const Array point = get_array(command, "point");
    if (point.size() != 2) return false;
    for (const Value& v : point) {
        if (!v.is_number()) return false;
        const double x = v.as_float(NAN);
        // Finiteness is tested apart from the limit because a comparison with NaN is false, so NaN
        // would slip past the size check.
        if (!std::isfinite(x) || std::abs(x) > POINT_LIMIT) return false;
    }
    const Value* button = command.find("button");
    if (!button || !button->is_number()) return false;
    const double which = button->as_float(0.0);
    // Compared as a double so that 1.5 is refused rather than cut down to 1.
    if (which != 1.0 && which != 2.0) return false;
    const Value* placement = command.find("placement");
    if (!placement) return true;
    if (!placement->is_string()) return false;
    const std::string_view kind = placement->as_string_view("");
    // An empty placement is as good as a missing one: map_op reads both as a click without
    // anything to build.
    if (kind.empty() || colony_model::is_building_kind(kind)) return true;
    return kind == "shipyard:cargo" || kind == "shipyard:warship" || kind == "shipyard:scout" ||
           kind == "shipyard:platform";
}

// ---- Application ----

bool online_commands::apply(std::int64_t team, const Dict& command) {
    // Both results are emptied first, so a command refused early cannot report the reply or note
    // of the one before it.
    last_reply = Dict{};
    last_note.clear();
    const std::int64_t planet = int_field(command, "planet", -99);
    // Held for the whole command: nothing it does may take the model away under the listener.
    std::shared_ptr<colony_model> m;
    // model_of has checked every link of this chain, so the at() and find() below cannot miss.
    if (model_of(team, planet))
        m = match_state->players.at(team).campaign->worlds->find(planet)->model;
    bool suppressed = false;
    ScopedConnection listening;
    if (m) {
        // Replies are let through for this command only. The earlier setting is put back
        // afterwards, even when the command throws a standard exception, because apply_command
        // turns that into false.
        suppressed = m->suppress_replies;
        m->suppress_replies = false;
        listening = m->unit_reply.connect(
            [this](std::string role, std::string event) { capture_reply(role, event); });
        // Old text must go, or it would be reported below as the outcome of this command.
        m->note.clear();
    }
    const bool accepted = apply_command(team, command);
    if (!m) return accepted;
    listening.disconnect();
    m->suppress_replies = suppressed;
    last_note = m->note;
    // The general refusal fills in only when nothing more exact was written; an accepted command
    // may end with an empty note.
    if (last_note.empty() && !accepted) last_note = tr(REFUSED_NOTE);
    match_state->latest_note[team] = last_note;
    // A refusal that drew no reply is voiced by the first selected person who still exists. With
    // people [7, 9] and 7 gone, the reply takes the role of 9.
    if (!accepted && last_reply.empty()) {
        const Dict selected = get_dict(command, "selection");
        for (const Value& v : get_array(selected, "people")) {
            const Dict person = m->get_person(id_of(v));
            if (person.empty()) continue;
            last_reply = Dict{{"role", get_string(person, "role", "")}, {"event", "reject"}};
            break;
        }
    }
    return accepted;
}

bool online_commands::apply_command(std::int64_t team, const Dict& command) {
    // A command is outside input: whatever it holds, the room goes on.
    try {
        return carry_out(team, command);
    } catch (const std::exception&) {
        // An exception counts as a plain refusal, so apply still restores the model's reply
        // setting and writes a note.
        return false;
    }
}

bool online_commands::carry_out(std::int64_t team, const Dict& command) {
    // A winner of 0 or more means the match is decided, and no further command is accepted.
    if (!match_state || match_state->winner >= 0) return false;
    const auto seat = match_state->players.find(team);
    if (seat == match_state->players.end() || seat->second.defeated || !seat->second.campaign)
        return false;
    const std::int64_t planet = int_field(command, "planet", -99);
    // The planet has to be accepted before c.colony() is used, since that call names no planet
    // itself.
    if (!match_state->activate(team, planet)) return false;

    campaign& c = *seat->second.campaign;
    colony_ui& ui = ui_for(team);
    match_state->station_import(c);
    // ui_for hands over the campaign only when it creates a view, so a cached one is pointed at
    // the seat's current campaign for each command.
    ui.campaign = &c;
    ui.map_view->campaign = &c;

    const std::string_view op = get_string_view(command, "op", "");
    // Handled before the selection is restored: a landing names its fleet by group, so a stale
    // unit in the selection cannot block it.
    if (op == "land_fleet") {
        const std::int64_t group = int_field(command, "group", -1);
        const Cell cell = cell_field(command, {-1, -1});
        match_state->latest_note[team].clear();
        bool landed = false;
        if (flights.choose_arrival) landed = flights.choose_arrival(team, group, cell);
        else match_state->latest_note[team] = tr(ARRIVAL_DONE);
        // apply overwrites latest_note with the colony's note at the end, so the match's sentence
        // would be lost if it were not copied here.
        c.colony().note = match_state->latest_note[team];
        return landed;
    }

    // The sender's language before a refused selection writes its note.
    const std::string_view lang = get_string_view(command, "lang", "");
    set_locale(lang == "en" ? "en" : "tr");
    // The operations below take their ships and people from the view, not from the command, so the
    // selection has to be in place first.
    if (!selection(ui, get_dict(command, "selection"))) return false;

    colony_model& m = c.colony();
    colony_map& map = *ui.map_view;
    if (op == "map") return map_op(team, c, ui, command);
    if (op == "button") {
        if (!ui.press_action(get_string_view(command, "text", ""))) return false;
        return common_end(team, c);
    }
    // common_end runs only after a success, so a refused transfer is neither committed nor
    // exported here.
    if (op == "cargo") return cargo_op(c, ui, command) && common_end(team, c);
    if (op == "flight") return flight_op(team, ui, command);
    if (op == "orbit_refuel") {
        if (!flights.refuel_orbit || !flights.refuel_orbit(team, map.selected_ships()))
            return false;
        return common_end(team, c);
    }
    if (op == "ship_hover") {
        const Ids ships = map.selected_ships();
        if (ships.empty()) {
            m.note = tr(HOVER_NO_SHIP);
            return false;
        }
        if (!ship_commands::hover(c, ships).ok) return false;
        return common_end(team, c);
    }
    return false;
}

// The shared ending of accepted operations. It returns true throughout, so callers can use it as
// their result or as the last link of an && chain.
bool online_commands::common_end(std::int64_t team, campaign& c) {
    c.worlds->commit(c);
    match_state->station_export(c);
    match_state->latest_note[team] = c.colony().note;
    return true;
}

bool online_commands::map_op(std::int64_t team, campaign& c, colony_ui& ui, const Dict& command) {
    if (!map_command_valid(command)) return false;
    colony_map& map = *ui.map_view;
    colony_model& m = c.colony();
    const std::string placement = get_string(command, "placement", "");
    const Dict target = get_dict(command, "target");
    const bool right = int_field(command, "button", 0) == 2;
    // A right click on a named target is an order to the selected units; other clicks and
    // placements go on to the general replay further down.
    if (right && placement.empty() && !target.empty()) {
        if (get_string_view(target, "kind", "") == "building" && map.ships_selected()) {
            const std::string key = get_string(target, "key", "");
            // The net_key is preferred and the numeric id serves only when no key came. A key that
            // matches nothing leaves pad empty, which skips the reservation check and leaves the
            // decision to replay_command.
            const Dict pad = key.empty() ? m.get_building(int_field(target, "id", -1))
                                         : building_by_key(m, key);
            if (get_string_view(pad, "kind", "") == "launch_pad" && flights.pad_reserved &&
                flights.pad_reserved(team, c.worlds->current, get_int(pad, "id", -1))) {
                m.note = tr(PAD_RESERVED);
                return false;
            }
        }
        const bool given = map.replay_command(command);
        if (!given && m.note.empty()) m.note = tr(TARGET_GONE);
        // The commit happens whether or not the order was taken, and the result still tells the
        // sender which it was.
        c.worlds->commit(c);
        match_state->latest_note[team] = m.note;
        return given;
    }
    const bool carried = map.replay_command(command);
    // A placement still active after the replay means nothing was built, so it is refused. A click
    // without a placement is accepted even when the replay reports false.
    if (!placement.empty() && !map.placement().empty()) return false;
    if (!carried && !placement.empty()) return false;
    return common_end(team, c);
}

bool online_commands::cargo_op(campaign& c, colony_ui& ui, const Dict& command) {
    const std::string key = get_string(command, "key", "");
    // NaN as the default makes the amount compulsory. The check covers every mode, so "package"
    // and "all" also need a valid key and amount although they use neither.
    const double amount = number_field(command, "amount", NAN);
    if (!is_resource(key) || !std::isfinite(amount) || amount < 0.0 || amount > MAX_AMOUNT)
        return false;
    const Ids ships = ui.map_view->selected_ships();
    // The first selected ship is the one loaded or unloaded; only "all" works on the whole list.
    const std::int64_t active = ships.empty() ? -1 : ships.front();
    const std::string_view mode = get_string_view(command, "mode", "");
    if (mode == "load") return ship_commands::load(c, active, key, amount).ok;
    if (mode == "unload") return ship_commands::unload_amount(c, active, key, amount).ok;
    if (mode == "package") return ship_commands::load_package(c, active).ok;
    if (mode == "all") return ship_commands::unload_fleet(c, ships).ok;
    return false;
}

bool online_commands::flight_op(std::int64_t team, colony_ui& ui, const Dict& command) {
    const Ids ships = ui.map_view->selected_ships();
    const std::int64_t target = int_field(command, "target", -99);
    const Cell cell = cell_field(command, DEFAULT_FLIGHT_CELL);
    const Value* choose = command.find("choose_on_arrival");
    const bool on_arrival = choose && choose->as_bool(false);
    // A reference into the match's own notes, so a sentence written there during the dispatch is
    // seen by the emptiness test below.
    std::string& note = match_state->latest_note[team];
    // The dispatch refuses these without a sentence; the player still needs one.
    note.clear();
    bool sent = false;
    // Targets run from -1 to 3, so the default -99 for a missing target falls outside and is
    // refused, as is an empty ship list.
    if (!ships.empty() && ships.size() <= MAX_FLIGHT_SHIPS && target >= -1 && target <= 3 &&
        flights.dispatch)
        sent = flights.dispatch(team, ships, target, cell, on_arrival);
    if (!sent && note.empty()) note = tr(FLIGHT_ARGUMENTS);
    ui.campaign->colony().note = note;
    return sent;
}

bool online_commands::selection(colony_ui& ui, const Dict& data) {
    campaign& c = *ui.campaign;
    colony_model& m = c.colony();
    colony_map& map = *ui.map_view;
    const Array people_values = get_array(data, "people");
    const Array ship_values = get_array(data, "ships");
    // The sizes are checked before any lookup, which bounds the work a single command can cause.
    if (people_values.size() > MAX_PEOPLE || ship_values.size() > MAX_SHIPS) return false;
    const Ids people = ids_of(people_values);
    const Ids ships = ids_of(ship_values);
    // One missing person refuses the whole selection, so an order never goes to just part of the
    // group.
    for (const std::int64_t id : people) {
        if (m.get_person(id).empty()) {
            m.note = tr(PERSON_GONE);
            return false;
        }
    }
    for (const std::int64_t id : ships) {
        if (fleet_ops::find_ship(c, id).empty()) {
            m.note = tr(SHIP_GONE);
            return false;
        }
    }
    // Only what this team's model holds and knows may be named: an enemy building the team
    // has never seen, or a village it never found, is no selection.
    const std::int64_t building_id = int_field(data, "building", -1);
    const Dict building = building_id >= 0 ? m.get_building(building_id) : Dict{};
    // The team's own buildings need only exist; an enemy one must also stand on a cell the team
    // knows. Negative ids skip the test and mean that no building is selected.
    if (building_id >= 0 &&
        (building.empty() || (!own_building(building) && !m.known(cell_of(building))))) {
        m.note = tr(BUILDING_UNKNOWN);
        return false;
    }
    const std::int64_t village_id = int_field(data, "village", -1);
    // An unknown id yields an empty village, whose "discovered" reads as false, so missing and
    // undiscovered villages get the same answer.
    if (village_id >= 0 && !get_bool(find_village(m, village_id), "discovered", false)) {
        m.note = tr(VILLAGE_UNKNOWN);
        return false;
    }
    // A deposit that is gone or unknown is no deposit; a stale one must not refuse the rest.
    Cell deposit = colony_map::NO_CELL;
    const Array cell = get_array(data, "deposit");
    if (cell.size() == 2) {
        const Cell at{static_cast<int>(std::clamp<std::int64_t>(id_of(cell[0]), -1, 1 << 16)),
                      static_cast<int>(std::clamp<std::int64_t>(id_of(cell[1]), -1, 1 << 16))};
        if (m.known(at) && !m.deposit_at(at).empty()) deposit = at;
    }

    // The view changes only from here on, after the last refusal, so a rejected selection leaves
    // the previous one whole.
    map.selected_people = people;
    map.selected_person = people.empty() ? -1 : people.front();
    map.selected_ship_ids = ships;
    map.selected_ship_id = ships.empty() ? -1 : ships.front();
    map.selected_building = building_id >= 0 ? building_id : -1;
    map.selected_village = village_id >= 0 ? village_id : -1;
    map.selected_deposit = deposit;

    // One thing takes the focus, with ships ahead of a building and a building ahead of people. A
    // ship is represented by the pad it stands on.
    if (!ships.empty()) {
        c.worlds->select_ship(c, ships.front());
        const Dict ship = fleet_ops::find_ship(c, ships.front());
        colony_accounts::focus(m, m.get_building(get_int(ship, "pad_id", -1)));
    } else if (!building.empty()) {
        colony_accounts::focus(m, building);
    } else if (!people.empty()) {
        colony_accounts::focus(m, m.get_person(people.front()));
    }
    return true;
}

}  // namespace vortana
