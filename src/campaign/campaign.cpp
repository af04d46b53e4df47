/*
 * Holds the campaign's stocks, levels and mission state, pays prices from them, spreads technology
 * over the worlds, and writes and reads the save. Two field tables link each saved name to its
 * member and serve lookup, saving and loading alike. Saving first commits the world in view, then
 * builds one Dict and writes it as JSON. Loading checks the text, the account and the colony
 * snapshot before it changes the game, then restores the parts and works out shared technology,
 * levels and defeat, in that order. A save that was refused and could not be set aside is
 * remembered by its path and not written over.
 */
#include "campaign/campaign.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "campaign/colony_worlds.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"
#include "simulation/resources.hpp"
#include "simulation/row_marks.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// Upper bound for a stock read from a save; set_field does not apply it.
constexpr double RESOURCE_LIMIT = 100000.0;
constexpr std::int64_t LEVEL_LIMIT = 99;

// Pairs a saved name with the member it stands for. A new row is at once found by name, saved and
// loaded; a changed key no longer finds the value in existing saves.
struct RealField {
    std::string_view key;
    double campaign::*member;
};
struct WholeField {
    std::string_view key;
    std::int64_t campaign::*member;
    std::int64_t lowest;  // the bound a loaded value is clamped to
};

constexpr RealField REAL_FIELDS[] = {
    {"iron", &campaign::iron},   {"uranium", &campaign::uranium}, {"stone", &campaign::stone},
    {"water", &campaign::water}, {"oxygen", &campaign::oxygen},   {"food", &campaign::food},
    {"fuel", &campaign::fuel},   {"gold", &campaign::gold},
};
// Where a key is also listed in FACILITIES, sync_levels overwrites the member from the buildings,
// so a value set by hand lasts until the next sync.
constexpr WholeField WHOLE_FIELDS[] = {
    {"iron_mine", &campaign::iron_mine, 1},
    {"uranium_mine", &campaign::uranium_mine, 1},
    {"quarry", &campaign::quarry, 1},
    {"water_plant", &campaign::water_plant, 1},
    {"oxygen_plant", &campaign::oxygen_plant, 1},
    {"tech_center", &campaign::tech_center, 0},
    {"habitat", &campaign::habitat, 1},
    {"weapon", &campaign::weapon, 1},
    {"armor", &campaign::armor, 1},
    {"engine", &campaign::engine, 1},
    {"reactor", &campaign::reactor, 0},
    {"teleportation", &campaign::teleportation, 0},
    {"victories", &campaign::victories, 0},
};

// A value that is not a whole number falls back to `lo`. With bounds 1 and 99, a stored 0 becomes
// 1 and a stored 250 becomes 99.
std::int64_t clamp_whole(const Value& v, std::int64_t lo, std::int64_t hi) {
    return std::clamp<std::int64_t>(v.as_int(lo), lo, hi);
}

// The deep copy keeps the campaign's rows apart from the parsed save.
Array copy_list(const Dict& d, Key key) {
    return get_array(d, key).duplicate_deep();
}
Dict copy_map(const Dict& d, Key key) {
    return get_dict(d, key).duplicate_deep();
}

// Where a damaged save is kept: "<save>.bad", or with an older one there "<save>.bad.2",
// "<save>.bad.3" and so on, so that a second damaged save never replaces the first.
constexpr int DAMAGED_SAVES_KEPT = 1000;
// With "<save>.bad" taken and "<save>.bad.2" free, it returns the latter. When every name up to
// the limit is taken, it returns one that exists, so the caller must test the result before
// renaming.
std::string damaged_save_path(const std::string& save_path) {
    std::string path = save_path + ".bad";
    for (int n = 2; file_exists(path) && n <= DAMAGED_SAVES_KEPT; ++n)
        path = save_path + ".bad." + std::to_string(n);
    return path;
}

}  // namespace

std::string campaign::default_save_path() {
    return join_path(join_path(install_dir(), "Kayitlar"), "komutan-v05.json");
}

campaign::campaign() {
    init(Options{});
}
campaign::campaign(const Options& options) {
    init(options);
}
campaign::~campaign() = default;

