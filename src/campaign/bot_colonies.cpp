#include "campaign/bot_colonies.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <unordered_set>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "simulation/colony_economy.hpp"

namespace vortana {
namespace {

constexpr double BUILDING_CLEARANCE = 24.0;
constexpr double VILLAGE_CLEARANCE = 20.0;
// Start-area deposits lie within this many cells of the model's origin before the shift.
constexpr int START_AREA = 20;
constexpr double DEPOSIT_SPACING = 2.0;
constexpr std::int64_t SEED_OFFSET = 31;
constexpr double FALL_SHARE = 0.1;
constexpr double AI_TURN_SECONDS = 2.0;
constexpr double START_SCOUT_FUEL = 5.0;
constexpr double START_SCOUT_HP = 100.0;
constexpr double CARGO_HP = 160.0;
constexpr double SHIP_HP = 140.0;

std::optional<std::int64_t> parse_index(std::string_view text) {
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return index;
}

// Seeds come from saves and may sit anywhere in the range; they wrap instead of overflowing.
std::int64_t seed_plus(std::int64_t seed, std::int64_t offset) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(seed) +
                                     static_cast<std::uint64_t>(offset));
}

bool clear_for_center(const colony_model& world, Cell cell) {
    const Vec2 at = to_point(cell);
    for (const Value& v : world.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && distance(point_of(*b), at) <= BUILDING_CLEARANCE) return false;
    }
    for (const Value& v : world.natives.villages) {
        const Dict* village = v.dict_ptr();
        if (village && distance(point_of(*village), at) <= VILLAGE_CLEARANCE) return false;
    }
    return true;
}

// Adds the offset to a record's "x" and "y", keeping whole numbers whole.
void shift(Dict& record, int dx, int dy) {
    for (const auto& [key, delta] : {std::pair{Key("x"), dx}, std::pair{Key("y"), dy}}) {
        const Value& v = record.get(key);
        if (v.is_int()) {
            record.set(key, v.as_int(0) + delta);
        } else {
            record.set(key, v.as_float(0.0) + delta);
        }
    }
}

Dict first_of_kind(const Array& rows, Key key, std::string_view value) {
    for (const Value& v : rows) {
        const Dict* r = v.dict_ptr();
        if (r && get_string_view(*r, key, "") == value) return *r;
    }
    return Dict{};
}

Dict new_ship(std::int64_t id, std::string_view type, std::int64_t pad_id, std::int64_t pilot,
              double fuel, double hp) {
    return Dict{{"id", id},
                {"type", type},
                {"pad_id", pad_id},
                {"pilot", pilot},
                {"passengers", Array{}},
                {"fuel", fuel},
                {"hold", Dict{}},
                {"hp", hp},
                {"max_hp", hp}};
}

bool is_mirror(const Dict& record, std::int64_t index) {
    const Value* faction = record.find("bot_faction");
    return faction && faction->is_number() && faction->as_int(-1) == index;
}

// Rows by id in one sorted vector: a hash map would allocate a node per row, and the mirror
// builds six of these every step.
class RowsById {
  public:
    void reserve(std::size_t n) { rows_.reserve(n); }
    void emplace(std::int64_t id, const Dict& row) {
        rows_.emplace_back(id, row);
        sorted_ = false;
    }
    // The first row added under the id, or null; valid until the next emplace.
    const Dict* find(std::int64_t id) const {
        if (!sorted_) {
            std::stable_sort(rows_.begin(), rows_.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            sorted_ = true;
        }
        const auto it =
            std::lower_bound(rows_.begin(), rows_.end(), id,
                             [](const auto& row, std::int64_t key) { return row.first < key; });
        return it != rows_.end() && it->first == id ? &it->second : nullptr;
    }
    bool contains(std::int64_t id) const { return find(id) != nullptr; }

  private:
    mutable std::vector<std::pair<std::int64_t, Dict>> rows_;
    mutable bool sorted_ = true;
};

// The mirrors of one faction in a world, by the id of their source.
RowsById mirrors_by_source(const Array& rows, std::int64_t index, Key source) {
    RowsById out;
    out.reserve(rows.size());
    for (const Value& v : rows) {
        const Dict* r = v.dict_ptr();
        if (!r || !is_mirror(*r, index)) continue;
        const Value* id = r->find(source);
        if (id && id->is_number()) out.emplace(id->as_int(-1), *r);
    }
    return out;
}

}  // namespace

