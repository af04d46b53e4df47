/*
 * Moves one world at a time between its record and the campaign's own fields. While a world is in
 * view its stock and active ship live in the campaign, so its record may lag behind until commit
 * writes them back; bind does the reverse for the next world. Switching is therefore commit first,
 * bind second, and saving commits before it copies the records out. The other worlds are stepped
 * directly on their records by tick_background. Home, index -1, is created on demand before other
 * records are looked up or made.
 */
#include "campaign/colony_worlds.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>

#include "campaign/campaign.hpp"
#include "campaign/campaign_air.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/resources.hpp"
#include "simulation/technology_effects.hpp"
#include "simulation/world_step.hpp"

namespace vortana {
namespace {

constexpr std::int64_t SEED_STEP = 7919;
constexpr Cell PAD_CELL{10, 13};

// Seeds come from saves and may sit anywhere in the range; they wrap instead of overflowing.
std::int64_t seed_plus(std::int64_t seed, std::int64_t steps) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(seed) +
                                     static_cast<std::uint64_t>(steps) *
                                         static_cast<std::uint64_t>(SEED_STEP));
}

// A new world beside the one in view: deposits and villages from its own seed, the terrain of
// the large layout when the world in view has one, and a landing pad.
std::shared_ptr<colony_model> make_world(campaign& c, std::int64_t index) {
    const colony_model& from = c.colony();
    auto m = std::make_shared<colony_model>(from.clock());
    m->world_index = static_cast<int>(index);
    // Two extra steps keep the offset above zero even for home: index -1 adds 7919 to the seed in
    // view and index 0 adds 15838, so neither repeats that world's deposits seed.
    const std::int64_t seed = seed_plus(from.world_seed, index + 2);
    m->world_seed = seed;
    m->generate_deposits(seed);
    m->natives.setup(seed);
    // The layout seed itself is carried over unchanged; only the argument given to create_layout
    // shifts, by zero steps for index -1 and one for index 0.
    m->layout_seed = from.layout_seed;
    // The layout replaces the villages and deposits and leaves its own seed as the world
    // seed, which is what layout_center() of this world must keep reading.
    if (m->layout_seed != 0) m->create_layout(seed_plus(m->layout_seed, index + 1));
    // The pad goes in after the layout, and vision is updated last so that it takes the finished
    // pad into account.
    m->add_building("launch_pad", PAD_CELL, true, 1);
    m->update_vision();
    return m;
}

// The whole text has to be a number: "-1" gives -1, while "", "3x" and values outside int give
// nothing. Parsing as int also keeps the later cast to world_index lossless.
std::optional<std::int64_t> parse_index(std::string_view text) {
    int index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return index;
}

// Walks the fixed resource list rather than the given map, so a resource missing from it is set to
// 0 and no amount of the previous world stays in the campaign.
void set_stock(campaign& c, const Dict& stock) {
    for (std::string_view r : RESOURCES)
        c.set_field(r, get_float(stock, Key(r), 0.0));
}

}  // namespace

Dict colony_worlds::stock(const campaign& c) {
    Dict s;
    for (std::string_view r : RESOURCES)
        s.set(Key(r), c.field(r).value_or(0.0));
    return s;
}

// The pointer stays valid while other worlds are added, because std::map does not move its
// entries. Null means the world has no record yet.
WorldRecord* colony_worlds::find(std::int64_t index) {
    const auto it = records.find(index);
    return it == records.end() ? nullptr : &it->second;
}

const WorldRecord* colony_worlds::find(std::int64_t index) const {
    const auto it = records.find(index);
    return it == records.end() ? nullptr : &it->second;
}

Array colony_worlds::home_ships(const campaign& c) {
    Array ships;
    if (c.ship_available_flag && !c.mission_active) ships.push_back(c.parked_record());
    return ships;
}

// Normally the colony in view becomes home by sharing its model pointer, not by copying it,
// together with the campaign's stock and parked ship. Does nothing once a home record exists.
void colony_worlds::ensure_home(campaign& c) {
    if (records.contains(-1)) return;
    WorldRecord home;
    home.colonized = true;
    const bool shared = std::any_of(records.begin(), records.end(), [&](const auto& entry) {
        return entry.second.model == c.colony_model_ptr;
    });
    if (shared) {
        // The colony in view already belongs to another world (a save without a home record):
        // taking it again would make two worlds of one model and count its stock twice.
        log_warning("world records without a home world; a new one is made");
        home.model = make_world(c, -1);
        home.stock = make_stock(0.0);
    } else {
        home.model = c.colony_model_ptr;
        home.stock = stock(c);
        home.ships = home_ships(c);
    }
    records.emplace(-1, std::move(home));
}

