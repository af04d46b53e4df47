/*
 * Keeps the building, person and enemy rows of one world, answers simple questions about them, and
 * turns the whole state into a snapshot and back. New buildings, people and enemy uids draw their
 * numbers from the one counter next_id, so a number handed out here is not reused among them.
 * Creation appends the row first and then runs the passes that work on the model's lists. data
 * writes the lasting state; restore reads it in an order that matters, cleaning rows and setting
 * the seed before origins, tribes and deposits are derived, and finishes with vision, lakes and
 * paths, which are not saved.
 */
#include "simulation/colony_model.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "core/pcg32.hpp"
#include "core/translation.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// 128 * 128 = 16384, the length of both fog masks and the bound for saved cell indices.
constexpr int CELLS = colony_model::MAP_SIZE * colony_model::MAP_SIZE;
// Centres closer than this share one colony origin; the tests are strict, so two centres exactly
// 32 apart stay separate.
constexpr double SETTLEMENT_RADIUS = 32.0;

// -1 stands both for a row that is no map and for a map without an id, which is why the lookups
// below also test is_dict before as_dict.
std::int64_t id_of(const Value& v) {
    const Dict* d = v.dict_ptr();
    return d ? get_int(*d, "id", -1) : -1;
}

// Seed 427 and id 12 give "427:12". Saves hold this text, so a changed format would no longer
// match the origins already stored.
std::string origin_text(std::int64_t seed, std::int64_t id) {
    return std::to_string(seed) + ":" + std::to_string(id);
}

// Drops the records whose `key` is a number beyond MAX_RECORD_ID either way.
void drop_wild_ids(Array& records, Key key) {
    // Rows without the key, or with a value that is not a number, stay. The limit itself, 2^40 =
    // 1099511627776, is still accepted; one more is dropped.
    std::erase_if(records.items(), [key](const Value& v) {
        const Dict* d = v.dict_ptr();
        const Value* id = d ? d->find(key) : nullptr;
        return id && id->is_number() && colony_model::wild_id(id->as_int(0));
    });
}

}  // namespace

bool is_center(const Dict& building) {
    return get_string_view(building, "kind", "") == "habitat";
}

bool is_troop(const Dict& person) {
    const std::string_view role = get_string_view(person, "role", "");
    return role == "soldier" || role == "robot";
}

// A building without an "owner" key counts as the player's; add_building relies on this, as it
// writes no such key.
bool owned_by_player(const Dict& building) {
    return get_string_view(building, "owner", "player") == "player";
}

void become_idle(Dict& person, IdleDrop drop) {
    person.set("job", "idle");
    // With IdleDrop::nothing the person keeps walking its path, so is_idle stays false until that
    // path is empty.
    if (drop == IdleDrop::nothing) return;
    person.set("path", Array{});
    if (drop == IdleDrop::walk_and_target) person.set("target", -1);
}

// The table holds untranslated text and name_of translates it at each call. It is built once, on
// first use.
const std::vector<colony_model::NamedKind>& colony_model::NAMES() {
    static const std::vector<NamedKind> names = {
        {"habitat", N_("Koloni Merkezi")},
        {"house", N_("Konutlar")},
        {"farm", N_("Tarla")},
        {"ranch", N_("Hayvan çiftliği")},
        {"iron_mine", N_("Demir madeni")},
        {"uranium_mine", N_("Uranyum İşleme Tesisi")},
        {"quarry", N_("Taş ocağı")},
        {"gold_mine", N_("Altın madeni")},
        {"water_plant", N_("Su Üretim Tesisi")},
        {"oxygen_plant", N_("Oksijen Üretim Tesisi")},
        {"tech_center", N_("Teknoloji merkezi")},
        {"fuel_depot", N_("Yakıt istasyonu")},
        {"launch_pad", N_("Kalkış üssü")},
        {"aa_tower", N_("Çift Namlulu Gemisavar")},
    };
    return names;
}