bool bot_colonies::is_mirror(const Dict& record, std::int64_t index) {
    return vortana::is_mirror(record, index);
}

bot_colonies::bot_colonies() = default;
bot_colonies::~bot_colonies() = default;

faction_colony* bot_colonies::find(std::int64_t index) {
    for (Entry& e : colonies) {
        if (e.index == index) return e.faction.get();
    }
    return nullptr;
}

const faction_colony* bot_colonies::find(std::int64_t index) const {
    for (const Entry& e : colonies) {
        if (e.index == index) return e.faction.get();
    }
    return nullptr;
}

faction_colony& bot_colonies::store(std::int64_t index, std::unique_ptr<faction_colony> faction) {
    for (Entry& e : colonies) {
        if (e.index == index) {
            e.faction = std::move(faction);
            return *e.faction;
        }
    }
    colonies.push_back({index, std::move(faction)});
    return *colonies.back().faction;
}

void bot_colonies::ensure(campaign& c) {
    if (initialized) {
        for (Entry& e : colonies) {
            if (!e.faction->model->navigation_delegate)
                attach_navigation(*e.faction, c.worlds->ensure_world(c, e.index).model);
        }
        return;
    }
    initialized = true;
    c.sector_state.incoming.clear();
    register_team(c, 0, "human", -1);
    set_team_account(c, 0, c.account_id);
    for (std::int64_t i = 0; i < sector::PLANET_COUNT; ++i) {
        const Dict planet = c.sector_state.planet(i);
        if (!get_bool(planet, "bot", false) || get_bool(planet, "owned", false)) continue;
        WorldRecord& record = c.worlds->ensure_world(c, i);
        auto made = std::make_unique<faction_colony>(*clock);
        made->origin = i;
        made->faction_id = i + 1;
        register_team(c, i + 1, "bot", i);
        faction_colony& bot = store(i, std::move(made));
        setup(c, bot, record);
        mirror(bot, record);
    }
}

void bot_colonies::attach_navigation(faction_colony& bot,
                                     const std::shared_ptr<colony_model>& world) {
    colony_model& m = *bot.model;
    m.navigation_delegate = world;
    m.nav = world->nav;
    m.walking = world->walking;
}

