/*
 * Makes the bot factions and keeps them in `colonies`, the list that lookup, stepping, saving and
 * victory all work from. On its first run ensure() picks the planets, and setup() builds a start
 * colony in the faction's own model, shifts it to a centre on the planet's world and lets the
 * model walk on that world's grids. Loaded factions skip setup() and get their navigation from a
 * later ensure(). During the campaign step rehome_ships() and production() change a faction's
 * ships, pads and jobs. Team 0 is the player's, and a faction's team is its planet index plus one.
 */
#include "campaign/bot_factions.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "campaign/bot_mirror.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_ai.hpp"
#include "campaign/colony_worlds.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// Distances that a new centre must exceed; a building at exactly 24 or a village at exactly 20
// still blocks the cell.
constexpr double BUILDING_CLEARANCE = 24.0;
constexpr double VILLAGE_CLEARANCE = 20.0;
// Start-area deposits lie within this many cells of the model's origin before the shift.
constexpr int START_AREA = 20;
// A start deposit this close to one already in the world is not added to it.
constexpr double DEPOSIT_SPACING = 2.0;
constexpr std::int64_t SEED_OFFSET = 31;
constexpr double START_SCOUT_FUEL = 5.0;
constexpr double START_SCOUT_HP = 100.0;

// Reads a planet index from a saved key. The whole text must be the number: "12" gives 12, while
// "", "12a" and a value too large for 64 bits give nothing.
std::optional<std::int64_t> parse_index(std::string_view text) {
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return index;
}

// Seeds come from saves and may sit anywhere in the range; they wrap instead of overflowing.
std::int64_t seed_plus(std::int64_t seed, std::int64_t offset) {
    // Unsigned addition wraps by definition, where signed overflow would be undefined behaviour.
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

// The first matching row in array order, or an empty Dict, which callers test with empty().
Dict first_of_kind(const Array& rows, Key key, std::string_view value) {
    for (const Value& v : rows) {
        const Dict* r = v.dict_ptr();
        if (r && get_string_view(*r, key, "") == value) return *r;
    }
    return Dict{};
}

// A ship starts with hit points at their maximum and nobody in its passenger list; a pilot of -1
// means it has none.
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

}  // namespace

bot_factions::bot_factions() = default;
bot_factions::~bot_factions() = default;

// Null when the planet has no faction. The entries own their factions by pointer, so a result
// stays valid when the list grows, but not once the entry is replaced by store() or cleared.
faction_colony* bot_factions::find(std::int64_t index) {
    for (Entry& e : colonies) {
        if (e.index == index) return e.faction.get();
    }
    return nullptr;
}

const faction_colony* bot_factions::find(std::int64_t index) const {
    for (const Entry& e : colonies) {
        if (e.index == index) return e.faction.get();
    }
    return nullptr;
}

// Replacing an entry destroys the faction held there before, so pointers to the old one must not
// be used afterwards.
faction_colony& bot_factions::store(std::int64_t index, std::unique_ptr<faction_colony> faction) {
    for (Entry& e : colonies) {
        if (e.index == index) {
            e.faction = std::move(faction);
            return *e.faction;
        }
    }
    colonies.push_back({index, std::move(faction)});
    return *colonies.back().faction;
}

void bot_factions::ensure(campaign& c) {
    if (initialized) {
        for (Entry& e : colonies) {
            // restore() attaches no navigation, so a loaded faction gets it here on the first
            // step; one that already has a delegate is passed over.
            if (!e.faction->model->navigation_delegate)
                attach_navigation(*e.faction, c.worlds->ensure_world(c, e.index).model);
        }
        return;
    }
    // Set even if no planet qualifies below, so a sector without bot planets is not searched again
    // at each step.
    initialized = true;
    c.sector_state.incoming.clear();
    // The team must be registered before its account is set, because set_team_account() writes
    // only to a record it finds.
    register_team(c, 0, "human", -1);
    set_team_account(c, 0, c.account_id);
    for (std::int64_t i = 0; i < sector::PLANET_COUNT; ++i) {
        const Dict planet = c.sector_state.planet(i);
        if (!get_bool(planet, "bot", false) || get_bool(planet, "owned", false)) continue;
        WorldRecord& record = c.worlds->ensure_world(c, i);
        auto made = std::make_unique<faction_colony>(*clock);
        made->origin = i;
        // Planet 0 gets team 1, since id 0 belongs to the player and update_victory() reads it as
        // the mark of a captured faction.
        made->faction_id = i + 1;
        register_team(c, i + 1, "bot", i);
        faction_colony& bot = store(i, std::move(made));
        // setup() comes before the mirror, which copies the buildings at their shifted places and
        // uses the centre chosen there.
        setup(c, bot, record);
        bot_mirror::mirror(bot, record);
    }
}

