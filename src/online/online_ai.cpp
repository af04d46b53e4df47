/*
 * Plays the turns of the computer-run seats in an online match. Each call to tick runs down a
 * seat's clock, and when it expires the seat sends flagged cargo ships home, answers pending
 * landing choices, maintains its settled outer worlds, then runs its home colony and research and
 * may launch a raid. These steps share one campaign object that shows one world at a time, so a
 * world has to be activated before its colony is used and committed after it has been changed.
 * Home decisions go through a bridge object filled from the campaign, and resources are copied
 * back from it afterwards.
 */
#include "online/online_ai.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "campaign/colony_ai.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/faction_colony.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/travel_rules.hpp"
#include "online/online_match.hpp"
#include "simulation/colony_accounts.hpp"

namespace vortana {
namespace {

// Both bounds are inclusive, which leaves two cells free along each edge of a map counted from 0.
constexpr int MIN_CELL = 2;
constexpr int MAX_CELL = colony_model::MAP_SIZE - 3;

std::int64_t id_of(const Dict& r) {
    return get_int(r, "id", -1);
}

bool living(const Dict& r) {
    return get_float(r, "hp", 0.0) > 0.0;
}

// Only the presence of net_key matters, not its value; a row that carries it is skipped wherever
// the seat counts its own people and buildings.
bool own(const Dict& r) {
    return !has(r, "net_key");
}

bool finished(const Dict& b) {
    return get_float(b, "progress", 0.0) >= 1.0;
}

Cell clamp_cell(Cell c) {
    return Cell{std::clamp(c.x, MIN_CELL, MAX_CELL), std::clamp(c.y, MIN_CELL, MAX_CELL)};
}

// The other undefeated teams, nearest home first, then in team order.
std::vector<std::int64_t> opponents(const online_match& match, std::int64_t team,
                                    bool humans_only) {
    const std::int64_t home = match.players.at(team).home;
    std::vector<std::int64_t> out;
    for (const auto& [other, player] : match.players) {
        if (other == team || player.defeated) continue;
        if (humans_only && match.controlled_by_ai(other)) continue;
        out.push_back(other);
    }
    // Distance is the difference between home world indexes. From home 5, homes 7, 4 and 3 are 2,
    // 1 and 2 away, so 4 comes first, and the stable sort keeps 7 and 3 in the order the loop met
    // them.
    std::stable_sort(out.begin(), out.end(), [&](std::int64_t a, std::int64_t b) {
        return std::abs(match.players.at(a).home - home) <
               std::abs(match.players.at(b).home - home);
    });
    return out;
}

// The bridge stands for the seat's home colony during the turn.
void fill_bridge(online_match& match, std::int64_t team, faction_colony& bridge) {
    // Needs home to be the active world, because the model comes from the campaign while ships and
    // jobs come from the home record. tick activates home just before the call.
    MatchPlayer& player = match.players.at(team);
    campaign& c = *player.campaign;
    WorldRecord& home = *c.worlds->find(player.home);
    bridge.authoritative_research = true;
    bridge.model = c.colony_model_ptr;
    for (std::string_view r : faction_colony::KEYS)
        bridge.set_resource(r, c.resource(r));
    bridge.ships = home.ships;
    bridge.ship_jobs = home.ship_jobs;
    bridge.center = round_to_cell(bridge.model->home_position());
    bridge.engine = c.engine;
    bridge.origin = player.home;
    bridge.faction_id = team;
    bridge.next_ship = c.worlds->next_ship_id;
    bridge.initialized = true;
    // Ships away from home are listed separately: those parked on other worlds and those in
    // flight. Home ships are left out because bridge.ships already holds them.
    Array deployed;
    for (const auto& [index, record] : c.worlds->records) {
        if (index == player.home) continue;
        for (const Value& ship : record.ships)
            deployed.push_back(ship);
    }
    for (const Value& v : match.flights) {
        const Dict* flight = v.dict_ptr();
        if (flight && get_int(*flight, "team", -1) == team) deployed.push_back(flight->get("ship"));
    }
    bridge.deployed_ships = deployed;
}

// True means the upgrade was accepted. advance_range returns at once on true, so one pass starts
// at most one research order.
bool research(campaign& c, std::string_view key, std::int64_t centre) {
    return c.upgrade(key, centre);
}

// Any key other than the first three reads armor, so a new research goal needs its own branch
// here.
std::int64_t level_of(const campaign& c, std::string_view key) {
    if (key == "engine") return c.engine;
    if (key == "reactor") return c.reactor;
    if (key == "weapon") return c.weapon;
    return c.armor;
}

}  // namespace

void online_ai::tick(online_match& match, std::int64_t team, double dt) {
    MatchPlayer& player = match.players.at(team);
    // Both timers move before the early return, so raid time also builds up on ticks where the
    // seat takes no turn.
    player.ai_clock -= dt;
    player.raid += dt;
    if (player.defeated || player.ai_clock > 0.0) return;
    // The clock is reset, not added to, so overshoot is dropped and a long dt still yields a
    // single turn.
    player.ai_clock = TURN_SECONDS;
    campaign& c = *player.campaign;

    return_cargo(match, team);
    choose_arrivals(match, team);

    // Indexes are gathered first so that activating and committing worlds does not happen while
    // their records are being iterated.
    std::vector<std::int64_t> others;
    for (const auto& [index, record] : c.worlds->records) {
        if (index != player.home && record.model && record.model->local_level("habitat") > 0)
            others.push_back(index);
    }
    for (const std::int64_t index : others) {
        if (!match.activate(team, index)) continue;
        colony_ai::maintain_colony(c, c.colony());
        c.worlds->commit(c);
    }

    // The steps above may leave another world active, so home is activated again before the bridge
    // is filled. If that fails, the rest of the turn is skipped.
    if (!match.activate(team, player.home)) return;
    faction_colony& bridge = *player.ai_context;
    fill_bridge(match, team, bridge);
    colony_ai::recover_life_support(c);
    match.ai.decide(bridge);
    colony_ai::service_fleet(bridge);
    c.worlds->choose_parked(c);
    // Taking the larger counter keeps ship ids from being reused: with 40 in the campaign and 42
    // in the bridge, the next id is 42.
    c.worlds->next_ship_id = std::max(c.worlds->next_ship_id, bridge.next_ship);
    // This must come before advance_range, which passes the campaign, not the bridge, to training,
    // upgrades and research.
    for (std::string_view r : faction_colony::KEYS)
        c.set_resource(r, bridge.resource(r));
    c.worlds->commit(c);

    advance_range(match, team);
    c.worlds->commit(c);

    // raid clears this timer only after a successful launch, so a failed attempt is repeated on
    // the next turn.
    if (player.raid < RAID_SECONDS) return;
    raid(match, team);
}

void online_ai::return_cargo(online_match& match, std::int64_t team) {
    MatchPlayer& player = match.players.at(team);
    campaign& c = *player.campaign;
    std::vector<std::int64_t> worlds;
    for (const auto& [index, record] : c.worlds->records) {
        if (index != player.home) worlds.push_back(index);
    }
    for (const std::int64_t index : worlds) {
        WorldRecord* record = c.worlds->find(index);
        if (!record) continue;
        for (const Value& v : record->ships.duplicate()) {
            const Dict* listed = v.dict_ptr();
            if (!listed || get_string_view(*listed, "type", "") != "cargo" ||
                !get_bool(*listed, "ai_return_home", false) ||
                !get_array(*listed, "passengers").empty()) {
                continue;
            }
            Dict ship = *listed;
            const WorldRecord* home = c.worlds->find(player.home);
            // Without a home model no ship can be given a pad, so the whole pass ends, not just
            // this ship.
            if (!home || !home->model) return;
            Dict pad;
            // Takes the first own launch pad that is free and not reserved. The search is repeated
            // for each ship, so a pad claimed by an earlier dispatch can be passed over. Without a
            // pad_reserved hook, only pad_free decides.
            for (const Value& b : home->model->buildings) {
                const Dict* row = b.dict_ptr();
                if (!row || !own(*row) || get_string_view(*row, "kind", "") != "launch_pad")
                    continue;
                if (!fleet_ops::pad_free(*home, id_of(*row))) continue;
                if (match.ai_flights.pad_reserved &&
                    match.ai_flights.pad_reserved(team, player.home, id_of(*row))) {
                    continue;
                }
                pad = *row;
                break;
            }
            if (pad.empty()) return;
            if (!match.activate(team, index)) continue;
            // The flag is cleared only after an accepted dispatch; a refused ship stays flagged
            // and is tried again next turn.
            if (match.ai_flights.dispatch &&
                match.ai_flights.dispatch(team, {id_of(ship)}, player.home, cell_of(pad))) {
                ship.set("ai_return_home", false);
            }
        }
    }
}

void online_ai::choose_arrivals(online_match& match, std::int64_t team) {
    if (!match.ai_flights.choose_arrival) return;
    std::vector<std::pair<std::int64_t, Cell>> groups;
    for (const Value& v : match.flights) {
        const Dict* flight = v.dict_ptr();
        if (!flight || get_int(*flight, "team", -1) != team ||
            get_string_view(*flight, "phase", "") != "choose_landing") {
            continue;
        }
        // A flight without a group uses its own id, so it forms a group of one. Later flights of a
        // known group are skipped, and the first one's cell decides for all.
        const std::int64_t group = get_int(*flight, "group", id_of(*flight));
        if (std::any_of(groups.begin(), groups.end(),
                        [&](const auto& g) { return g.first == group; })) {
            continue;
        }
        // A missing or short cell falls back to 64, 64. Clamping then moves edge cells inward, for
        // example x 0 becomes 2.
        const Array cell = get_array(*flight, "cell");
        const Cell at = cell.size() >= 2 ? Cell{static_cast<int>(cell.at(0).as_int(64)),
                                                static_cast<int>(cell.at(1).as_int(64))}
                                         : Cell{64, 64};
        groups.emplace_back(group, clamp_cell(at));
    }
    // The answers are sent after the scan, so the hook may change match.flights without disturbing
    // the loop.
    for (const auto& [group, cell] : groups)
        match.ai_flights.choose_arrival(team, group, cell);
}

void online_ai::advance_range(online_match& match, std::int64_t team) {
    MatchPlayer& player = match.players.at(team);
    campaign& c = *player.campaign;
    // Human opponents set the range goal; computer seats count only when no human is left.
    std::vector<std::int64_t> aims = opponents(match, team, true);
    if (aims.empty()) aims = opponents(match, team, false);
    if (aims.empty()) return;
    const Dict needs = travel_rules::requirements(player.home, match.players.at(aims[0]).home);
    const std::int64_t engine = get_int(needs, "engine", 1);
    const std::int64_t reactor = get_int(needs, "reactor", 0);
    // One number drives both the tech center level and its staffing: engine 2 and reactor 3 give
    // 3.
    const std::int64_t desired = std::max<std::int64_t>({1, engine, reactor});

    if (c.worlds->current != player.home && !match.activate(team, player.home)) return;
    colony_model& m = c.colony();
    Dict centre;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && own(*b) && get_string_view(*b, "kind", "") == "tech_center" && finished(*b) &&
            living(*b)) {
            centre = *b;
            break;
        }
    }
    if (centre.empty()) return;
    const std::int64_t centre_id = id_of(centre);
    const std::int64_t level = get_int(centre, "level", 1);
    // The staff target is only ever raised: a target of 2, level 3 and desired 4 give 4.
    centre.set("ai_staff_target",
               std::max({get_int(centre, "ai_staff_target", 0), level, desired}));

    // Queued elites count along with living ones, otherwise each turn would order more while the
    // first are still in training. With 3 wanted, one alive and one queued, one more is ordered.
    std::int64_t elites = 0;
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (p && own(*p) && living(*p) && get_string_view(*p, "role", "") == "elite") ++elites;
    }
    const Array queue = m.queue_for();
    for (const Value& v : queue) {
        const Dict* order = v.dict_ptr();
        if (order && get_string_view(*order, "role", "") == "elite") ++elites;
    }
    if (elites < std::max(desired, level) &&
        static_cast<std::int64_t>(queue.size()) < m.training_limit()) {
        m.train(c, "elite");
    }
    for (const Value& v : m.people.duplicate()) {
        const Dict* p = v.dict_ptr();
        if (p && own(*p) && get_string_view(*p, "role", "") == "elite" &&
            colony_model::is_idle(*p)) {
            m.assign_silent(id_of(*p), centre_id);
        }
    }
    if (level < desired && !(get_float(centre, "upgrade_remaining", 0.0) > 0.0))
        m.upgrade_building(c, centre);

    // While research is queued nothing more is added. Otherwise the engine and reactor levels
    // needed to reach the target come before balanced growth.
    if (!c.research_queue.empty()) return;
    if (c.engine < engine && research(c, "engine", centre_id)) return;
    if (c.reactor < reactor && research(c, "reactor", centre_id)) return;
    struct Goal {
        std::string_view key;
        std::int64_t level;
    };
    // The engine goal follows the center level up to 5 unless range needs more: level 7 with need
    // 3 gives 5, level 3 with need 4 gives 4.
    std::array<Goal, 4> goals = {{{"engine", std::max(engine, std::min<std::int64_t>(5, level))},
                                  {"reactor", std::max(level, reactor)},
                                  {"weapon", level},
                                  {"armor", level}}};
    // The lowest current level goes first and ties keep the listed order. Engine 3, reactor 2,
    // weapon 1, armor 2 gives weapon, reactor, armor, engine. A refused goal falls through to the
    // next.
    std::stable_sort(goals.begin(), goals.end(), [&](const Goal& a, const Goal& b) {
        return level_of(c, a.key) < level_of(c, b.key);
    });
    for (const Goal& goal : goals) {
        if (level_of(c, goal.key) < goal.level && research(c, goal.key, centre_id)) return;
    }
}