// Home comes first because it may claim the colony in view; this also means a request for index -1
// is answered by the lookup below. The returned reference survives later insertions into the map.
WorldRecord& colony_worlds::ensure_world(campaign& c, std::int64_t index) {
    ensure_home(c);
    if (WorldRecord* found = find(index)) return *found;
    WorldRecord record;
    record.model = make_world(c, index);
    record.stock = make_stock(0.0);
    return records.emplace(index, std::move(record)).first->second;
}

// Must run before the record of the world in view is read or `current` moves on, or what changed
// in the campaign since the last commit is missed. Stock is replaced outright, while the active
// ship is merged into the list by put_ship.
void colony_worlds::commit(campaign& c) {
    ensure_home(c);
    WorldRecord& record = records[current];
    record.model = c.colony_model_ptr;
    record.stock = stock(c);
    colony_accounts::ensure(*record.model, record.stock);
    fleet.normalize(record);
    // During a mission the active id is that of the flying ship, so the world keeps the selection
    // it had.
    if (!c.mission_active) record.selected_ship = c.active_ship_id;
    // A ship in flight is not on this world and must not be listed here; while a village sortie is
    // running the listed entry also stays as it was.
    if (c.ship_available_flag && !c.mission_active && record.model->natives.sortie.empty()) {
        put_ship(current, c.parked_record());
    }
}

// Merges by id: keys in `ship` overwrite those of the listed entry, and keys it lacks stay. An
// unlisted ship is appended, and a world without a record is ignored.
void colony_worlds::put_ship(std::int64_t world, const Dict& ship) {
    WorldRecord* record = find(world);
    if (!record) return;
    const std::int64_t id = get_int(ship, "id", -1);
    for (Value& v : record->ships) {
        Dict* listed = v.dict_ptr();
        // The fallbacks differ, -1 above and -2 here, so two entries that both lack an id are not
        // taken for the same ship.
        if (!listed || get_int(*listed, "id", -2) != id) continue;
        for (const auto& [key, value] : ship)
            listed->insert_or_assign(key, value);
        return;
    }
    record->ships.push_back(ship);
}

// Makes the selected ship of the current world the active one and counts the others as reserves.
// If the selected id is not listed, the first ship is taken instead.
void colony_worlds::choose_parked(campaign& c) {
    Array ships;
    if (WorldRecord* record = find(current)) {
        fleet.normalize(*record);
        ships = record->ships;
        const std::int64_t selected = record->selected_ship;
        std::vector<Value>& items = ships.items();
        const auto it = std::find_if(items.begin(), items.end(), [&](const Value& v) {
            const Dict* s = v.dict_ptr();
            return s && get_int(*s, "id", -1) == selected;
        });
        // Brings the selected ship to the front and keeps the order of the rest: ids 4, 7, 9 with
        // 9 selected become 9, 4, 7.
        if (it != items.end() && it != items.begin()) std::rotate(items.begin(), it, it + 1);
    }
    c.ship_available_flag = !ships.empty();
    if (const Dict* first = ships.at(0).dict_ptr()) {
        c.active_ship() = ActiveShip::from_parked(*first, c.active_ship_id);
    } else {
        c.clear_load();
    }
    // Three parked ships leave two in reserve; with none, the bound turns -1 into 0.
    c.reserve_ships = std::max<std::int64_t>(0, static_cast<std::int64_t>(ships.size()) - 1);
}

// Loads a record into the campaign, creating the world if needed. It does not save the world being
// left: callers commit first, since the stock and active ship fields are overwritten here.
void colony_worlds::bind(campaign& c, std::int64_t index) {
    WorldRecord& record = ensure_world(c, index);
    // Bound into view, a stand-in becomes the world that is played and saved.
    kept_blocks_.erase(index);
    // Has to be set before choose_parked, which looks up the ships of `current`.
    current = index;
    c.colony_model_ptr = record.model;
    colony_model& m = *record.model;
    // Technology and levels belong to the campaign, so they are put on the model at every bind; a
    // world last seen before an upgrade would otherwise come into view with its old levels.
    m.shared_technology = c.technology_knowledge;
    m.weapon_level = c.weapon;
    m.armor_level = c.armor;
    m.reactor_level = c.reactor;
    set_stock(c, record.stock);
    choose_parked(c);
    c.current_location = index;
    c.sync_levels();
}