void bot_colonies::setup(campaign& c, faction_colony& bot, WorldRecord& record) {
    colony_model& world = *record.model;
    Cell center = CENTER_CANDIDATES[0];
    if (world.layout_seed != 0) {
        center = world.layout_center();
    } else {
        for (Cell candidate : CENTER_CANDIDATES) {
            if (clear_for_center(world, candidate)) {
                center = candidate;
                break;
            }
        }
    }
    bot.center = center;

    colony_model& m = *bot.model;
    m.world_index = static_cast<int>(bot.origin);
    m.setup(seed_plus(world.world_seed, bot.origin + SEED_OFFSET));
    m.suppress_replies = true;
    m.natives.villages.clear();

    const int dx = center.x - START_CENTER.x, dy = center.y - START_CENTER.y;
    for (Value& v : m.buildings) {
        if (Dict* b = v.dict_ptr()) {
            shift(*b, dx, dy);
            b->set("original_owner_id", bot.faction_id);
        }
    }
    for (Value& v : m.people) {
        if (Dict* p = v.dict_ptr()) shift(*p, dx, dy);
    }
    Array start;
    for (const Value& v : m.deposits) {
        const Dict* d = v.dict_ptr();
        if (!d) continue;
        const Cell at = cell_of(*d);
        if (at.x > START_AREA || at.y > START_AREA) continue;
        Dict moved = d->duplicate_deep();
        shift(moved, dx, dy);
        start.push_back(moved);
    }
    if (world.layout_seed == 0) {
        for (const Value& v : start) {
            const Vec2 at = point_of(v.as_dict());
            const bool spaced =
                std::none_of(world.deposits.begin(), world.deposits.end(), [&](const Value& w) {
                    const Dict* d = w.dict_ptr();
                    return d && distance(point_of(*d), at) <= DEPOSIT_SPACING;
                });
            if (spaced) world.deposits.push_back(v.as_dict().duplicate_deep());
        }
        m.deposits = start;
    } else {
        m.deposits = world.deposits.duplicate_deep();
    }
    m.rebuild_paths();
    m.update_vision();

    Dict pad = first_of_kind(m.buildings, "kind", "launch_pad");
    Dict pilot = first_of_kind(m.people, "role", "pilot");
    bot.ships = Array{};
    if (!pad.empty()) {
        if (!pilot.empty()) {
            pilot.set("aboard", true);
            pilot.set("job", "pilot");
            pilot.set("assigned_ship", 1);
        }
        bot.ships.push_back(new_ship(1, "scout", get_int(pad, "id", -1), get_int(pilot, "id", -1),
                                     START_SCOUT_FUEL, START_SCOUT_HP));
    }
    bot.initialized = true;
    attach_navigation(bot, record.model);
    world.rebuild_paths();

    Dict planet = c.sector_state.planet(bot.origin);
    if (!planet.empty()) {
        planet.set("development", 1);
        planet.set("guards_left", 0);
    }
}

void bot_colonies::consume_damage(faction_colony& bot, const colony_model& world) {
    const std::int64_t index = bot.origin;
    colony_model& m = *bot.model;

    const auto building_mirrors = mirrors_by_source(world.buildings, index, "bot_source");
    for (Value& v : m.buildings) {
        Dict* b = v.dict_ptr();
        if (!b) continue;
        const Dict* copy = building_mirrors.find(get_int(*b, "id", -1));
        if (!copy) continue;
        const double own = get_float(*b, "hp", colony_model::BUILDING_HP);
        b->set("hp", std::min(own, get_float(*copy, "hp", colony_model::BUILDING_HP)));
    }

    const auto units = mirrors_by_source(world.attackers, index, "bot_source");
    std::unordered_set<std::int64_t> lost;
    for (Value& v : m.people) {
        Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false) || !get_bool(*p, "mirrored", false)) continue;
        const std::int64_t id = get_int(*p, "id", -1);
        const Dict* found = units.find(id);
        if (!found || !(get_float(*found, "hp", 0.0) > 0.0)) {
            lost.insert(id);
            continue;
        }
        const Dict& unit = *found;
        p->set("hp", std::min(get_float(*p, "hp", 100.0), get_float(unit, "hp", 0.0)));
        if (is_troop(*p)) {
            p->set("x", get_float(unit, "x", get_float(*p, "x", 0.0)));
            p->set("y", get_float(unit, "y", get_float(*p, "y", 0.0)));
            if (const Value* walk = unit.find("walk")) p->set("walk", *walk);
        }
    }

    const auto aircraft = mirrors_by_source(world.defense.transports, index, "bot_ship");
    std::unordered_set<std::int64_t> sunk;
    for (Value& v : bot.ships) {
        Dict* s = v.dict_ptr();
        if (!s || get_bool(*s, "orbiting", false)) continue;
        const Dict* craft = aircraft.find(get_int(*s, "id", -1));
        double hp = get_float(*s, "hp", 0.0);
        if (craft) hp = std::min(hp, get_float(*craft, "hp", 0.0));
        s->set("hp", hp);
        if (hp <= 0.0 || (get_bool(*s, "mirrored", false) && !craft)) {
            sunk.insert(get_int(*s, "id", -1));
            lost.insert(get_int(*s, "pilot", -1));
            for (const Value& passenger : get_array(*s, "passengers")) {
                const Dict person = m.get_person(passenger.as_int(-1));
                if (get_bool(person, "aboard", false)) lost.insert(passenger.as_int(-1));
            }
        }
    }
    if (!sunk.empty()) {
        std::erase_if(bot.ships.items(), [&](const Value& v) {
            const Dict* s = v.dict_ptr();
            return s && sunk.contains(get_int(*s, "id", -1));
        });
    }
    if (!lost.empty()) {
        std::erase_if(m.people.items(), [&](const Value& v) {
            const Dict* p = v.dict_ptr();
            return p && lost.contains(get_int(*p, "id", -1));
        });
    }
}