// "native" is not listed, so both role_name overloads handle it before searching here.
const std::vector<colony_model::NamedKind>& colony_model::ROLES() {
    static const std::vector<NamedKind> roles = {
        {"villager", N_("Köylü")},       {"worker", N_("İşçi")},
        {"elite", N_("Elit insan")},     {"pilot", N_("Pilot")},
        {"soldier", N_("Lazer askeri")}, {"technician", N_("Teknisyen")},
        {"robot", N_("Robot Asker")},    {"nurse", N_("Hemşire")},
    };
    return roles;
}

// Only the clock's address is kept, so the clock must outlive the model.
colony_model::colony_model(const Clock& clock)
    : explored(CELLS, 0),
      visible(CELLS, 0),
      nav(std::make_shared<occupancy_grid>()),
      walking(std::make_shared<walking_paths>()),
      clock_(&clock) {}

std::string colony_model::name_of(std::string_view kind) {
    for (const NamedKind& n : NAMES()) {
        if (n.kind == kind) return tr(n.name);
    }
    // An unknown kind is shown as its own key, whereas role_name answers an unknown role with an
    // empty string.
    return tr(kind);
}

std::string colony_model::role_name(std::string_view role) {
    if (role == "native") return tr("Yerli");
    for (const NamedKind& n : ROLES()) {
        if (n.kind == role) return tr(n.name);
    }
    return {};
}

std::string colony_model::role_name(std::string_view role, std::int64_t count) {
    if (role == "native") return trn("Yerli", count);
    for (const NamedKind& n : ROLES()) {
        if (n.kind == role) return trn(n.name, count);
    }
    return {};
}

Dict colony_model::building_at(Cell cell) const {
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        // The INT64_MIN default keeps a record that lacks a coordinate from matching a real cell,
        // as a default of 0 would at the map's edge.
        if (b && get_int(*b, "x", INT64_MIN) == cell.x && get_int(*b, "y", INT64_MIN) == cell.y) {
            return *b;
        }
    }
    return Dict{};
}

Dict colony_model::get_building(std::int64_t id) const {
    for (const Value& v : buildings) {
        if (id_of(v) == id && v.is_dict()) return v.as_dict();
    }
    return Dict{};
}

Dict colony_model::get_person(std::int64_t id) const {
    for (const Value& v : people) {
        if (id_of(v) == id && v.is_dict()) return v.as_dict();
    }
    return Dict{};
}

// The job alone does not decide: a person with job "idle" who still has waypoints is busy. For
// "auto_service" the mere presence of the key counts, whatever its value, and ship id 0 is a real
// assignment.
bool colony_model::is_idle(const Dict& person) {
    return get_string_view(person, "job", "") == "idle" && get_array(person, "path").empty() &&
           !has(person, "auto_service") && !get_bool(person, "aboard", false) &&
           !get_bool(person, "diplomatic", false) && !get_bool(person, "looting", false) &&
           get_int(person, "assigned_ship", -1) < 0;
}

// The first own centre in list order wins, even when other own buildings come before it; those
// serve only when there is no centre, and (8, 8) when the player owns nothing.
Vec2 colony_model::home_position() const {
    const Dict* first_own = nullptr;
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !owned_by_player(*b)) continue;
        if (is_center(*b)) return point_of(*b);
        if (!first_own) first_own = b;
    }
    if (first_own) return point_of(*first_own);
    return {8.0, 8.0};
}

// Counts everybody but robots, including people aboard ships, whom colony_economy::population
// leaves out.
std::int64_t colony_model::housed_population() const {
    std::int64_t n = 0;
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        if (p && get_string_view(*p, "role", "") != "robot") ++n;
    }
    return n;
}