// During a mission the view may change only in transit. The current world is always accepted then;
// another one needs a readable record and, unless it is the home planet, a parked ship or a living
// person on the ground.
bool colony_worlds::can_switch(const campaign& c, std::int64_t index) const {
    if (c.mission_active && !c.in_transit) return false;
    if (index == current) return true;
    const WorldRecord* record = find(index);
    if (!record || !record->model || kept(index)) return false;
    if (index == c.home_planet || !record->ships.empty()) return true;
    // A person without an hp entry counts as alive, with 100; people aboard a ship do not hold the
    // world.
    return std::any_of(
        record->model->people.begin(), record->model->people.end(), [](const Value& v) {
            const Dict* p = v.dict_ptr();
            return p && get_float(*p, "hp", 100.0) > 0.0 && !get_bool(*p, "aboard", false);
        });
}

// A refusal leaves its reason in the note of the colony still in view. Asking for the current
// world succeeds without a commit or bind.
bool colony_worlds::switch_view(campaign& c, std::int64_t index) {
    if (!can_switch(c, index)) {
        c.colony().note =
            tr("Bu gezegenin görüntüsüne geçmek için orada nüfusunuz veya geminiz olmalı.");
        return false;
    }
    if (index == current) return true;
    // can_switch has already refused missions that are not in transit, so a mission here means a
    // ship under way whose fields must survive the switch.
    if (c.mission_active) {
        bind_flying(c, index);
    } else {
        commit(c);
        bind(c, index);
    }
    return true;
}

void colony_worlds::bind_flying(campaign& c, std::int64_t index) {
    // The flying ship's fields are not replaced by the new world's parked ship.
    const Dict flight = flight_state(c);
    // The flight was captured above because bind runs choose_parked, which overwrites the active
    // ship, the availability flag and the reserve count, and then sets the location. With a
    // mission active, commit does not park the flying ship on the world being left.
    commit(c);
    bind(c, index);
    c.active_ship() = ActiveShip::from_fields(flight, c.active_ship());
    c.ship_available_flag = get_bool(flight, "ship_available", c.ship_available_flag);
    c.reserve_ships = get_int(flight, "reserve_ships", c.reserve_ships);
    c.current_location = get_int(flight, "current_location", c.current_location);
}

// Changes the active ship among those parked on the current world. It is refused while a mission,
// transit, village sortie or loot raid is under way, or when the id is not listed.
bool colony_worlds::select_ship(campaign& c, std::int64_t id) {
    if (c.mission_active || c.in_transit || !c.colony().natives.sortie.empty() ||
        !loot_task.empty()) {
        return false;
    }
    // Saves the ship active until now into the list before its fields are replaced below; without
    // this its latest state would be lost.
    commit(c);
    WorldRecord* record = find(current);
    if (!record) return false;
    const Dict ship = find_ship(record->ships, id);
    if (ship.empty()) return false;
    c.ship_available_flag = true;
    c.active_ship() = ActiveShip::from_parked(ship, c.active_ship_id);
    return true;
}

// Takes the active ship off the list of the world it leaves. The commit has to come first, since
// it can put that same ship back on the list.
void colony_worlds::depart(campaign& c) {
    commit(c);
    if (WorldRecord* record = find(current)) {
        const std::int64_t id = c.active_ship_id;
        std::erase_if(record->ships.items(), [id](const Value& v) {
            const Dict* s = v.dict_ptr();
            return s && get_int(*s, "id", -1) == id;
        });
    }
}

// Holds what bind_flying needs to put the flight back after a bind; the three keys written here
// are the ones it reads by name.
Dict colony_worlds::flight_state(const campaign& c) const {
    Dict state{{"ship_available", c.ship_available_flag},
               {"reserve_ships", c.reserve_ships},
               {"current_location", c.current_location}};
    c.write_fields(state);
    return state;
}

Dict colony_worlds::data(campaign& c) {
    commit(c);
    return stored_data();
}

Dict colony_worlds::stored_data() const {
    Dict stored;
    for (const auto& [index, record] : records) {
        // Home is stored under "-1" and a planet under its number, the form parse_index reads
        // back.
        std::string key = std::to_string(index);
        if (const auto kept_block = kept_blocks_.find(index); kept_block != kept_blocks_.end()) {
            stored.insert_or_assign(std::move(key), kept_block->second.duplicate_deep());
            continue;
        }
        // Deep copies: the stored form must not change with the live worlds.
        Dict block{{"colony", record.model ? record.model->data().duplicate_deep() : Dict{}},
                   {"stock", record.stock.duplicate_deep()},
                   {"ships", record.ships.duplicate_deep()},
                   {"colonized", record.colonized},
                   {"selected_ship", record.selected_ship},
                   {"ship_jobs", record.ship_jobs.duplicate_deep()}};
        stored.insert_or_assign(std::move(key), block);
    }
    return Dict{{"current", current},
                {"records", stored},
                {"next_ship_id", next_ship_id},
                {"loot_task", loot_task.duplicate_deep()}};
}