void bot_colonies::mirror(faction_colony& bot, WorldRecord& record) {
    colony_model& world = *record.model;
    colony_model& m = *bot.model;
    const std::int64_t index = bot.origin;

    RowsById sources;
    sources.reserve(m.buildings.size());
    for (const Value& v : m.buildings) {
        if (const Dict* b = v.dict_ptr()) sources.emplace(get_int(*b, "id", -1), *b);
    }
    RowsById surface;
    RowsById people;
    surface.reserve(m.people.size());
    people.reserve(m.people.size());
    for (Value& v : m.people) {
        Dict* p = v.dict_ptr();
        if (!p) continue;
        people.emplace(get_int(*p, "id", -1), *p);
        if (!get_bool(*p, "aboard", false)) {
            surface.emplace(get_int(*p, "id", -1), *p);
        } else if (p->has("mirrored")) {
            // Its copy goes below; back on the ground it must count as never shown, or the
            // read-back would take the missing copy for a death.
            p->erase("mirrored");
        }
    }
    std::unordered_set<std::int64_t> parked;
    for (const Value& v : bot.ships) {
        const Dict* s = v.dict_ptr();
        if (s && !get_bool(*s, "orbiting", false)) parked.insert(get_int(*s, "id", -1));
    }

    bool rebuilt = false;
    const std::size_t buildings_before = world.buildings.size();
    std::erase_if(world.buildings.items(), [&](const Value& v) {
        const Dict* b = v.dict_ptr();
        return b && is_mirror(*b, index) && !sources.contains(get_int(*b, "bot_source", -1));
    });
    rebuilt = world.buildings.size() != buildings_before;
    std::erase_if(world.attackers.items(), [&](const Value& v) {
        const Dict* a = v.dict_ptr();
        return a && is_mirror(*a, index) && !surface.contains(get_int(*a, "bot_source", -1));
    });
    // A ship that left the faction takes its parked copy with it.
    std::erase_if(world.defense.transports.items(), [&](const Value& v) {
        const Dict* t = v.dict_ptr();
        return t && is_mirror(*t, index) && get_string_view(*t, "phase", "") == "parked" &&
               !parked.contains(get_int(*t, "bot_ship", -1));
    });

    auto building_mirrors = mirrors_by_source(world.buildings, index, "bot_source");
    for (const Value& v : m.buildings) {
        const Dict* source = v.dict_ptr();
        if (!source) continue;
        const std::int64_t id = get_int(*source, "id", -1);
        Dict copy;
        if (const Dict* found = building_mirrors.find(id)) {
            copy = *found;
        } else {
            copy = source->duplicate_deep();
            copy.set("id", world.next_id++);
            world.buildings.push_back(copy);
            rebuilt = true;
        }
        const Value own_id = copy.get("id");
        // Most keys are as they were at the last mirror; only changed ones are written.
        for (const auto& [key, value] : *source) {
            const Value* now = copy.find(Key::runtime(key));
            if (!now || !(*now == value)) copy.insert_or_assign(key, value.duplicate_deep());
        }
        copy.set("id", own_id);
        copy.set("owner", "enemy");
        copy.set("owner_id", bot.faction_id);
        copy.set("bot_faction", index);
        copy.set("bot_source", id);
    }

    auto units = mirrors_by_source(world.attackers, index, "bot_source");
    for (Value& v : m.people) {
        Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false)) continue;
        const std::int64_t id = get_int(*p, "id", -1);
        Dict unit;
        bool made = false;
        if (const Dict* found = units.find(id)) {
            unit = *found;
        } else {
            unit.set("uid", world.next_id++);
            world.attackers.push_back(unit);
            made = true;
        }
        const std::string_view role = get_string_view(*p, "role", "");
        const std::string_view job = get_string_view(*p, "job", "");
        // What only a new role or a moved centre changes is set only then: a step updates
        // 150 units in place.
        if (made || get_string_view(unit, "role", "") != role ||
            get_int(unit, "home_x", -1) != bot.center.x ||
            get_int(unit, "home_y", -1) != bot.center.y ||
            get_int(unit, "owner_id", -1) != bot.faction_id) {
            const bool armed = is_troop(*p);
            unit.set("bot_faction", index);
            unit.set("bot_source", id);
            unit.set("owner_id", bot.faction_id);
            unit.set("role", role);
            unit.set("kind", "colonial");
            unit.set("origin", index);
            unit.set("weapon", armed ? "laser" : "none");
            unit.set("civilian", !armed);
            unit.set("bot_guard", armed);
            unit.set("home_x", bot.center.x);
            unit.set("home_y", bot.center.y);
        }
        unit.set("x", get_float(*p, "x", 0.0));
        unit.set("y", get_float(*p, "y", 0.0));
        unit.set("hp", get_float(*p, "hp", 100.0));
        unit.set("max_hp", get_float(*p, "max_hp", 100.0));
        unit.set("walk", get_float(*p, "walk", 0.0));
        unit.set("working", job == "work" || job == "build");
        unit.set("face", p->get("face"));
        unit.set("moving", !get_array(*p, "path").empty());
        p->set("mirrored", true);
    }

    auto aircraft = mirrors_by_source(world.defense.transports, index, "bot_ship");
    const std::int64_t level = m.local_level("tech_center");
    for (Value& v : bot.ships) {
        Dict* s = v.dict_ptr();
        if (!s || get_bool(*s, "orbiting", false)) continue;
        const std::int64_t id = get_int(*s, "id", -1);
        Dict craft;
        if (const Dict* found = aircraft.find(id)) {
            craft = *found;
        } else {
            craft.set("uid", world.next_id++);
            world.defense.transports.push_back(craft);
        }
        s->set("mirrored", true);
        const Dict pad = m.get_building(get_int(*s, "pad_id", -1));
        Array crew;
        std::vector<std::int64_t> aboard{get_int(*s, "pilot", -1)};
        for (const Value& passenger : get_array(*s, "passengers"))
            aboard.push_back(passenger.as_int(-1));
        for (std::int64_t person : aboard) {
            const Dict* member = people.find(person);
            if (member && get_bool(*member, "aboard", false))
                crew.push_back(member->duplicate_deep());
        }
        craft.set("bot_faction", index);
        craft.set("bot_ship", id);
        craft.set("origin", index);
        craft.set("owner_id", bot.faction_id);
        craft.set("type", get_string(*s, "type", "cargo"));
        craft.set("phase", "parked");
        craft.set("x", get_float(pad, "x", bot.center.x));
        craft.set("y", get_float(pad, "y", bot.center.y));
        craft.set("lift", 0.0);
        craft.set("height_m", 0.0);
        craft.set("elapsed", 0.0);
        craft.set("hp", get_float(*s, "hp", 0.0));
        craft.set("max_hp", get_float(*s, "max_hp", get_float(*s, "hp", 0.0)));
        craft.set("hold", get_dict(*s, "hold").duplicate_deep());
        craft.set("crew", crew);
        craft.set("level", level);
    }

    if (rebuilt) {
        world.rebuild_lakes();
        world.rebuild_paths();
        m.refresh_routes();
    }
}