bool online_ai::raid(online_match& match, std::int64_t team) {
    MatchPlayer& player = match.players.at(team);
    campaign& c = *player.campaign;
    const std::vector<std::int64_t> targets = opponents(match, team, false);
    const std::size_t n = targets.size();
    if (n == 0 || !match.ai_flights.dispatch) return false;
    if (c.worlds->current != player.home && !match.activate(team, player.home)) return false;
    // The cursor is a position in the sorted target list, not a team number. The modulo keeps it
    // valid when the list shrinks: cursor 4 with three targets tries positions 1, 2, 0.
    const std::size_t cursor = static_cast<std::size_t>(std::max<std::int64_t>(0, player.raid_target_cursor));

    for (std::size_t offset = 0; offset < n; ++offset) {
        const std::size_t position = (cursor + offset) % n;
        const std::int64_t target = targets[position];
        const std::int64_t world = match.players.at(target).home;
        WorldRecord* target_home = match.players.at(target).campaign->worlds->find(world);
        if (!target_home || !target_home->model) continue;
        const Vec2 at = target_home->model->home_position();
        const Cell base = round_to_cell(at);
        const Cell cell = clamp_cell(Cell{base.x + RAID_OFFSET.x, base.y + RAID_OFFSET.y});

        WorldRecord* home = c.worlds->find(player.home);
        if (!home) return false;
        for (const Value& v : home->ships.duplicate()) {
            const Dict* listed = v.dict_ptr();
            if (!listed || get_string_view(*listed, "type", "") != "cargo") continue;
            const std::int64_t ship_id = id_of(*listed);
            colony_model& m = c.colony();
            // Troops already aboard or assigned to a ship are passed over, so each cargo ship
            // tried draws on those still unassigned.
            std::vector<std::int64_t> troops;
            for (const Value& p : m.people) {
                const Dict* row = p.dict_ptr();
                if (row && own(*row) && living(*row) && is_troop(*row) &&
                    !get_bool(*row, "aboard", false) && !has(*row, "board_ship") &&
                    troops.size() < RAID_TROOPS) {
                    troops.push_back(id_of(*row));
                }
            }
            // Passengers may remain from an attempt that was not dispatched; such a ship flies
            // with them and boards nobody new.
            const bool has_passengers = !get_array(*listed, "passengers").empty();
            if (troops.empty() && !has_passengers) continue;
            // The ship is selected before refuel, which takes no ship id, and the commit comes
            // before the convoy is built and dispatched.
            c.worlds->select_ship(c, ship_id);
            if (fleet_ops::pilot(c, *listed).empty()) fleet_ops::assign_idle_pilot(c, ship_id);
            if (!has_passengers) fleet_ops::board(c, ship_id, troops);
            c.refuel();
            c.worlds->commit(c);

            std::vector<std::int64_t> convoy = {ship_id};
            for (const Value& w : home->ships) {
                const Dict* escort = w.dict_ptr();
                if (!escort || get_string_view(*escort, "type", "") != "warship" ||
                    get_bool(*escort, "local_sortie", false)) {
                    continue;
                }
                // Warships join only with a pilot already aboard and a valid quote for the trip.
                // If the quote hook is unset, the cargo ship goes alone.
                const Dict pilot = fleet_ops::pilot(c, *escort);
                if (pilot.empty() || !get_bool(pilot, "aboard", false)) continue;
                if (!match.ai_flights.quote_valid ||
                    !match.ai_flights.quote_valid(team, id_of(*escort), world)) {
                    continue;
                }
                convoy.push_back(id_of(*escort));
            }
            // Success restarts the timer and moves on to the next target, wrapping from position 2
            // of 3 to 0. A refusal tries the next cargo ship, then the next target.
            if (match.ai_flights.dispatch(team, convoy, world, cell)) {
                player.raid = 0.0;
                player.raid_target_cursor = static_cast<std::int64_t>((position + 1) % n);
                return true;
            }
        }
    }
    return false;
}

}  // namespace vortana