// Rebuilds the records from a stored_data map; a value that is not a map changes nothing. The
// campaign's own colony supplies the clock and serves as fallback for the world in view, so it
// must already be in place.
void colony_worlds::restore(campaign& c, const Value& value) {
    const Dict* given = value.dict_ptr();
    if (!given) return;
    // A copy of its own, so the restored worlds share no list with the caller's value.
    const Dict state = given->duplicate_deep();
    records.clear();
    kept_blocks_.clear();
    // Missing or low values become 2, and high ones stop at the largest record id.
    next_ship_id =
        std::clamp<std::int64_t>(get_int(state, "next_ship_id", 2), 2, colony_model::MAX_RECORD_ID);
    loot_task = get_dict(state, "loot_task");
    const std::int64_t stored_current = get_int(state, "current", -1);

    for (const auto& [key, entry] : get_dict(state, "records")) {
        // An entry whose key is not a whole number, or whose value is not a map, is skipped.
        const std::optional<std::int64_t> index = parse_index(key);
        const Dict* block = entry.dict_ptr();
        if (!index || !block) continue;
        WorldRecord record;
        auto model = std::make_shared<colony_model>(c.colony().clock());
        if (model->restore(block->get("colony"))) {
            record.model = model;
        } else if (*index == stored_current) {
            // The save's own colony block is this same world, written by the same save.
            log_warning("damaged snapshot of the world in view " + key + "; its colony is kept");
            record.model = c.colony_model_ptr;
        } else {
            log_warning("damaged snapshot of world " + key + "; kept as stored");
            kept_blocks_.emplace(*index, *block);
            record.model = make_world(c, *index);
            record.stock = make_stock(0.0);
            record.colonized = get_bool(*block, "colonized", false);
            records.emplace(*index, std::move(record));
            continue;
        }
        // Reached with a loaded colony or with the campaign's own one as fallback. In both cases
        // stock, ships and jobs still come from the stored block.
        record.model->world_index = static_cast<int>(*index);
        record.stock = get_dict(*block, "stock");
        record.ships = get_array(*block, "ships");
        record.colonized = get_bool(*block, "colonized", false);
        record.selected_ship = get_int(*block, "selected_ship", -1);
        record.ship_jobs = get_array(*block, "ship_jobs");
        fleet.normalize(record);
        record.model->natives.claim_stores(record.stock);
        records.emplace(*index, std::move(record));
    }

    // If the stored index has no usable record, the view falls back to home, which is made when
    // the save has none.
    current = stored_current;
    if (!records.contains(current) || kept(current)) {
        current = -1;
        ensure_home(c);
    }
    // Unlike bind, this sets only the model and the stock; the active ship, location and levels
    // are not touched here.
    WorldRecord& in_view = records[current];
    c.colony_model_ptr = in_view.model;
    set_stock(c, in_view.stock);
}

// Steps the worlds out of view on their own stock. The phases are built anew for each world
// because their lambdas hold a reference to that world's record.
void colony_worlds::tick_background(campaign& c, double dt) {
    for (auto& entry : records) {
        const auto index = entry.first;
        // A named reference, not a structured binding: lambdas capture it on every compiler.
        WorldRecord& record = entry.second;
        if (index == current || !record.model || kept(index)) continue;
        WorldPhases phases;
        phases.fleet = [&record](colony_model&, Dict&, double step) {
            fleet_ops::tick(record, step);
        };
        phases.air = world_step::air_phase(record, FleetAirRules::instance());
        phases.loot = world_step::loot_phase(c.sector_state.planets);
        phases.natives = [&record](colony_model& m, Dict&, double step) {
            // The context is created once and reused, but its model, ships and availability are
            // refreshed at every step, so the villages see the ships as they are now.
            if (!record.context) record.context = std::make_shared<BackgroundContext>();
            record.context->model = record.model;
            record.context->ships = record.ships;
            record.context->available = !record.ships.empty();
            m.natives.tick(step, *record.context);
        };
        phases.stores = world_step::village_stores;
        world_step::run(*record.model, record.stock, c.sector_state, static_cast<int>(index), dt,
                        phases);
    }
}

bool colony_worlds::build_ship(campaign& c, std::string_view kind, Cell cell) {
    return fleet_ops::start_build(c, kind, cell);
}

}  // namespace vortana