void bot_colonies::remove_ship_mirrors(colony_model& world, std::int64_t index,
                                       std::int64_t ship_id, const Array& crew) {
    std::unordered_set<std::int64_t> people;
    for (const Value& v : crew) {
        if (const Dict* p = v.dict_ptr()) people.insert(get_int(*p, "id", -1));
    }
    std::erase_if(world.attackers.items(), [&](const Value& v) {
        const Dict* a = v.dict_ptr();
        return a && is_mirror(*a, index) && people.contains(get_int(*a, "bot_source", -1));
    });
    std::erase_if(world.defense.transports.items(), [&](const Value& v) {
        const Dict* t = v.dict_ptr();
        return t && is_mirror(*t, index) && get_int(*t, "bot_ship", -1) == ship_id;
    });
}

void bot_colonies::rehome_ships(faction_colony& bot) {
    colony_model& m = *bot.model;
    std::unordered_set<std::int64_t> lost;
    std::erase_if(bot.ships.items(), [&](Value& v) {
        Dict* s = v.dict_ptr();
        if (!s || get_bool(*s, "orbiting", false)) return false;
        if (!m.get_building(get_int(*s, "pad_id", -1)).empty()) return false;
        for (const Value& b : m.buildings) {
            const Dict* pad = b.dict_ptr();
            if (pad && get_string_view(*pad, "kind", "") == "launch_pad" &&
                get_float(*pad, "hp", colony_model::BUILDING_HP) > 0.0) {
                s->set("pad_id", get_int(*pad, "id", -1));
                return false;
            }
        }
        lost.insert(get_int(*s, "pilot", -1));
        for (const Value& passenger : get_array(*s, "passengers")) {
            Dict p = m.get_person(passenger.as_int(-1));
            if (p.empty() || !get_bool(p, "aboard", false)) continue;
            p.set("aboard", false);
            p.set("job", "idle");
            p.erase("board_ship");
        }
        return true;
    });
    if (lost.empty()) return;
    std::erase_if(m.people.items(), [&](const Value& v) {
        const Dict* p = v.dict_ptr();
        return p && lost.contains(get_int(*p, "id", -1));
    });
}