Dict colony_model::add_building(std::string_view kind, Cell cell, bool ready, std::int64_t level) {
    const std::int64_t id = next_id;
    Dict b{{"id", id},          {"kind", kind},
           {"x", cell.x},       {"y", cell.y},
           {"level", level},    {"progress", ready ? 1.0 : 0.0},
           {"hp", BUILDING_HP}, {"max_hp", BUILDING_HP},
           {"owner_id", 0},     {"original_owner_id", 0}};
    if (kind == "habitat") {
        // Level 1 gives 1988, level 3 gives 1988 + 2 * 644 = 3276; levels below 1 count as 1.
        // migrate_center_hp uses the same formula, so the two must change together.
        const double max_hp =
            CENTER_BASE_HP +
            CENTER_LEVEL_HP * static_cast<double>(std::max<std::int64_t>(0, level - 1));
        b.set("max_hp", max_hp);
        b.set("hp", max_hp);
        // Marks the hit points as already on the current scale, so that migrate_center_hp leaves
        // this centre alone after a save and restore.
        b.set("center_hp_revision", 1);
        // A centre founds a colony of its own unless an own centre nearby passes its origin on.
        // The first one in list order within the radius decides, not the nearest.
        std::string origin = origin_text(world_seed, id);
        for (const Value& v : buildings) {
            const Dict* other = v.dict_ptr();
            if (!other || !is_center(*other) || !owned_by_player(*other)) continue;
            if (distance(point_of(*other), to_point(cell)) < SETTLEMENT_RADIUS) {
                // A neighbour without a stored origin is taken as the founder of its colony, so
                // its own id makes the text.
                origin = has(*other, "colony_origin")
                             ? get_string(*other, "colony_origin", "")
                             : origin_text(world_seed, get_int(*other, "id", 0));
                break;
            }
        }
        b.set("colony_origin", origin);
    }
    // The id read at the top is used up only now; the row must then be in the list before the
    // stamping and the path rebuild, which work from the model and not from b.
    ++next_id;
    buildings.push_back(b);
    stamp_affiliations();
    rebuild_paths();
    return b;
}

Dict colony_model::add_person(std::string_view role, Vec2 point) {
    // The person may end up beside the requested point: it is rounded to a cell and then moved to
    // a free one near it.
    const Cell cell = free_cell(round_to_cell(point));
    const double hp = role == "robot" ? 200.0 : 100.0;
    Dict p{{"id", next_id},
           {"role", role},
           {"x", static_cast<double>(cell.x)},
           {"y", static_cast<double>(cell.y)},
           {"target", -1},
           {"path", Array{}},
           {"job", "idle"},
           {"walk", 0.0},
           {"face", 0},
           {"hp", hp},
           {"max_hp", hp},
           {"team", 0},
           {"aboard", false}};
    ++next_id;
    people.push_back(p);
    apply_equipment(p);
    stamp_affiliations();
    return p;
}

// Gives an enemy its uid on first request and returns the same one afterwards. A uid that is not a
// number is replaced.
std::int64_t colony_model::enemy_uid(Dict& unit) {
    if (const Value* uid = unit.find("uid"); uid && uid->is_number()) return uid->as_int(0);
    const std::int64_t uid = next_id;
    ++next_id;
    unit.set("uid", uid);
    return uid;
}

// ---------------------------------------------------------------------------------------------
// Snapshot

Dict colony_model::data() const {
    // The explored mask is saved as a list of the cell indices, which restore turns back into a
    // mask.
    const std::vector<std::int64_t> cells = explored_cells();
    Array explored_list(std::vector<Value>(cells.begin(), cells.end()));
    Dict d;
    // One slot for each of the 26 keys set below.
    d.reserve(26);
    d.set("weapon_level", weapon_level);
    d.set("armor_level", armor_level);
    d.set("reactor_level", reactor_level);
    d.set("labor_efficiency", labor_efficiency);
    d.set("air_returns", defense.departed);
    d.set("air_loot", wrecks.receipts);
    d.set("air_transports", defense.transports);
    d.set("air_missions", air.data());
    d.set("enemy_controlled", enemy_controlled);
    d.set("buildings", buildings);
    d.set("people", people);
    d.set("training", training);
    d.set("center_training", center_training);
    d.set("training_center", training_center);
    d.set("native_training", native_training);
    d.set("colony_accounts", colony_accounts);
    d.set("faction_id", faction_id);
    d.set("next_id", next_id);
    d.set("attackers", attackers);
    d.set("raid_clock", raid_clock);
    d.set("layout_seed", layout_seed);
    d.set("world_seed", world_seed);
    d.set("deposits", deposits);
    // Tells restore that the outer deposits are already in the list; a lower or absent revision
    // makes it generate them.
    d.set("world_revision", 2);
    d.set("explored", explored_list);
    d.set("natives", natives.data());
    return d;
}

