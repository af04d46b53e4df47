/*
 * Plays a bot faction's colony. decide is one planning pass over care, staffing, building,
 * training, upgrades, research and ship orders, in that order; the steps draw on one stock, so
 * what an early step spends is gone for the later ones. Building places come from site, which
 * keeps its search position in the faction between calls and sends a worker to scout when it meets
 * unknown ground. service_fleet separately mans and fuels the ships, and recover_life_support
 * turns to a native village when a colony without a farm runs short.
 */
#include "campaign/colony_ai.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/faction_colony.hpp"
#include "simulation/automatic_care.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

constexpr int FIRST_RING = 3;
constexpr int LAST_RING = 22;
// Bounds the work of one call to site. The full list has 2000 offsets, so a search that finds
// nothing needs 84 calls to go round once.
constexpr std::size_t TRIES_PER_SEARCH = 24;
// Distances in cells, measured between cell positions. Mines keep DEPOSIT_CLEARANCE from buildings
// and fields keep it from deposits, while other kinds stay SITE_CLEARANCE away from deposits.
constexpr double DEPOSIT_CLEARANCE = 2.8;
constexpr double SITE_CLEARANCE = 4.0;
constexpr double FIELD_SPACING = 3.0;
constexpr double BUILDING_SPACING = 4.0;
constexpr double PAD_REACH = 1.6;

// workers is the most builders to ask for, not a minimum: candidates may return fewer, and
// construction_reason then decides whether they are enough. needs_oxygen holds a step back until
// an oxygen plant is finished.
struct BuildStep {
    std::string_view kind;
    std::string_view role;
    std::size_t workers;
    bool needs_oxygen;
};
// The build order: the first kind the colony lacks and can afford is placed.
constexpr std::array<BuildStep, 12> BUILD_ORDER = {{
    {"water_plant", "worker", 1, false},
    {"oxygen_plant", "worker", 1, false},
    {"quarry", "worker", 1, true},
    {"iron_mine", "worker", 1, true},
    {"farm", "villager", 1, true},
    {"house", "worker", 1, true},
    {"uranium_mine", "worker", 1, true},
    {"tech_center", "worker", 5, true},
    {"gold_mine", "worker", 1, true},
    {"fuel_depot", "worker", 1, true},
    {"ranch", "villager", 1, true},
    {"aa_tower", "worker", 1, true},
}};

struct UpgradePriority {
    std::string_view kind;
    int priority;
};
// Industry upgrades go in ascending priority x 10 + level; unlisted kinds have priority 4.
constexpr std::array<UpgradePriority, 10> UPGRADE_PRIORITY = {{
    {"iron_mine", 0},
    {"uranium_mine", 0},
    {"quarry", 1},
    {"aa_tower", 1},
    {"gold_mine", 2},
    {"fuel_depot", 2},
    {"water_plant", 3},
    {"oxygen_plant", 3},
    {"farm", 3},
    {"ranch", 3},
}};

// decide picks rows by position, 0 for cargo and 1 for warship, so the order of SHIP_PRICES
// matters.
struct ShipPrice {
    std::string_view type;
    double iron, stone, uranium, seconds;
};
constexpr std::array<ShipPrice, 2> SHIP_PRICES = {{
    {"cargo", 100, 40, 10, 45},
    {"warship", 120, 50, 12, 35},
}};

bool is_mine(std::string_view kind) {
    return kind == "iron_mine" || kind == "quarry" || kind == "gold_mine" || kind == "uranium_mine";
}

bool is_field(std::string_view kind) {
    return kind == "farm" || kind == "ranch";
}

std::string_view kind_of(const Dict& r) {
    return get_string_view(r, "kind", "");
}

double distance(Cell a, Cell b) {
    return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y));
}

// A row without progress counts as unfinished, whereas in living a row without hp counts as alive.
bool finished(const Dict& b) {
    return get_float(b, "progress", 0.0) >= 1.0;
}

bool living(const Dict& r) {
    return get_float(r, "hp", 1.0) > 0.0;
}

// In a faction's own model the faction's rows are the ones owned_by_player accepts.
bool own_finished(const Dict& b) {
    return owned_by_player(b) && finished(b) && living(b);
}