void bot_colonies::tick(campaign& c, double dt) {
    ensure(c);
    claim_player_centres(c);
    for (std::size_t i = 0; i < colonies.size(); ++i) {
        faction_colony& bot = *colonies[i].faction;
        if (bot.defeated) continue;
        const std::int64_t index = colonies[i].index;
        WorldRecord& record = c.worlds->ensure_world(c, index);
        colony_model& m = *bot.model;
        consume_damage(bot, *record.model);
        m.clear_destroyed_buildings();
        rehome_ships(bot);

        bool fallen = false;
        for (Value& v : m.buildings) {
            Dict* b = v.dict_ptr();
            if (!b || !is_centre(*b)) continue;
            const double max_hp = get_float(*b, "max_hp", colony_model::BUILDING_HP);
            if (get_float(*b, "hp", colony_model::BUILDING_HP) <= FALL_SHARE * max_hp)
                b->set("hp", 0.0);
            fallen = fallen || get_float(*b, "hp", 0.0) <= 0.0;
        }
        if (fallen) {
            capture(c, index);
            continue;
        }

        Dict stock = bot.stock();
        m.update_labor(stock);
        m.tick(dt);
        colony_economy::tick(m, stock, c.sector_state, static_cast<int>(index), dt);
        bot.apply_stock(stock);
        production(bot, dt);

        bot.raid_left = std::max(0.0, bot.raid_left - dt);
        bot.decision -= dt;
        if (bot.decision <= 0.0) {
            bot.decision = AI_TURN_SECONDS;
            decide(bot);
            launch(c, bot);
        }
        if (index >= 0) {
            Dict planet = c.sector_state.planet(index);
            if (!planet.empty())
                planet.set("development", std::max<std::int64_t>(1, m.local_level("tech_center")));
        }
        mirror(bot, record);
    }
    flight_tick(c, dt);
    victory_ =
        !colonies.empty() && std::all_of(colonies.begin(), colonies.end(), [](const Entry& e) {
            return e.faction->defeated && e.faction->faction_id == 0;
        });
}