void colony_model::migrate_center_hp(Dict& b) const {
    if (!is_center(b) || get_int(b, "center_hp_revision", 0) >= 1) return;
    // The floor of 1 prevents a division by zero. The share of health survives the new scale: 100
    // of 200 at level 2 becomes 1316 of 1988 + 644 = 2632. A centre without "hp" counts as
    // undamaged.
    const double old_max = std::max(1.0, get_float(b, "max_hp", BUILDING_HP));
    const double fraction = std::clamp(get_float(b, "hp", old_max) / old_max, 0.0, 1.0);
    const std::int64_t level = get_int(b, "level", 1);
    const double max_hp =
        CENTER_BASE_HP +
        CENTER_LEVEL_HP * static_cast<double>(std::max<std::int64_t>(0, level - 1));
    b.set("max_hp", max_hp);
    b.set("hp", max_hp * fraction);
    b.set("center_hp_revision", 1);
}

void colony_model::fill_colony_origins() {
    std::vector<Dict> centers;
    for (const Value& v : buildings) {
        if (const Dict* b = v.dict_ptr(); b && is_center(*b)) centers.push_back(*b);
    }
    // Going by rising id means that each centre's origin is settled before a later centre asks for
    // it; equal ids keep their list order.
    std::stable_sort(centers.begin(), centers.end(), [](const Dict& a, const Dict& b) {
        return get_int(a, "id", 0) < get_int(b, "id", 0);
    });
    for (std::size_t i = 0; i < centers.size(); ++i) {
        Dict& c = centers[i];
        if (has(c, "colony_origin")) continue;
        std::string origin = origin_text(world_seed, get_int(c, "id", 0));
        // Origins pass along a chain: with ids 1, 2 and 3 at x = 0, 20 and 40, the third is too
        // far from the first but takes the first's origin through the second. Unlike in
        // add_building, the owner plays no part here.
        for (std::size_t j = 0; j < i; ++j) {
            if (get_int(centers[j], "id", 0) >= get_int(c, "id", 0)) continue;
            if (distance(point_of(centers[j]), point_of(c)) < SETTLEMENT_RADIUS) {
                origin = get_string(centers[j], "colony_origin", "");
                break;
            }
        }
        c.set("colony_origin", origin);
    }
}