bool has_finished(const colony_model& m, std::string_view kind) {
    return std::any_of(m.buildings.begin(), m.buildings.end(), [&](const Value& v) {
        const Dict* b = v.dict_ptr();
        return b && kind_of(*b) == kind && own_finished(*b);
    });
}

// Unlike has_finished this includes buildings still under construction, so a limit such as "fewer
// than 2" also covers one that has just been placed.
std::size_t count_kind(const colony_model& m, std::string_view kind) {
    return static_cast<std::size_t>(
        std::count_if(m.buildings.begin(), m.buildings.end(), [&](const Value& v) {
            const Dict* b = v.dict_ptr();
            return b && kind_of(*b) == kind && owned_by_player(*b) && living(*b);
        }));
}

// An empty kind matches all kinds.
bool any_unfinished(const colony_model& m, std::string_view kind = {}) {
    return std::any_of(m.buildings.begin(), m.buildings.end(), [&](const Value& v) {
        const Dict* b = v.dict_ptr();
        return b && owned_by_player(*b) && living(*b) && !finished(*b) &&
               (kind.empty() || kind_of(*b) == kind);
    });
}

bool upgrading(const Dict& b) {
    return get_float(b, "upgrade_remaining", 0.0) > 0.0;
}

bool on_surface(const Dict& p) {
    return !get_bool(p, "aboard", false) && get_float(p, "hp", 1.0) > 0.0;
}

// How many rows hold `value` under `key`.
std::size_t count_rows(const Array& rows, Key key, std::string_view value) {
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const Value& v) {
        const Dict* r = v.dict_ptr();
        return r && get_string_view(*r, key, "") == value;
    }));
}

std::size_t count_role(const colony_model& m, std::string_view role) {
    return count_rows(m.people, "role", role);
}

bool has_ship_type(const Array& ships, std::string_view type) {
    return count_rows(ships, "type", type) > 0;
}

Dict sum(Dict a, const Dict& b) {
    for (const auto& [key, v] : b) {
        a.insert_or_assign(key, get_float(a, Key::runtime(key), 0.0) + v.as_float(0.0));
    }
    return a;
}

Array tech_queue(colony_model& m) {
    return m.queue_for();
}

// site returns {-1, -1} when it has no place, and this is the test for it.
bool valid(Cell c) {
    return c.x >= 0 && c.y >= 0;
}

}  // namespace

// Builds the list once, as square rings from the inside out. Ring r has 8r cells, so ring 3 gives
// 24 and rings 3 to 22 give 8 x 250 = 2000, the size reserved.
void colony_ai::prepare_site_offsets() {
    if (!site_offsets.empty()) return;
    site_offsets.reserve(2000);
    for (int r = FIRST_RING; r <= LAST_RING; ++r) {
        for (int d = -r; d <= r; ++d) {
            site_offsets.push_back({d, -r});
            site_offsets.push_back({d, r});
        }
        // The rows above already contain the corners, so the sides leave them out and no offset
        // appears twice.
        for (int d = -r + 1; d <= r - 1; ++d) {
            site_offsets.push_back({-r, d});
            site_offsets.push_back({r, d});
        }
    }
}

// Returns at most count ids, idle people before busy ones, so somebody is pulled off other work
// when too few are idle. Builders, repairers and those elite_required reports are passed over. The
// list may be short or empty.
std::vector<std::int64_t> colony_ai::candidates(const colony_model& m, std::string_view role,
                                                std::size_t count) {
    std::vector<std::int64_t> idle, busy;
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (!p || get_string_view(*p, "role", "") != role || get_bool(*p, "aboard", false))
            continue;
        const std::string_view job = get_string_view(*p, "job", "");
        if (job == "build" || job == "repair" || m.elite_required(*p)) continue;
        (colony_model::is_idle(*p) ? idle : busy).push_back(get_int(*p, "id", -1));
    }
    idle.insert(idle.end(), busy.begin(), busy.end());
    if (idle.size() > count) idle.resize(count);
    return idle;
}

// Distance is straight-line and counts all building rows, whatever their owner or state. A
// building 2 cells across and 3 down is about 3.6 away: far enough for a farm, too close for a
// house. Oxygen plants are exempt.
bool colony_ai::spaced(const colony_model& m, Cell cell, std::string_view kind) {
    if (kind == "oxygen_plant") return true;
    const double gap = is_field(kind) ? FIELD_SPACING : BUILDING_SPACING;
    return std::none_of(m.buildings.begin(), m.buildings.end(), [&](const Value& v) {
        const Dict* b = v.dict_ptr();
        return b && distance(cell_of(*b), cell) < gap;
    });
}