void bot_factions::attach_navigation(faction_colony& bot,
                                     const std::shared_ptr<colony_model>& world) {
    colony_model& m = *bot.model;
    m.navigation_delegate = world;
    m.nav = world->nav;
    m.walking = world->walking;
}

void bot_factions::setup(campaign& c, faction_colony& bot, WorldRecord& record) {
    colony_model& world = *record.model;
    // Also the fallback: if no candidate is clear, the first one is taken all the same.
    Cell center = CENTER_CANDIDATES[0];
    // A world with a layout names its own centre, so the clearance test is for worlds without one.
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
    // Planet index and offset keep the seeds of different factions apart: world seed 1000 on
    // planet 3 gives 1000 + 3 + 31 = 1034.
    m.setup(seed_plus(world.world_seed, bot.origin + SEED_OFFSET));
    m.suppress_replies = true;
    m.natives.villages.clear();

    // The start colony stands around START_CENTER and moves as a whole: for a centre at (50, 40)
    // the shift is (42, 32), so a building at (10, 8) lands on (52, 40).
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
    // Without a layout the start deposits are offered to the world too. The test also sees those
    // added earlier in this loop, so of two start deposits within the spacing of each other only
    // the first goes in. The faction's model takes the whole shifted start list.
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
        // With a layout the world's deposits are the ones in force; the model takes a deep copy
        // and the shifted start list is not used.
        m.deposits = world.deposits.duplicate_deep();
    }
    // Buildings and deposits have changed since m.setup(), so paths and vision are worked out
    // again for the new place.
    m.rebuild_paths();
    m.update_vision();

    Dict pad = first_of_kind(m.buildings, "kind", "launch_pad");
    Dict pilot = first_of_kind(m.people, "role", "pilot");
    bot.ships = Array{};
    // Without a launch pad there is no ship, and the pilot stays an ordinary person on the ground.
    // Without a pilot the ship is still made, with pilot -1.
    if (!pad.empty()) {
        if (!pilot.empty()) {
            pilot.set("aboard", true);
            pilot.set("job", "pilot");
            // Must match the id of the ship made below, which is 1.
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

// Run after clear_destroyed_buildings(): the pad is looked up by id without a test of its hit
// points, so a destroyed pad still in the list would count as present.
void bot_factions::rehome_ships(faction_colony& bot) {
    colony_model& m = *bot.model;
    std::unordered_set<std::int64_t> lost;
    // The test does the work as it goes: false keeps the ship, perhaps on a new pad, and true
    // removes it after its people have been dealt with. Orbiting ships need no pad and are kept.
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
        // The pilot is lost with the ship, but passengers still aboard step out and become idle.
        // They are released here, since the ship's passenger list goes with it.
        lost.insert(get_int(*s, "pilot", -1));
        for (const Value& passenger : get_array(*s, "passengers")) {
            Dict p = m.get_person(passenger.as_int(-1));
            if (p.empty() || !get_bool(p, "aboard", false)) continue;
            p.set("aboard", false);
            become_idle(p, IdleDrop::nothing);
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

// Moves research on by plain dt and ship jobs by dt times the model's production speed. The fleet
// is serviced last, so a ship finished in this step is already in the list.
void bot_factions::production(faction_colony& bot, double dt) {
    colony_model& m = *bot.model;
    if (!bot.research.empty()) {
        const double left = get_float(bot.research, "remaining", 0.0) - dt;
        // Time left over when research ends is dropped, and one call raises the engine level by
        // one at most.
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
        // A job whose pad is gone or has no hit points is dropped without a ship.
        if (pad.empty() || get_float(pad, "hp", colony_model::BUILDING_HP) <= 0.0) return true;
        // With 10 of 40 seconds remaining, dt 1 and speed 2, remaining falls to 8 and the pad
        // shows 1 - 8 / 40 = 0.8. A duration of 0 shows as complete, which avoids the division.
        const double remaining = std::max(0.0, get_float(*job, "remaining", 0.0) - dt * speed);
        const double duration = get_float(*job, "duration", 0.0);
        job->set("remaining", remaining);
        pad.set("progress", duration > 0.0 ? 1.0 - remaining / duration : 1.0);
        if (remaining > 0.0) return false;
        pad.erase("shipyard");
        const std::string type = get_string(*job, "type", "cargo");
        // The yard builds cargo ships and warships; a job of any other type gets a warship's hull.
        const double hull = technology_effects::ship_max_hp(type == "cargo" ? "cargo" : "warship");
        // The ship takes over the job's id and stands on the job's pad with no pilot and an empty
        // tank.
        bot.ships.push_back(
            new_ship(get_int(*job, "id", -1), type, get_int(pad, "id", -1), -1, 0.0, hull));
        return true;
    });
    colony_ai::service_fleet(bot);
}

void bot_factions::register_team(campaign& c, std::int64_t team, std::string_view kind,
                                 std::int64_t planet) {
    c.ownership.register_team(team, kind, planet);
}

// Teams are keyed by their id as decimal text; for a team that is not registered this does
// nothing.
void bot_factions::set_team_account(campaign& c, std::int64_t team, std::int64_t account) {
    if (Value* record = c.ownership.teams.find(Key::runtime(std::to_string(team)))) {
        if (Dict* d = record->dict_ptr()) d->set("account_id", account);
    }
}

std::string bot_factions::team_kind(const campaign& c, std::int64_t team) {
    return get_string(get_dict(c.ownership.teams, Key::runtime(std::to_string(team))), "kind", "");
}

void bot_factions::record_event(campaign& c, std::string_view key, std::string_view kind,
                                std::int64_t team, std::int64_t planet, std::int64_t entity,
                                double difficulty, std::int64_t previous) {
    c.ownership.record(key, kind, team, planet, entity, c.sector_state.elapsed, difficulty,
                       previous);
}

void bot_factions::update_victory() {
    // Being defeated is not enough: the faction must also carry the player's team id 0. The empty
    // test is needed because all_of is true for an empty list, which would otherwise win a
    // campaign without factions.
    victory_ =
        !colonies.empty() && std::all_of(colonies.begin(), colonies.end(), [](const Entry& e) {
            return e.faction->defeated && e.faction->faction_id == 0;
        });
}

Dict bot_factions::colonies_data() const {
    Dict factions;
    for (const Entry& e : colonies)
        factions.insert_or_assign(std::to_string(e.index), e.faction->data());
    for (const auto& [key, block] : kept_colonies_) {
        // A living faction wins over a kept block under the same key.
        if (!factions.has(Key::runtime(key)))
            factions.insert_or_assign(key, block.duplicate_deep());
    }
    return factions;
}

void bot_factions::clear() {
    colonies.clear();
    kept_colonies_ = Dict{};
}

// Adds to `colonies`, so clear() must run first; otherwise find() would take each loaded planet
// that is already present for a duplicate.
void bot_factions::restore(const Dict& block) {
    initialized = get_bool(block, "initialized", false);
    victory_ = get_bool(block, "victory", false);
    for (const auto& [key, faction] : get_dict(block, "colonies")) {
        const std::optional<std::int64_t> index = parse_index(key);
        auto bot = std::make_unique<faction_colony>(*clock);
        // find() guards against two keys for one planet: "4" and "04" both read as 4, so the
        // second is kept as raw data under "04" and makes no second faction.
        if (!index || find(*index) || !bot->restore(faction)) {
            // Written back as it came, so a save this build cannot read loses nothing.
            kept_colonies_.insert_or_assign(key, faction.duplicate_deep());
            continue;
        }
        // The key decides the planet, whatever the block holds; the mirror marks its rows with
        // `origin`, so it must agree with the entry's index.
        bot->origin = *index;
        bot->model->world_index = static_cast<int>(*index);
        colonies.push_back({*index, std::move(bot)});
    }
}

}  // namespace vortana