bool colony_model::restore(const Value& snapshot) {
    const Dict* sp = snapshot.dict_ptr();
    if (!sp) return false;
    const Dict& s = *sp;
    const Array* new_buildings = s.get("buildings").array_ptr();
    const Array* new_people = s.get("people").array_ptr();
    // Both lists are checked before the first member is written, so a refusal leaves the model as
    // it was.
    if (!new_buildings || !new_people) return false;

    weapon_level = get_int(s, "weapon_level", 1);
    armor_level = get_int(s, "armor_level", 1);
    reactor_level = get_int(s, "reactor_level", 0);
    // The lower bound keeps the factor above zero, whatever number the snapshot carries.
    labor_efficiency = std::clamp(get_float(s, "labor_efficiency", 1.0), 0.01, 1.0);
    air.restore(s.get("air_missions"));
    drop_wild_ids(air.missions, "ship");
    wrecks.restore_receipts(get_array(s, "air_loot"));
    defense.transports = get_array(s, "air_transports");
    defense.departed = get_array(s, "air_returns");
    enemy_controlled = get_bool(s, "enemy_controlled", false);

    buildings = *new_buildings;
    // Rows that are not records would only trip every later rule; a save never holds them.
    std::erase_if(buildings.items(), [](const Value& v) { return !v.is_dict(); });
    drop_wild_ids(buildings, "id");
    // The dereference relies on the erase above having left only maps in the list.
    for (Value& v : buildings)
        migrate_center_hp(*v.dict_ptr());

    people = *new_people;
    std::erase_if(people.items(), [](const Value& v) { return !v.is_dict(); });
    drop_wild_ids(people, "id");
    training = get_array(s, "training");
    center_training = get_dict(s, "center_training").duplicate_deep();
    training_center = get_string(s, "training_center", "");
    // When the named centre has its own queue in center_training, that queue replaces the list
    // stored under "training".
    if (const Array* queue = center_training.get(Key::runtime(training_center)).array_ptr()) {
        training = *queue;
    }
    native_training = get_dict(s, "native_training").duplicate_deep();
    colony_accounts = get_dict(s, "colony_accounts").duplicate_deep();
    faction_id = get_int(s, "faction_id", faction_id);

    // Native orders in the common queue move to their village's queue in the same order: village 3
    // goes under "3", a missing village under "-1". After an erase the next order slides into slot
    // i, so i advances only when nothing was removed.
    for (std::size_t i = 0; i < training.size();) {
        const Dict* order = training[i].dict_ptr();
        if (order && get_string_view(*order, "role", "") == "native") {
            const std::string key = std::to_string(get_int(*order, "village", -1));
            Value& queue = native_training[Key::runtime(key)];
            if (!queue.is_array()) queue = Array{};
            queue.array_ptr()->push_back(*order);
            training.erase(i);
        } else {
            ++i;
        }
    }

    next_id = std::clamp<std::int64_t>(get_int(s, "next_id", 1000), 1, MAX_RECORD_ID);
    attackers = get_array(s, "attackers");
    raid_clock = get_float(s, "raid_clock", 90.0);
    layout_seed = get_int(s, "layout_seed", 0);
    world_seed = get_int(s, "world_seed", 427);

    // Needs world_seed, which is part of every origin it makes, and the cleaned building list.
    fill_colony_origins();

    // The tribes are first laid out from the seed and saved state is then put over them. Without
    // such state the fresh tribes stay, and native attackers are removed along with rows that are
    // not maps.
    natives.setup(world_seed);
    const Value& natives_state = s.get("natives");
    if (natives_state.is_dict()) {
        natives.restore(natives_state);
        drop_wild_ids(natives.villages, "id");
    } else {
        std::erase_if(attackers.items(), [](const Value& v) {
            const Dict* a = v.dict_ptr();
            return !a || get_string_view(*a, "kind", "") != "native";
        });
    }

    deposits = Array{};
    for (const Value& v : get_array(s, "deposits")) {
        const Dict* d = v.dict_ptr();
        if (!d) continue;
        Dict copy = *d;
        // Coordinates are stored back as whole numbers, with 0 for a missing one.
        copy.set("x", get_int(copy, "x", 0));
        copy.set("y", get_int(copy, "y", 0));
        deposits.push_back(copy);
    }
    if (deposits.empty()) generate_deposits(world_seed);
    // Must follow the rebuilding of the list, which starts by emptying it and would lose the
    // deposits added here.
    if (get_int(s, "world_revision", 1) < 2) generate_outer_deposits();

    std::fill(explored.begin(), explored.end(), std::uint8_t{0});
    for (const Value& v : get_array(s, "explored")) {
        if (!v.is_number()) continue;
        const std::int64_t i = v.as_int(-1);
        // Indices outside 0 to 16383 are skipped, since they would write beyond the mask.
        if (i >= 0 && i < CELLS) explored[static_cast<std::size_t>(i)] = 1;
    }

    // Vision is worked out only after the explored mask is filled, because the fill above would
    // wipe what it marks. The sources remembered from the previous state are dropped first.
    vision_sources_.clear();
    update_vision();
    rebuild_lakes();
    // The lattice is rebuilt from the same buildings, so the saved walks mostly still hold.
    rebuild_paths(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Hooks

void colony_model::stamp_affiliations() {
    // The account keys that affiliations returns are not needed here; the economy step uses them
    // for its reconciliations.
    colony_accounts::affiliations(*this);
}

// Uses the levels as they stand at the call, so a person has to be passed again after the levels
// change.
void colony_model::apply_equipment(Dict& person) {
    technology_effects::unit(person, weapon_level, armor_level);
}

}  // namespace vortana