void colony_ai::explore_site(colony_model& m, Cell point) {
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        // One scout at a time. The flag is not cleared here, so a scout counts as under way while
        // a path remains.
        if (p && get_bool(*p, "ai_scout", false) && !get_array(*p, "path").empty()) return;
    }
    for (const Value& v : m.people.duplicate()) {
        if (!v.is_dict()) continue;
        Dict p = v.as_dict();
        if (get_string_view(p, "role", "") != "worker" || !colony_model::is_idle(p)) continue;
        // The first idle worker whose move is accepted becomes the scout; if none can go, nothing
        // happens and a later search may ask again.
        if (m.move_silent(get_int(p, "id", -1), point)) {
            p.set("ai_scout", true);
            return;
        }
    }
}

// Finds a cell for a new building near the faction's centre, or on a deposit for mines. A call is
// more than a query: it can send a scout, and for other kinds than mines it moves the stored
// search position.
Cell colony_ai::site(faction_colony& bot, std::string_view kind) {
    colony_model& m = *bot.model;
    const Cell none{-1, -1};
    // Deposits carry the same kind names as the mines built on them, so the mine's kind selects
    // the deposit. The first known, clear and valid one wins.
    if (is_mine(kind)) {
        const Dict* unexplored = nullptr;
        for (const Value& v : m.deposits) {
            const Dict* d = v.dict_ptr();
            if (!d || kind_of(*d) != kind) continue;
            const Cell cell = cell_of(*d);
            if (!m.known(cell)) {
                if (!unexplored) unexplored = d;
                continue;
            }
            const bool clear =
                std::none_of(m.buildings.begin(), m.buildings.end(), [&](const Value& b) {
                    const Dict* r = b.dict_ptr();
                    return r && distance(cell_of(*r), cell) < DEPOSIT_CLEARANCE;
                });
            if (clear && m.valid_site(kind, cell)) return cell;
        }
        // Reached when no known deposit fits. The scout is sent two cells beside the deposit, not
        // onto it.
        if (unexplored) {
            const Cell c = cell_of(*unexplored);
            explore_site(m, {c.x + 2, c.y});
        }
        return none;
    }

    prepare_site_offsets();
    const std::string kind_name(kind);
    const Key cursor_key = Key::runtime(kind_name);
    // The modulo needs a filled list, so prepare_site_offsets must come first. A stored -5
    // restarts at 0, and 2010 wraps to 10.
    std::size_t cursor = static_cast<std::size_t>(
                             std::max<std::int64_t>(0, get_int(bot.site_searches, cursor_key, 0))) %
                         site_offsets.size();
    std::optional<Cell> unexplored;
    Cell found = none;
    for (std::size_t i = 0; i < TRIES_PER_SEARCH; ++i) {
        const Cell offset = site_offsets[cursor];
        // The position moves on before the cell is tested, so the next search starts behind this
        // cell whether it is rejected or chosen.
        cursor = (cursor + 1) % site_offsets.size();
        const Cell cell{bot.center.x + offset.x, bot.center.y + offset.y};
        // Unknown ground is not built on. The first such cell on the map is remembered and scouted
        // if the search ends without a place.
        if (!m.known(cell)) {
            if (!unexplored && occupancy_grid::on_map(cell)) unexplored = cell;
            continue;
        }
        if (kind != "oxygen_plant") {
            const double clearance = is_field(kind) ? DEPOSIT_CLEARANCE : SITE_CLEARANCE;
            const bool near_deposit =
                std::any_of(m.deposits.begin(), m.deposits.end(), [&](const Value& v) {
                    const Dict* d = v.dict_ptr();
                    return d && distance(cell_of(*d), cell) < clearance;
                });
            if (near_deposit) continue;
        }
        // The key, for example house:41:17, must match the format decide uses when it records a
        // failed placement.
        const std::string failed =
            std::string(kind) + ":" + std::to_string(cell.x) + ":" + std::to_string(cell.y);
        if (bot.failed_sites.has(Key::runtime(failed))) continue;
        if (!spaced(m, cell, kind) || !m.valid_site(kind, cell)) continue;
        found = cell;
        break;
    }
    // Stored per kind and also after a fruitless search, so that the next call continues outward
    // and does not repeat the same 24 cells.
    bot.site_searches.insert_or_assign(std::string(kind), static_cast<std::int64_t>(cursor));
    if (!valid(found) && unexplored) explore_site(m, *unexplored);
    return found;
}