// Shared by both constructors. The clock is set first because the bots and the colony model are
// given it; it is kept as a pointer and used again on loading, so a clock passed in must outlive
// the campaign.
void campaign::init(const Options& options) {
    clock_ = options.clock ? options.clock : &SystemClock::instance();
    storage_ = options.storage;
    bots.clock = clock_;
    colony_model_ptr = std::make_shared<colony_model>(*clock_);
    // A seed keeps the large layout, as a fresh random world has it.
    colony_model_ptr->setup(options.seed, options.seed);
    worlds = std::make_unique<colony_worlds>();
    save_path = default_save_path();
}

bool campaign::is_field(std::string_view key) {
    for (const RealField& f : REAL_FIELDS) {
        if (f.key == key) return true;
    }
    for (const WholeField& f : WHOLE_FIELDS) {
        if (f.key == key) return true;
    }
    return false;
}

// Whole fields come back as double; an unknown name gives nullopt, which callers can tell from a
// stored 0.
std::optional<double> campaign::field(std::string_view key) const {
    for (const RealField& f : REAL_FIELDS) {
        if (f.key == key) return this->*f.member;
    }
    for (const WholeField& f : WHOLE_FIELDS) {
        if (f.key == key) return static_cast<double>(this->*f.member);
    }
    return std::nullopt;
}

// Returns false and changes nothing for an unknown name, NaN or infinity. No stock or level limits
// apply here.
bool campaign::set_field(std::string_view key, double value) {
    if (!std::isfinite(value)) return false;
    for (const RealField& f : REAL_FIELDS) {
        if (f.key == key) {
            this->*f.member = value;
            return true;
        }
    }
    for (const WholeField& f : WHOLE_FIELDS) {
        if (f.key == key) {
            // The bounds keep the cast within the range of std::int64_t, where a larger double
            // would be undefined behaviour. The cast cuts towards zero: 3.9 becomes 3.
            this->*f.member = static_cast<std::int64_t>(std::clamp(value, -1e15, 1e15));
            return true;
        }
    }
    return false;
}

double campaign::resource(std::string_view name) const {
    if (!is_resource(name)) return 0.0;
    return field(name).value_or(0.0);
}

void campaign::set_resource(std::string_view name, double amount) {
    if (is_resource(name)) set_field(name, amount);
}

bool campaign::can_pay(const Dict& price) const {
    return stock_covers(price);
}

// All or nothing: the whole price is tested before anything is taken. The preview is set first, so
// after a refusal it still holds the price that could not be paid, and a payment clears it.
bool campaign::pay(const Dict& price) {
    cost_preview_ = price.duplicate();
    if (!can_pay(price)) return false;
    take_from_stock(price);
    cost_preview_ = Dict{};
    return true;
}

// The home record must exist and the world in view must be committed before the lookup, or the
// record could lack the latest state. The ships are normalized before the search; without a record
// the result is an empty Dict.
Dict campaign::get_surface_ship(std::int64_t id) {
    worlds->ensure_home(*this);
    worlds->commit(*this);
    if (WorldRecord* record = worlds->find(worlds->current)) {
        worlds->fleet.normalize(*record);
        return worlds->fleet.get_ship(*record, id);
    }
    return Dict{};
}

// One year passes for every 60 units of elapsed time: 150 gives 2013. Negative time counts as
// zero.
std::int64_t campaign::year() const {
    return 2011 + static_cast<std::int64_t>(std::max(0.0, sector_state.elapsed) / 60.0);
}

std::string campaign::tech_name(std::string_view key) {
    if (key == "weapon") return tr("Silah");
    if (key == "armor") return tr("Zırh");
    if (key == "engine") return tr("Motor / menzil");
    if (key == "reactor") return tr("Uranyum reaktörü");
    if (key == "teleportation") return tr("Işınlanma");
    return tr(key);
}

double campaign::energy() const {
    return uranium > 0.0 ? 1.0 : 0.2;
}

double campaign::ship_capacity() const {
    return tank_capacity(ship_type, engine);
}

// Levels 0 and 1 give the same tank, and each further level adds 4. At engine 3 a cargo ship holds
// 16 + 8 = 24 and any other type 18.
double campaign::tank_capacity(std::string_view type, std::int64_t engine_level) {
    return (type == "cargo" ? 16.0 : 10.0) +
           4.0 * static_cast<double>(std::max<std::int64_t>(0, engine_level - 1));
}