void bot_colonies::production(faction_colony& bot, double dt) {
    colony_model& m = *bot.model;
    if (!bot.research.empty()) {
        const double left = get_float(bot.research, "remaining", 0.0) - dt;
        if (left <= 0.0) {
            ++bot.engine;
            bot.research = Dict{};
        } else {
            bot.research.set("remaining", left);
        }
    }
    const double speed = m.production_speed();
    std::erase_if(bot.ship_jobs.items(), [&](Value& v) {
        Dict* job = v.dict_ptr();
        if (!job) return true;
        Dict pad = m.get_building(get_int(*job, "pad_id", -1));
        if (pad.empty() || get_float(pad, "hp", colony_model::BUILDING_HP) <= 0.0) return true;
        const double remaining = std::max(0.0, get_float(*job, "remaining", 0.0) - dt * speed);
        const double duration = get_float(*job, "duration", 0.0);
        job->set("remaining", remaining);
        pad.set("progress", duration > 0.0 ? 1.0 - remaining / duration : 1.0);
        if (remaining > 0.0) return false;
        pad.erase("shipyard");
        const std::string type = get_string(*job, "type", "cargo");
        bot.ships.push_back(new_ship(get_int(*job, "id", -1), type, get_int(pad, "id", -1), -1, 0.0,
                                     type == "cargo" ? CARGO_HP : SHIP_HP));
        return true;
    });
    service_fleet(bot);
}

Dict bot_colonies::data() const {
    Dict out = kept_.duplicate_deep();
    Dict factions;
    for (const Entry& e : colonies)
        factions.insert_or_assign(std::to_string(e.index), e.faction->data());
    for (const auto& [key, block] : kept_colonies_) {
        if (!factions.has(Key::runtime(key)))
            factions.insert_or_assign(key, block.duplicate_deep());
    }
    out.set("colonies", factions);
    out.set("flights", flights.duplicate_deep());
    out.set("initialized", initialized);
    out.set("victory", victory_);
    return out;
}

void bot_colonies::restore(const Value& value) {
    colonies.clear();
    kept_ = Dict{};
    kept_colonies_ = Dict{};
    const Dict* d = value.dict_ptr();
    if (!d) return;
    for (const auto& [key, v] : *d) {
        if (key != "colonies" && key != "flights" && key != "initialized" && key != "victory")
            kept_.insert_or_assign(key, v.duplicate_deep());
    }
    flights = get_array(*d, "flights").duplicate_deep();
    initialized = get_bool(*d, "initialized", false);
    victory_ = get_bool(*d, "victory", false);
    for (const auto& [key, block] : get_dict(*d, "colonies")) {
        const std::optional<std::int64_t> index = parse_index(key);
        auto bot = std::make_unique<faction_colony>(*clock);
        if (!index || find(*index) || !bot->restore(block)) {
            // Written back as it came, so a save this build cannot read loses nothing.
            kept_colonies_.insert_or_assign(key, block.duplicate_deep());
            continue;
        }
        bot->origin = *index;
        bot->model->world_index = static_cast<int>(*index);
        colonies.push_back({*index, std::move(bot)});
    }
}

}  // namespace vortana

namespace vortana {

void bot_colonies::register_team(campaign& c, std::int64_t team, std::string_view kind,
                                 std::int64_t planet) {
    c.ownership.register_team(team, kind, planet);
}

void bot_colonies::set_team_account(campaign& c, std::int64_t team, std::int64_t account) {
    if (Value* record = c.ownership.teams.find(Key::runtime(std::to_string(team)))) {
        if (Dict* d = record->dict_ptr()) d->set("account_id", account);
    }
}

std::string bot_colonies::team_kind(const campaign& c, std::int64_t team) {
    return get_string(get_dict(c.ownership.teams, Key::runtime(std::to_string(team))), "kind", "");
}

void bot_colonies::record_event(campaign& c, std::string_view key, std::string_view kind,
                                std::int64_t team, std::int64_t planet, std::int64_t entity,
                                double difficulty, std::int64_t previous) {
    c.ownership.record(key, kind, team, planet, entity, c.sector_state.elapsed, difficulty,
                       previous);
}

}  // namespace vortana