void colony_ai::recover_life_support(campaign& c) {
    colony_model& m = c.colony();
    if (has_finished(m, "farm")) return;
    // Either shortage is enough: oxygen 4 with food 50 goes on to look for a village, while oxygen
    // 5 with food 18 stops here.
    if (c.resource("oxygen") >= 5.0 && c.resource("food") >= 18.0) return;
    const Vec2 home = m.home_position();
    std::int64_t nearest = -1;
    double best = 0.0;
    for (const Value& v : m.natives.villages) {
        const Dict* village = v.dict_ptr();
        if (!village || !get_bool(*village, "discovered", false)) continue;
        const std::string_view status = get_string_view(*village, "status", "");
        if (status == "joined" || status == "conquered") continue;
        // An assault already running on one of the villages examined ends the search, so the
        // fighters are not sent to a second target.
        if (get_bool(*village, "assault", false)) return;
        const double d = distance(point_of(*village), home);
        if (nearest < 0 || d < best) {
            nearest = get_int(*village, "id", -1);
            best = d;
        }
    }
    if (nearest < 0) return;
    std::vector<std::int64_t> fighters;
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (p && is_troop(*p) && !get_bool(*p, "aboard", false) && get_float(*p, "hp", 0.0) > 0.0)
            fighters.push_back(get_int(*p, "id", -1));
    }
    // All living troops on the surface go, none are held back as a guard.
    if (!fighters.empty()) m.natives.attack(c, nearest, fighters);
}

// Sorts what is hurt into work for technicians (buildings, robots, ships) and for nurses (other
// people), sets idle staff of the needed role to work and trains more when there are too few.
void colony_ai::maintain_colony(ColonyContext& context, colony_model& m) {
    bool damaged = false, emergency = false, injured = false, mechanical = false;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !own_finished(*b)) continue;
        if (get_float(*b, "hp", 0.0) < get_float(*b, "max_hp", colony_model::BUILDING_HP)) {
            damaged = true;
            // An emergency is a centre below half its hp: 90 of 200 counts, 100 of 200 does not.
            if (is_center(*b) && get_float(*b, "hp", 0.0) < 0.5 * get_float(*b, "max_hp", 1.0))
                emergency = true;
        }
    }
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (!p || !on_surface(*p)) continue;
        const bool hurt = get_float(*p, "hp", 0.0) < get_float(*p, "max_hp", 0.0);
        if (!hurt) continue;
        (get_string_view(*p, "role", "") == "robot" ? mechanical : injured) = true;
    }
    for (const Value& v : m.service_ships) {
        const Dict* s = v.dict_ptr();
        if (s && automatic_care::damaged_ship(m, *s)) mechanical = true;
    }
    const std::int64_t tech = m.local_level("tech_center");
    const std::array<std::pair<std::string_view, bool>, 2> roles = {
        {{"technician", damaged || mechanical}, {"nurse", injured}}};
    for (const auto& [role, urgent] : roles) {
        std::size_t staff = 0;
        std::vector<std::int64_t> idle;
        for (const Value& v : m.people) {
            const Dict* p = v.dict_ptr();
            if (!p || get_string_view(*p, "role", "") != role || !on_surface(*p)) continue;
            ++staff;
            if (colony_model::is_idle(*p)) idle.push_back(get_int(*p, "id", -1));
        }
        if (urgent && !idle.empty()) automatic_care::enable(m, idle, role);
        std::size_t desired = 0;
        // At tech level 2 an injury calls for one nurse, at level 4 for two. A centre in emergency
        // calls for two technicians at any level. From level 3 one of each is wanted even when
        // nothing is hurt.
        if (urgent && (tech >= 4 || (role == "technician" && emergency))) {
            desired = 2;
        } else if (urgent || tech >= 3) {
            desired = 1;
        }
        const Array queue = tech_queue(m);
        // People in training count as staff, otherwise each pass would order the same nurse again.
        // The limit of 2 keeps care from filling the queue.
        if (staff + count_rows(queue, "role", role) < desired && queue.size() < 2)
            m.train(context, role);
    }
}