std::string campaign::fuel_warning(double required) const {
    // During a mission the ship's own location decides whether a station is at hand, otherwise the
    // world in view.
    const std::int64_t at = mission_active ? current_location : worlds->current;
    if (has_orbit_station(at)) {
        return trf("Yakıt İkmali Yapmalısınız. Gerekli %.1f; gemide %.1f yakıt var.", required,
                   ship_fuel);
    }
    return trf("Gidiş için %.1f yakıt gerekli; gemide %.1f var.", required, ship_fuel);
}

bool campaign::has_orbit_station(std::int64_t index) const {
    return sector_state.has_station(index);
}

// Overwrites the facility levels with those of the colony in view; fields that are not facilities
// keep their values. Run share_technology first, since the tech centre level depends on the shared
// one.
void campaign::sync_levels() {
    // max_level of every facility, read in one pass over the buildings.
    const colony_model& m = colony();
    std::array<std::int64_t, FACILITIES.size()> levels{};
    m.local_levels(FACILITIES, levels);
    for (const WholeField& f : WHOLE_FIELDS) {
        for (std::size_t i = 0; i < FACILITIES.size(); ++i) {
            if (f.key != FACILITIES[i]) continue;
            // A colony with a tech centre of level 2 still works at level 4 when the shared
            // technology is 4.
            this->*f.member = FACILITIES[i] == "tech_center"
                                  ? std::max(levels[i], m.shared_technology)
                                  : levels[i];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The save file

Dict campaign::save_data() {
    // Every save brings the record of the world in view up to date first.
    worlds->commit(*this);
    return stored_state();
}

// Reads the state as it stands and, being const, commits nothing, so the record of the world in
// view may lag behind; save_data commits first.
Dict campaign::stored_state() const {
    Dict d;
    d.set("schema", 11);
    d.set("account_id", account_id);
    d.set("colony", colony_model_ptr->data());
    d.set("worlds", worlds->stored_data());
    d.set("sector", sector_state.data());
    d.set("research_queue", research_queue);
    d.set("ownership", ownership.data());
    d.set("bot_colonies", bots.data());
    d.set("stranded_ships", stranded_ships);
    d.set("transit", transit_snapshot);
    d.set("landing_sites", landing_sites);
    d.set("convoy_flights", convoy_flights);
    d.set("game_over", game_over);
    d.set("ship_available", ship_available_flag);
    d.set("reserve_ships", reserve_ships);
    write_fields(d);
    d.set("mission_active", mission_active);
    d.set("mission_target", mission_target);
    d.set("current_location", current_location);
    d.set("mission_mode", mission_mode);
    d.set("mission_salvage", mission_salvage);
    d.set("mission_hull", mission_hull);
    d.set("mission_won", mission_won);
    d.set("return_cost", return_cost);
    d.set("flight_origin", flight_origin);
    d.set("flight_pilot", flight_pilot);
    d.set("flight_passengers", flight_passengers);
    d.set("flight_equipment", flight_equipment);
    d.set("flight_defense_left", flight_defense_left);
    d.set("technology_knowledge", technology_knowledge);
    d.set("mission_drift", mission_drift);
    // The table keys are the names load_fields looks up, so both directions stay in step.
    for (const RealField& f : REAL_FIELDS)
        d.set(Key(f.key), this->*f.member);
    for (const WholeField& f : WHOLE_FIELDS)
        d.set(Key(f.key), this->*f.member);
    return d;
}

// Without storage this reports success although no file is written; the commit still happens, as
// it would in a real save.
bool campaign::save_progress() {
    if (!storage_) {
        worlds->commit(*this);
        return true;
    }
    return write_save();
}

bool campaign::write_save() {
    remove_stale_temp(save_path);
    // The refusal holds for that one path: once `save_path` points elsewhere, saving works again.
    if (!refused_path_.empty() && save_path == refused_path_) {
        // Never write over a save this campaign refused to load; last_error says why.
        worlds->commit(*this);
        return false;
    }
    // A bare file name has an empty parent, and then there is no folder to create.
    const std::filesystem::path parent = std::filesystem::path(save_path).parent_path();
    if (!parent.empty()) make_dirs(parent.string());
    const std::string text = to_json(save_data());
    WriteStage stage = WriteStage::done;
    std::string error;
    // The stage separates a failed final rename from a failure before it, because the player is
    // told something different in each case.
    if (!write_file_atomic(save_path, text, &error, &stage)) {
        log_warning(error);
        last_error =
            stage == WriteStage::rename
                ? tr("Kayıt dosyası güncellenemedi.")
                : tr("Kayıt yazılamadı. Oyun klasörünün yazılabilir olduğunu kontrol edin.");
        return false;
    }
    // A message left by loading is cleared here, so it lasts until the first successful save.
    last_error.clear();
    return true;
}

// A missing file is no error and leaves the fresh game. A refused save also leaves the fresh game
// in place and puts the reason in `last_error`.
void campaign::load_progress() {
    // A campaign without storage may read a save but never touches the files.
    if (storage_) remove_stale_temp(save_path);
    if (!file_exists(save_path)) return;
    // Tries to move the damaged file aside, which frees the path for new saves. Without storage,
    // with no free name or after a failed rename, the file stays and its path is barred from
    // writing.
    const auto refuse_unreadable = [this](std::string_view why) {
        log_warning(std::string("unreadable save ") + save_path + ": " + std::string(why));
        std::string error;
        const std::string kept = damaged_save_path(save_path);
        if (storage_ && !file_exists(kept) && rename_file(save_path, kept, &error)) {
            last_error =
                trf("Kayıt dosyası okunamadı; yeni oyun açıldı. Bozuk kayıt %s adıyla "
                    "saklandı.",
                    std::filesystem::path(kept).filename().string());
        } else {
            refused_path_ = save_path;
            last_error = tr("Kayıt dosyası okunamadı; üzerine yazılmayacak.");
        }
    };
    const std::optional<std::string> text = read_file(save_path);
    if (!text) {
        refuse_unreadable("cannot be read");
        return;
    }
    const JsonResult parsed = parse_json(*text);
    const Dict* save = parsed.value.dict_ptr();
    if (!parsed.ok() || !save) {
        refuse_unreadable(parsed.ok() ? "not a JSON object" : parsed.error);
        return;
    }
    // Checked only when this campaign has an account. A save without an account id reads as 0 and
    // is refused too; the file keeps its name, since it is not damaged.
    if (account_id > 0 && get_int(*save, "account_id", 0) != account_id) {
        last_error = tr("Bu kayıt başka bir hesaba ait; açılmadı.");
        refused_path_ = save_path;
        return;
    }
    // The colony snapshot is checked before anything changes, so a damaged one leaves the
    // fresh state whole.
    std::shared_ptr<colony_model> loaded;
    // A save with no colony snapshot is not refused; the fresh colony then takes its levels from
    // the saved fields further down.
    if (const Value& snapshot = save->get("colony"); snapshot.is_dict()) {
        loaded = std::make_shared<colony_model>(*clock_);
        if (!loaded->restore(snapshot)) {
            refuse_unreadable("damaged colony snapshot");
            return;
        }
    }
    load_fields(*save);
    if (loaded) {
        colony_model_ptr = loaded;
    } else {
        // Without a snapshot, the starting buildings take their levels from the saved field of the
        // same name. Kinds that are not both a field and a facility keep their level, and a
        // missing value gives 1.
        for (const Value& v : colony().buildings) {
            Dict b = v.as_dict();
            const std::string kind = get_string(b, "kind", "");
            if (!field(kind) ||
                std::find(FACILITIES.begin(), FACILITIES.end(), kind) == FACILITIES.end())
                continue;
            b.set("level", std::max<std::int64_t>(1, get_int(*save, Key::runtime(kind), 1)));
        }
        // Zero means that no tech centre had been built. Otherwise one is added, at most at
        // LEVEL_LIMIT, and the elite people are assigned to it.
        const std::int64_t stored_tech = get_int(*save, "tech_center", 0);
        if (stored_tech > 0) {
            const Dict center = colony().add_building("tech_center", {9, 4}, true,
                                                      std::min(stored_tech, LEVEL_LIMIT));
            // Loops over a copy, so changes that assign_silent may make to the people cannot
            // disturb the iteration.
            for (const Value& v : colony().people.duplicate()) {
                const Dict* p = v.dict_ptr();
                if (p && get_string_view(*p, "role", "") == "elite") {
                    colony().assign_silent(get_int(*p, "id", -1), get_int(center, "id", -1));
                }
            }
        }
    }

    active_ship() = ActiveShip::from_fields(*save, ActiveShip{});
    // The tank of the type and engine level just loaded.
    ship_fuel = std::clamp(ship_fuel, 0.0, ship_capacity());
    flight_origin = get_int(*save, "flight_origin", -1);
    flight_pilot = get_int(*save, "flight_pilot", -1);
    flight_passengers = copy_list(*save, "flight_passengers");
    flight_equipment = copy_map(*save, "flight_equipment");

    if (save->get("worlds").is_dict()) worlds->restore(*this, save->get("worlds"));

    ship_available_flag = get_bool(*save, "ship_available", true);
    stranded_ships = copy_list(*save, "stranded_ships");
    reserve_ships = get_int(*save, "reserve_ships", 0);
    transit_snapshot = copy_map(*save, "transit");

    bool flight_parked = false;
    if (get_bool(*save, "mission_active", false)) {
        mission_active = true;
        mission_target = get_int(*save, "mission_target", 0);
        current_location = get_int(*save, "current_location", mission_target);
        mission_mode = get_string(*save, "mission_mode", "explore");
        mission_salvage = get_int(*save, "mission_salvage", 0);
        mission_hull = get_float(*save, "mission_hull", 100.0);
        mission_won = get_bool(*save, "mission_won", false);
        return_cost = get_float(*save, "return_cost", 5.0);
        // A flight with neither a transit snapshot nor a "worlds" entry cannot be resumed in
        // place, so its ship is parked with the saved hull and salvage. With a "worlds" entry but
        // no snapshot, the mission stays active without being in transit.
        if (transit_snapshot.empty() && !has(*save, "worlds")) {
            park_ship(mission_hull, static_cast<double>(mission_salvage), false);
            flight_parked = true;
            colony().note =
                tr("Uçuş kaydı korundu. Gemi ve pilot uzakta bekliyor; filo listesinden dönüp "
                   "yönetebilirsiniz.");
        } else {
            in_transit = !transit_snapshot.empty();
        }
    }

    // Each part is restored only if it has the expected type; a missing or malformed one leaves
    // the fresh state of that part.
    if (save->get("sector").is_dict()) sector_state.restore(save->get("sector"));
    if (save->get("research_queue").is_array()) research_queue = copy_list(*save, "research_queue");
    if (save->get("ownership").is_dict()) ownership.restore(save->get("ownership"));
    if (save->get("bot_colonies").is_dict()) bots.restore(save->get("bot_colonies"));

    bots.ensure(*this);
    // Sharing comes before syncing because sync_levels reads the `shared_technology` that is set
    // here.
    share_technology();
    sync_levels();
    if (!mission_active) current_location = worlds->current;
    // The note of a flight parked just now stays: it tells where the ship went.
    if (!mission_active && !flight_parked && last_error.empty())
        colony().note = colony().next_step();
    // Comes last, when worlds and ownership are in place; `game_over` is worked out from the
    // living centres and not taken from the save.
    evaluate_colonies();
}

// The values before the loops fall back to zero, false or empty when missing, while a missing
// table field keeps its current value.
void campaign::load_fields(const Dict& save) {
    flight_defense_left = get_float(save, "flight_defense_left", 0.0);
    technology_knowledge = get_int(save, "technology_knowledge", 0);
    landing_sites = copy_map(save, "landing_sites");
    convoy_flights = copy_list(save, "convoy_flights");
    mission_drift = get_bool(save, "mission_drift", false);
    for (const RealField& f : REAL_FIELDS) {
        const Value& v = save.get(Key(f.key));
        if (v.is_number() && std::isfinite(v.as_float(0.0))) {
            // A stored -5 becomes 0 and 250000 becomes RESOURCE_LIMIT; a value that is not finite
            // is skipped, since clamping would let NaN through.
            this->*f.member = std::clamp(v.as_float(0.0), 0.0, RESOURCE_LIMIT);
        }
    }
    for (const WholeField& f : WHOLE_FIELDS) {
        const Value& v = save.get(Key(f.key));
        if (v.is_number()) this->*f.member = clamp_whole(v, f.lowest, LEVEL_LIMIT);
    }
}

// ---------------------------------------------------------------------------------------------
// Technology and defeat

void campaign::apply_technology() {
    worlds->ensure_home(*this);
    for (auto& [index, record] : worlds->records) {
        if (!record.model) continue;
        colony_model& m = *record.model;
        m.weapon_level = weapon;
        m.armor_level = armor;
        m.reactor_level = reactor;
        m.service_ships = record.ships;
        // A person the levels left as they were stays so until changed or the levels move.
        if (!record.equipped_people) record.equipped_people = std::make_shared<RowMarks>();
        RowMarks& equipped = *record.equipped_people;
        // Ties the marks to the current levels, so after an upgrade nobody is skipped on the
        // strength of an older check.
        equipped.hold_for(weapon, armor);
        for (std::size_t i = 0; i < m.people.size(); ++i) {
            const Value& v = m.people[i];
            if (!v.is_dict()) continue;
            Dict p = v.as_dict();
            if (equipped.passed(i, p)) continue;
            // The revision tells whether the update changed the person. An unchanged one is marked
            // as settled and can be skipped on the next call.
            const std::uint64_t before = p.revision();
            technology_effects::unit(p, weapon, armor);
            equipped.mark(i, p, p.revision() == before);
        }
        equipped.keep(m.people.size());
        for (const Value& v : record.ships) {
            if (!v.is_dict()) continue;
            Dict ship = v.as_dict();
            technology_effects::unit(ship, weapon, armor, true);
        }
    }
    for (const Value& v : convoy_flights) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        technology_effects::unit(ship, weapon, armor, true);
    }
    // During a mission the ship lives in campaign members, not in a ship list. A temporary row is
    // built from them, updated like any other ship, and its hull and equipment are copied back.
    if (mission_active) {
        Dict ship = flight_equipment.duplicate_deep();
        ship.set("type", ship_type);
        ship.set("hp", mission_hull);
        ship.set("max_hp", ship_max_hull);
        technology_effects::unit(ship, weapon, armor, true);
        mission_hull = get_float(ship, "hp", mission_hull);
        ship_max_hull = get_float(ship, "max_hp", ship_max_hull);
        copy_flight_equipment(ship, flight_equipment);
    } else if (const WorldRecord* record = worlds->find(worlds->current)) {
        const Dict ship = find_ship(record->ships, active_ship_id);
        if (!ship.empty()) take_hull(ship);
    }
}

// Works in two passes, because the highest level must be known before it is handed out: with
// knowledge 4 and tech centres of 2 and 5, every world gets 5. Knowledge never falls here, so
// losing the best centre does not lower it.
void campaign::share_technology() {
    worlds->ensure_home(*this);
    for (auto& [index, record] : worlds->records) {
        if (record.model)
            technology_knowledge =
                std::max(technology_knowledge, record.model->local_level("tech_center"));
    }
    technology_knowledge = std::max(technology_knowledge, colony().local_level("tech_center"));
    for (auto& [index, record] : worlds->records) {
        if (record.model) record.model->shared_technology = technology_knowledge;
    }
    colony().shared_technology = technology_knowledge;
}

// Counts the player's finished, living centres over all worlds. `game_over` is set from the count
// each time, so it is also cleared once a centre counts again.
std::int64_t campaign::evaluate_colonies() {
    worlds->ensure_home(*this);
    std::int64_t count = 0;
    for (auto& [index, record] : worlds->records) {
        if (!record.model) continue;
        // Runs before the count, so that a centre changing hands in this call is counted for its
        // new owner.
        record.model->capture_centres();
        for (const Value& v : record.model->buildings) {
            const Dict* b = v.dict_ptr();
            // A centre without a "progress" entry counts as unfinished, while one without "hp"
            // counts as undamaged.
            if (b && is_center(*b) && get_float(*b, "progress", 0.0) >= 1.0 &&
                get_float(*b, "hp", colony_model::BUILDING_HP) > 0.0 && owned_by_player(*b)) {
                ++count;
            }
        }
    }
    game_over = count == 0;
    return count;
}

}  // namespace vortana