void colony_ai::decide(faction_colony& bot) {
    colony_model& m = *bot.model;
    // maintain_colony looks for damaged ships in service_ships, so the list has to be refreshed
    // before it runs.
    m.service_ships = bot.ships;
    maintain_colony(bot, m);
    const std::int64_t tech = m.local_level("tech_center");

    // Staffing.
    for (const Value& bv : m.buildings.duplicate()) {
        if (!bv.is_dict()) continue;
        Dict b = bv.as_dict();
        if (!own_finished(b)) continue;
        const std::int64_t id = get_int(b, "id", -1);
        // With less than 15 uranium the depot's goal becomes 0, and its crew is released for other
        // work.
        const bool idle_depot = kind_of(b) == "fuel_depot" && bot.uranium < 15.0;
        // ai_staff_target is raised further down when the tech centre is to grow, so that its
        // larger crew gathers on later passes.
        const std::int64_t goal =
            idle_depot ? 0 : std::max(m.required_staff(b), get_int(b, "ai_staff_target", 0));
        std::vector<Dict> assigned;
        for (const Value& pv : m.people) {
            if (pv.is_dict() && get_int(pv.as_dict(), "target", -1) == id)
                assigned.push_back(pv.as_dict());
        }
        while (static_cast<std::int64_t>(assigned.size()) > goal) {
            Dict p = assigned.back();
            assigned.pop_back();
            become_idle(p);
        }
        if (idle_depot) continue;
        for (const Value& pv : m.people.duplicate()) {
            if (static_cast<std::int64_t>(assigned.size()) >= goal) break;
            if (!pv.is_dict()) continue;
            const Dict p = pv.as_dict();
            // People with another job are not taken, so filling one building does not empty
            // another.
            if (get_string_view(p, "job", "") != "idle" || !m.can_staff(p, b)) continue;
            if (m.assign_silent(get_int(p, "id", -1), id)) assigned.push_back(p);
        }
    }

    // The build order, one building at a time.
    const bool oxygen = has_finished(m, "oxygen_plant");
    if (!any_unfinished(m)) {
        for (const BuildStep& step : BUILD_ORDER) {
            // A step that is blocked, too dear or without a site is passed over and the next one
            // tried. The order is therefore a preference: a farm can go up while the quarry still
            // lacks a known deposit.
            if (has_finished(m, step.kind) || (step.needs_oxygen && !oxygen)) continue;
            std::vector<std::int64_t> builders = candidates(m, step.role, step.workers);
            // The tech centre asks for one elite on top of up to five workers.
            if (step.kind == "tech_center") {
                const std::vector<std::int64_t> elite = candidates(m, "elite", 1);
                builders.insert(builders.end(), elite.begin(), elite.end());
            }
            const Dict price = colony_model::build_cost(step.kind);
            if (!m.construction_reason(step.kind, builders).empty() || !bot.can_pay(price))
                continue;
            const Cell cell = site(bot, step.kind);
            if (!valid(cell)) continue;
            // A refused cell is recorded so that the ring search in site skips it next time.
            if (!m.place_silent(bot, step.kind, cell, builders)) {
                bot.failed_sites.insert_or_assign(std::string(step.kind) + ":" +
                                                      std::to_string(cell.x) + ":" +
                                                      std::to_string(cell.y),
                                                  true);
            }
            // Ends the step after one attempt, whether the placement succeeded or not.
            break;
        }
    }

    // A second water plant when water runs low.
    if (bot.water < 30.0 && has_finished(m, "water_plant") && !any_unfinished(m)) {
        const Cell cell = site(bot, "water_plant");
        const std::vector<std::int64_t> builders = candidates(m, "worker", 1);
        if (valid(cell) && count_kind(m, "water_plant") < 2 &&
            bot.can_pay(colony_model::build_cost("water_plant")))
            m.place_silent(bot, "water_plant", cell, builders);
    }
    // A second uranium mine when uranium runs low.
    if (bot.uranium < 10.0 && tech > 0 && !any_unfinished(m) && count_kind(m, "uranium_mine") < 2 &&
        bot.can_pay(colony_model::build_cost("uranium_mine"))) {
        const Cell cell = site(bot, "uranium_mine");
        const std::vector<std::int64_t> builders = candidates(m, "worker", 1);
        if (valid(cell) && !builders.empty()) m.place_silent(bot, "uranium_mine", cell, builders);
    }
    // A house before the colony is full.
    if (m.housed_population() + static_cast<std::int64_t>(tech_queue(m).size()) >=
            m.capacity() - 1 &&
        !any_unfinished(m, "house")) {
        const Cell cell = site(bot, "house");
        const std::vector<std::int64_t> builders = candidates(m, "worker", 1);
        if (valid(cell) && !builders.empty()) m.place_silent(bot, "house", cell, builders);
    }

    // Training mix.
    if (tech_queue(m).size() < 2 && has_finished(m, "farm") && bot.water > 25.0 &&
        bot.oxygen > 16.0) {
        const std::size_t soldiers = count_role(m, "soldier");
        const std::size_t workers = count_role(m, "worker");
        const std::size_t pilots = count_role(m, "pilot");
        // A ship still being built needs a pilot as much as one standing without.
        bool pilot_needed = !bot.ship_jobs.empty();
        for (const Value& v : bot.ships) {
            const Dict* s = v.dict_ptr();
            if (s && get_int(*s, "pilot", -1) < 0) pilot_needed = true;
        }
        const bool cargo = has_ship_type(bot.ships, "cargo");
        std::string_view role = "soldier";
        // Soldiers come first once a cargo ship is there, then workers up to 12, then pilots. With
        // 8 workers and no cargo ship a worker is trained.
        if (soldiers < 5 && cargo) {
            role = "soldier";
        } else if (workers < 12) {
            role = "worker";
        } else if (pilot_needed) {
            role = "pilot";
        }
        // The chosen role is not always trained. With 14 workers, no pilot needed and 3 soldiers
        // beside a cargo ship, the next soldier waits until iron exceeds 140, and a robot may be
        // trained meanwhile.
        if (workers < 12 || (pilot_needed && pilots < 5) ||
            (soldiers < 5 && cargo && bot.iron > 140.0)) {
            m.train(bot, role);
        } else if (tech >= 4 && count_role(m, "robot") < 2) {
            m.train(bot, "robot");
        }
    }

    // Upgrades, held back while the faction saves for its first tower.
    const bool has_tower = count_kind(m, "aa_tower") > 0;
    // Saving ends as soon as a tower is placed, since count_kind includes unfinished ones. Until
    // then neither the upgrades nor the tech centre step below runs.
    const bool saving = tech >= 3 && has_finished(m, "gold_mine") && !has_tower;
    bool tower_waiting = false;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        // A finished tower still at level 1 has precedence: until its upgrade starts, other
        // industry and the tech centre wait.
        if (b && kind_of(*b) == "aa_tower" && own_finished(*b) && get_int(*b, "level", 1) == 1 &&
            !upgrading(*b))
            tower_waiting = true;
    }
    if (tech > 0 && !saving) {
        const std::int64_t cap = m.max_level("tech_center") + 1;
        for (const Value& v : m.buildings.duplicate()) {
            if (!v.is_dict()) continue;
            Dict b = v.as_dict();
            const std::string_view kind = kind_of(b);
            // Producers of a supply below 80 are tried before industry, and several of them may be
            // upgraded in one pass.
            const bool low = (kind == "water_plant" && bot.water < 80.0) ||
                             (kind == "oxygen_plant" && bot.oxygen < 80.0) ||
                             (is_field(kind) && bot.food < 80.0);
            if (low && own_finished(b) && get_int(b, "level", 1) < cap &&
                bot.can_pay(m.upgrade_cost(b)))
                m.upgrade_building(bot, b);
        }
        std::vector<std::pair<std::int64_t, Dict>> industry;
        for (const Value& v : m.buildings) {
            if (!v.is_dict()) continue;
            const Dict b = v.as_dict();
            const std::string_view kind = kind_of(b);
            if (!own_finished(b) || kind == "tech_center") continue;
            if (tower_waiting && kind != "aa_tower") continue;
            int priority = 4;
            for (const UpgradePriority& u : UPGRADE_PRIORITY) {
                if (u.kind == kind) priority = u.priority;
            }
            // The level breaks ties within a priority: an iron mine at level 3 scores 3, a quarry
            // at level 1 scores 11, and an unlisted house at level 1 scores 41. The stable sort
            // keeps equal scores in building order.
            industry.emplace_back(priority * 10 + get_int(b, "level", 1), b);
        }
        std::stable_sort(industry.begin(), industry.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [order, b] : industry) {
            const std::string_view kind = kind_of(b);
            // At tech level 4 an iron mine may reach 5 but a farm stops at 3; at tech level 1 both
            // stop at 2.
            const std::int64_t goal = kind == "iron_mine" || kind == "uranium_mine"
                                          ? tech + 1
                                          : std::min<std::int64_t>(3, tech + 1);
            if (get_int(b, "level", 1) >= goal || upgrading(b) || !bot.can_pay(m.upgrade_cost(b)))
                continue;
            // One industry upgrade per pass; if this one is refused, the next in order gets its
            // chance.
            if (m.upgrade_building(bot, b)) break;
        }
    }

    // The tech centre grows with the iron mines.
    const bool uranium_ready = m.local_level("uranium_mine") >= 2;
    if (tech > 0 && !saving && !tower_waiting) {
        // An iron mine level of 2 still allows tech level 4, level 5 allows 5, and level 9 is cut
        // to 7.
        const std::int64_t goal = std::clamp<std::int64_t>(m.local_level("iron_mine"), 4, 7);
        const bool cargo =
            has_ship_type(bot.ships, "cargo") || has_ship_type(bot.deployed_ships, "cargo");
        for (const Value& v : m.buildings.duplicate()) {
            if (!v.is_dict()) continue;
            Dict b = v.as_dict();
            const std::int64_t level = get_int(b, "level", 1);
            if (kind_of(b) != "tech_center" || !own_finished(b) || upgrading(b) || level >= goal)
                continue;
            // Going beyond level 3 takes a uranium mine of level 2 and a cargo ship, at home or
            // deployed.
            if (level >= 3 && !(uranium_ready && cargo)) continue;
            if (!bot.can_pay(m.upgrade_cost(b))) continue;
            // Going from level 2 to 3 asks for a staff of 3. The staffing step reads this on a
            // later pass, and the value stays even if the upgrade is refused now.
            b.set("ai_staff_target", level + 1);
            const std::size_t elites =
                count_role(m, "elite") + count_rows(tech_queue(m), "role", "elite");
            // Elites in training are counted, and at most one is ordered per pass.
            if (elites < static_cast<std::size_t>(level + 1)) m.train(bot, "elite");
            m.upgrade_building(bot, b);
            break;
        }
    }

    // Engines and ships.
    if (tech <= 0 || !has_finished(m, "fuel_depot")) return;
    // One engine level is researched at a time, limited by both the faction's world index and its
    // tech level. From engine 1 the price is 60 iron and 7 uranium with 120 remaining; from engine
    // 2 it is 85, 10 and 150.
    if (!bot.authoritative_research && bot.engine < bot.origin + 1 && bot.engine < tech + 1 &&
        uranium_ready && bot.research.empty()) {
        const double e = static_cast<double>(bot.engine);
        const Dict price{
            {"iron", 35.0 + 25.0 * e}, {"uranium", 4.0 + 3.0 * e}, {"water", 5.0}, {"oxygen", 5.0}};
        if (bot.pay(price)) bot.research = Dict{{"remaining", 90.0 + 30.0 * e}};
    }
    const std::size_t cargo_ships =
        count_rows(bot.ships, "type", "cargo") + count_rows(bot.deployed_ships, "type", "cargo");
    const bool warship =
        has_ship_type(bot.ships, "warship") || has_ship_type(bot.deployed_ships, "warship");
    // One ship is built at a time. Two cargo ships come first, then a warship, and with all three
    // nothing more is ordered. Deployed ships count, so sending one away does not trigger a
    // replacement.
    if (!bot.ship_jobs.empty() || (cargo_ships >= 2 && warship)) return;
    const ShipPrice& ship = SHIP_PRICES[cargo_ships < 2 ? 0 : 1];
    const Dict price{{"iron", ship.iron}, {"stone", ship.stone}, {"uranium", ship.uranium}};
    // budget is what must be in stock, price is what gets paid. The difference is a reserve for
    // the first tower, or for its step to level 2, so that ships do not eat up the tower's
    // materials.
    Dict budget = price;
    if (tech >= 3) {
        if (!has_tower) {
            budget = sum(budget, colony_model::build_cost("aa_tower"));
        } else {
            for (const Value& v : m.buildings) {
                const Dict* b = v.dict_ptr();
                if (!b || kind_of(*b) != "aa_tower") continue;
                if (get_int(*b, "level", 1) < 2) budget = sum(budget, m.upgrade_cost(*b));
                break;
            }
        }
    }
    const Cell cell = site(bot, "launch_pad");
    // The payment is tested last, so nothing is charged when there is no site or the reserve is
    // not covered.
    if (!valid(cell) || !bot.can_pay(budget) || !bot.pay(price)) return;
    Dict pad = m.add_building("launch_pad", cell, false);
    pad.set("shipyard", true);
    // The job refers to its pad by id; center_claims uses that link to move a job along with a
    // captured pad.
    bot.ship_jobs.push_back(Dict{{"type", ship.type},
                                 {"duration", ship.seconds},
                                 {"remaining", ship.seconds},
                                 {"pad_id", get_int(pad, "id", -1)},
                                 {"id", bot.next_ship}});
    ++bot.next_ship;
}

// Aims at the middle of the pad's cell. Success can still leave a path to walk, so callers check
// the path before they put the person aboard.
bool colony_ai::walk_to_pad(colony_model& m, Dict& person, const Dict& pad) {
    const Vec2 at{static_cast<double>(get_int(pad, "x", 0)) + 0.5,
                  static_cast<double>(get_int(pad, "y", 0)) + 0.5};
    return m.stand_near(person, at, PAD_REACH);
}

void colony_ai::service_fleet(faction_colony& bot) {
    colony_model& m = *bot.model;
    const bool depot = has_finished(m, "fuel_depot");
    for (const Value& sv : bot.ships) {
        if (!sv.is_dict()) continue;
        Dict ship = sv.as_dict();
        const std::int64_t ship_id = get_int(ship, "id", -1);
        Dict pilot = m.get_person(get_int(ship, "pilot", -1));
        // Also covers a pilot id that no longer finds a person: the post is cleared and a new
        // pilot is looked for.
        if (pilot.empty()) {
            ship.set("pilot", -1);
            const Dict pad = m.get_building(get_int(ship, "pad_id", -1));
            for (const Value& pv : m.people.duplicate()) {
                // Without a pad there is nowhere to walk to, so the search stops at once.
                if (pad.empty() || !pv.is_dict()) break;
                Dict p = pv.as_dict();
                if (get_string_view(p, "role", "") != "pilot" || !colony_model::is_idle(p))
                    continue;
                if (!walk_to_pad(m, p, pad)) continue;
                p.set("job", "pilot");
                p.set("assigned_ship", ship_id);
                // A pilot already within reach boards now. One who has to walk is assigned here
                // and boards in a later call, once the path is empty.
                if (get_array(p, "path").empty()) p.set("aboard", true);
                ship.set("pilot", get_int(p, "id", -1));
                pilot = p;
                break;
            }
        }
        // The job test keeps someone who has since been given other work from being put aboard.
        if (!pilot.empty() && get_array(pilot, "path").empty() &&
            get_string_view(pilot, "job", "") == "pilot")
            pilot.set("aboard", true);
        if (!depot) continue;
        // A cargo ship with engine 3 holds 16 + 4 x 2 = 24, any other type 10 + 8 = 18.
        const double tank = (get_string_view(ship, "type", "") == "cargo" ? 16.0 : 10.0) +
                            4.0 * static_cast<double>(bot.engine - 1);
        const double fuel = get_float(ship, "fuel", 0.0);
        if (fuel < tank) {
            // With a tank of 24, 20 aboard and 3 in stock, 3 are added. Treating a negative stock
            // as 0 keeps the ship from losing fuel.
            const double added = std::min(tank - fuel, std::max(0.0, bot.fuel));
            ship.set("fuel", fuel + added);
            bot.fuel -= added;
        }
    }
}

}  // namespace vortana
