/*
 * Runs a faction's raids as ship rows that move between lists. A raid takes a cargo ship and its
 * crew out of the faction's ships and people, packs the crew into the ship row and queues it in
 * `flights`, with an escort if one is ready. The flight step turns ships that left a world into
 * returning flights, counts each flight down and unpacks it at home, over its target or with the
 * player. Boarding takes time, so a raid needs repeated launch calls until the troops stand still
 * at the pad. Orbit defenders stay in the faction's own list, and their hull is written back
 * there.
 */
#include "campaign/bot_raids.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "campaign/bot_capture.hpp"
#include "campaign/bot_factions.hpp"
#include "campaign/bot_mirror.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_ai.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/sector.hpp"
#include "core/translation.hpp"
#include "simulation/air_defense.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// Put into `raid_left` at takeoff; launch refuses while that value is above zero.
constexpr double RAID_INTERVAL = 120.0;
// One more than BOARDERS, so a raid that takes two troops leaves at least one on the surface.
constexpr std::size_t MIN_TROOPS = 3;
constexpr std::size_t BOARDERS = 2;
// A departed ship that never learnt its flight time.
constexpr double DEFAULT_RETURN_SECONDS = 45.0;
constexpr double ATTACK_WARNING_SECONDS = 6.0;
// What an orbit defender burns on its way up.
constexpr double ORBIT_FUEL = 2.0;

// Fuel of one way; a raid ship carries it out and back.
double one_way_fuel(std::int64_t hops) {
    // Two hops cost 5 one way, so a raid over two hops needs 10 in the tank and pays it all at
    // takeoff.
    return 3.0 + static_cast<double>(hops);
}

// Distance adds 15 seconds a hop, and each engine level adds a tenth to the speed. Two hops at
// engine 3 take (30 + 30) / 1.2 = 50 seconds; at engine 1 the divisor is 1.
double flight_seconds(std::int64_t hops, std::int64_t engine) {
    return (30.0 + 15.0 * static_cast<double>(hops)) / (0.9 + 0.1 * static_cast<double>(engine));
}

// A centre without an "hp" entry counts as undamaged. Building progress is not asked here, unlike
// in campaign::evaluate_colonies.
bool holds_player_center(const colony_model& m) {
    return std::any_of(m.buildings.begin(), m.buildings.end(), [](const Value& v) {
        const Dict* b = v.dict_ptr();
        return b && is_center(*b) && owned_by_player(*b) &&
               get_float(*b, "hp", colony_model::BUILDING_HP) > 0.0;
    });
}

// The nearest other world with a living centre of the player; the first in order on a tie.
std::optional<std::int64_t> raid_target(const campaign& c, std::int64_t origin) {
    std::optional<std::int64_t> best;
    for (const auto& [index, record] : c.worlds->records) {
        if (index == origin || !record.model || !holds_player_center(*record.model)) continue;
        // The strict comparison keeps the earlier world on a tie: from origin 4, worlds 2 and 6
        // are both two hops away, and the one visited first stays.
        if (!best || std::abs(index - origin) < std::abs(*best - origin)) best = index;
    }
    return best;
}

// Takes the person out of the model and returns a copy of it sitting in a ship.
Dict take_aboard(colony_model& m, std::int64_t id) {
    // The row is copied before the erase, which invalidates the iterator. An unknown id leaves the
    // people untouched and gives an empty Dict.
    auto& people = m.people.items();
    const auto it = std::find_if(people.begin(), people.end(), [&](const Value& v) {
        const Dict* p = v.dict_ptr();
        return p && get_int(*p, "id", -1) == id;
    });
    if (it == people.end()) return {};
    Dict copy = it->as_dict().duplicate_deep();
    people.erase(it);
    copy.set("aboard", true);
    return copy;
}

// The ship's parked copy and its crew's units leave the faction's world with it.
void remove_mirrors(campaign& c, std::int64_t origin, std::int64_t ship_id, const Array& crew) {
    if (WorldRecord* world = c.worlds->find(origin); world && world->model)
        bot_mirror::remove_ship_mirrors(*world->model, origin, ship_id, crew);
}

Dict outbound(std::int64_t origin, std::int64_t target, double seconds, const Dict& ship) {
    return Dict{{"origin", origin}, {"target", target}, {"remaining", seconds},
                {"total", seconds}, {"ship", ship},     {"phase", "outbound"}};
}

// The troops sent to the pad, or still walking there, and whoever must still be sent. A boarder
// who died since drops out and another troop is picked, or the ship would wait for good.
bool board(colony_model& m, Dict& ship, const std::vector<std::int64_t>& troops) {
    // The ship's "passengers" list carries the choice from one launch call to the next, so troops
    // already under way are not sent again.
    std::vector<std::int64_t> boarders;
    for (const Value& v : get_array(ship, "passengers")) {
        const std::int64_t id = v.as_int(-1);
        if (!m.get_person(id).empty()) boarders.push_back(id);
    }
    if (boarders.size() < BOARDERS) {
        Array survivors;
        for (std::int64_t id : boarders)
            survivors.push_back(id);
        // Written before the early returns below, so the dead leave the list even when no
        // replacement can be sent now.
        ship.set("passengers", survivors);
        const Dict pad = m.get_building(get_int(ship, "pad_id", -1));
        if (pad.empty()) return false;
        for (std::int64_t id : troops) {
            if (boarders.size() >= BOARDERS) break;
            // A survivor is still among the troops, because nobody is aboard before takeoff;
            // without this test the same person could fill both places.
            if (std::find(boarders.begin(), boarders.end(), id) != boarders.end()) continue;
            Dict p = m.get_person(id);
            // If one troop cannot be sent, the whole attempt ends and "passengers" keeps the
            // survivors alone; the next launch call picks again.
            if (!colony_ai::walk_to_pad(m, p, pad)) return false;
            p.set("job", "raid_board");
            boarders.push_back(id);
        }
        if (boarders.size() < BOARDERS) return false;
        Array list;
        for (std::int64_t id : boarders)
            list.push_back(id);
        ship.set("passengers", list);
    }
    if (boarders.size() != BOARDERS) return false;
    // An empty path means the walk is over. Until both boarders have one, launch returns false and
    // the ship stays parked.
    return std::all_of(boarders.begin(), boarders.end(), [&](std::int64_t id) {
        return get_array(m.get_person(id), "path").empty();
    });
}

}  // namespace

// Every test that can refuse comes before the first change to the faction's lists, apart from the
// boarding orders given by board. A false result can therefore mean that troops are still walking,
// and a later call takes off with them.
bool bot_raids::launch(campaign& c, faction_colony& bot) {
    if (bot.defeated || bot.raid_left > 0.0) return false;
    const std::int64_t origin = bot.origin;
    const std::optional<std::int64_t> target = raid_target(c, origin);
    if (!target) return false;
    const std::int64_t hops = std::abs(*target - origin);
    // The engine level is the reach in hops. The target is the nearest one, so if it is too far,
    // so are the others.
    if (hops > bot.engine) return false;

    colony_model& m = *bot.model;
    std::vector<std::int64_t> troops;
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (p && is_troop(*p) && !get_bool(*p, "aboard", false))
            troops.push_back(get_int(*p, "id", -1));
    }
    if (troops.size() < MIN_TROOPS) return false;

    const double cost = one_way_fuel(hops);
    auto& ships = bot.ships.items();
    const auto it = std::find_if(ships.begin(), ships.end(), [&](const Value& v) {
        const Dict* s = v.dict_ptr();
        if (!s || get_string_view(*s, "type", "") != "cargo") return false;
        const std::int64_t pilot = get_int(*s, "pilot", -1);
        // The tank must hold both ways, since the return flight is not charged again. The pilot
        // must already sit in the ship, while the troops are called by board.
        if (pilot < 0 || get_float(*s, "fuel", 0.0) < 2.0 * cost) return false;
        return get_bool(m.get_person(pilot), "aboard", false);
    });
    if (it == ships.end()) return false;
    Dict ship = it->as_dict();
    if (!board(m, ship, troops)) return false;

    const std::int64_t ship_id = get_int(ship, "id", -1);
    Array crew;
    // The pilot goes in first: on the way home flight_tick takes crew[0] as the pilot.
    crew.push_back(take_aboard(m, get_int(ship, "pilot", -1)));
    for (const Value& v : get_array(ship, "passengers"))
        crew.push_back(take_aboard(m, v.as_int(-1)));

    ship.set("fuel", get_float(ship, "fuel", 0.0) - 2.0 * cost);
    ship.set("crew", crew);
    ship.set("owner_id", bot.faction_id);
    ship.set("origin", origin);
    ship.set("bot_ship", ship_id);
    ship.set("bot_faction", origin);
    ship.set("source_ship_id", ship_id);
    // From here the ship exists as a flight alone. Leaving it in the list would let it be parked
    // and under way at once.
    ships.erase(it);
    remove_mirrors(c, origin, ship_id, crew);

    const double seconds = flight_seconds(hops, bot.engine);
    ship.set("journey_seconds", seconds);
    flights.push_back(outbound(origin, *target, seconds, ship));
    bot.raid_left = RAID_INTERVAL;
    // The escort gets the raid's cost, time and target so that both arrive together. The raid
    // counts as launched even when no escort is found.
    launch_escort(c, bot, cost, seconds, *target);
    c.colony().note =
        trf("%s gerçek kolonisinden bir nakliye filosu gönderdi.", sector::short_name(origin));
    return true;
}

void bot_raids::launch_escort(campaign& c, faction_colony& bot, double cost, double seconds,
                              std::int64_t target_planet) {
    colony_model& m = *bot.model;
    auto& ships = bot.ships.items();
    // Takes the first warship or scout that is not in orbit, has fuel for both ways and has a
    // living pilot in the colony. That pilot need not be aboard yet, unlike the cargo ship's.
    const auto it = std::find_if(ships.begin(), ships.end(), [&](const Value& v) {
        const Dict* s = v.dict_ptr();
        if (!s || get_bool(*s, "orbiting", false)) return false;
        const std::string_view type = get_string_view(*s, "type", "");
        if (type != "warship" && type != "scout") return false;
        if (get_float(*s, "fuel", 0.0) < 2.0 * cost) return false;
        const std::int64_t pilot = get_int(*s, "pilot", -1);
        return pilot >= 0 && !m.get_person(pilot).empty();
    });
    if (it == ships.end()) return;
    Dict ship = it->as_dict();
    const std::int64_t ship_id = get_int(ship, "id", -1);
    const Array crew{take_aboard(m, get_int(ship, "pilot", -1))};
    ship.set("crew", crew);
    ship.set("fuel", get_float(ship, "fuel", 0.0) - 2.0 * cost);
    ship.set("owner_id", bot.faction_id);
    ship.set("journey_seconds", seconds);
    ship.set("origin", bot.origin);
    ship.set("source_ship_id", ship_id);
    ships.erase(it);
    remove_mirrors(c, bot.origin, ship_id, crew);
    flights.push_back(outbound(bot.origin, target_planet, seconds, ship));
}

// Departed ships are queued before the countdown, so a ship that has just left a world already
// loses `dt` in the same step.
void bot_raids::flight_tick(campaign& c, double dt) {
    for (auto& [index, record] : c.worlds->records) {
        if (!record.model) continue;
        Array& departed = record.model->defense.departed;
        for (const Value& v : departed) {
            const Dict* ship = v.dict_ptr();
            if (!ship || !has(*ship, "source_ship_id")) continue;
            const Value* origin = ship->find("origin");
            // A ship whose faction no longer stands has no home to return to and is dropped with
            // the rest of the list.
            if (!origin || !origin->is_number() || !factions_.faction_stands(origin->as_int(-1)))
                continue;
            flights.push_back(
                Dict{{"origin", origin->as_int(-1)},
                     {"target", origin->as_int(-1)},
                     {"remaining", get_float(*ship, "journey_seconds", DEFAULT_RETURN_SECONDS)},
                     {"ship", *ship},
                     {"phase", "returning"}});
        }
        // Emptied after the transfer, or the same ships would be queued again on the next step.
        departed = Array{};
    }

    // Flights still under way are gathered here and replace the old list at the end; a flight that
    // is not added has arrived or is dropped.
    Array left;
    for (const Value& v : flights) {
        // A flight without its ship has nothing to deliver.
        if (!v.is_dict() || !v.as_dict().get("ship").is_dict()) continue;
        Dict flight = v.as_dict();
        const double remaining = std::max(0.0, get_float(flight, "remaining", 0.0) - dt);
        const std::int64_t target = get_int(flight, "target", -1);
        Dict ship = get_dict(flight, "ship");
        // Only a world that exists is flown to: a damaged save must not make up a planet.
        const WorldRecord* destination = c.worlds->find(target);
        if (!destination || !destination->model) continue;
        const Value* captor = flight.find("captured_by");
        // Captor 0 is the player. This comes before the faction lookup, which would drop the
        // flight of a defeated faction.
        if (captor && captor->is_number() && captor->as_int(-1) == 0) {
            flight.set("remaining", remaining);
            if (remaining > 0.0) {
                left.push_back(flight);
            } else {
                bot_capture::receive_player_ship(c, target, ship);
            }
            continue;
        }
        faction_colony* bot =
            flight.has("origin") ? factions_.find(get_int(flight, "origin", -1)) : nullptr;
        if (!bot || bot->defeated) continue;
        flight.set("remaining", remaining);
        if (remaining > 0.0) {
            left.push_back(flight);
            continue;
        }
        // Home again: the crew rows go back to the faction's people and the ship to its parked
        // ships, undoing what launch packed.
        if (get_string_view(flight, "phase", "") == "returning") {
            const Array crew = get_array(ship, "crew");
            for (const Value& member : crew) {
                if (member.is_dict()) bot->model->people.push_back(member);
            }
            const Dict* first = crew.empty() ? nullptr : crew[0].dict_ptr();
            // Without a crew the pilot becomes -1, which keeps the ship out of later raids and
            // orbital battles.
            ship.set("pilot", first ? get_int(*first, "id", -1) : -1);
            ship.set("passengers", Array{});
            ship.erase("crew");
            ship.erase("mirrored");
            ship.set("orbiting", false);
            bot->ships.push_back(ship);
            continue;
        }
        colony_model& world = *c.worlds->ensure_world(c, target).model;
        const Cell cell = air_defense::landing_cell(world, "player");
        const bool cargo = get_string_view(ship, "type", "cargo") == "cargo";
        // The ship's own id counts within its faction, so the target world gives it a number from
        // its own counter.
        ship.set("uid", world.next_id++);
        ship.set("x", static_cast<double>(cell.x));
        ship.set("y", static_cast<double>(cell.y));
        // It enters the world at full height, with the cargo ship set to land and any other type
        // to escort.
        ship.set("height_m", air_defense::FULL_HEIGHT);
        ship.set("lift", 1.0);
        ship.set("elapsed", 0.0);
        ship.set("phase", cargo ? "landing" : "escort");
        ship.set("level", bot->model->local_level("tech_center"));
        world.defense.transports.push_back(ship);
        world.attack_warning = ATTACK_WARNING_SECONDS;
    }
    flights = left;
}

// ---------------------------------------------------------------------------------------------
// Orbit defenders

Array bot_raids::orbit_defenders(campaign& c, std::int64_t index) {
    factions_.ensure(c);
    Array out;
    faction_colony* bot = factions_.find(index);
    if (!bot || bot->defeated) return out;
    WorldRecord* world = c.worlds->find(index);
    for (const Value& v : bot->ships) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        const std::string_view type = get_string_view(ship, "type", "");
        if ((type != "scout" && type != "warship") || get_int(ship, "pilot", -1) < 0 ||
            get_float(ship, "hp", 0.0) <= 0.0)
            continue;
        // Fuel is paid on the first climb alone. A ship with 5 goes up with 3 left and keeps 3 on
        // later calls, because it is then marked as orbiting; one with less than 2 stays down.
        if (!get_bool(ship, "orbiting", false)) {
            const double fuel = get_float(ship, "fuel", 0.0);
            if (fuel < ORBIT_FUEL) continue;
            ship.set("fuel", fuel - ORBIT_FUEL);
            ship.set("orbiting", true);
        }
        if (world && world->model)
            bot_mirror::remove_ship_mirrors(*world->model, index, get_int(ship, "id", -1));
        out.push_back(ship);
    }
    return out;
}

// `hp` is the hull left after the hit, not the damage dealt. An unknown faction or ship is
// ignored.
void bot_raids::orbit_damage(std::int64_t index, std::int64_t id, double hp) {
    faction_colony* bot = factions_.find(index);
    if (!bot) return;
    auto& ships = bot->ships.items();
    const auto it = std::find_if(ships.begin(), ships.end(), [&](const Value& v) {
        const Dict* s = v.dict_ptr();
        return s && get_int(*s, "id", -1) == id;
    });
    if (it == ships.end()) return;
    Dict ship = it->as_dict();
    ship.set("hp", std::max(0.0, hp));
    if (hp > 0.0) return;
    // Read before the erase, because the pilot is removed from the people after the ship is gone.
    const std::int64_t pilot = get_int(ship, "pilot", -1);
    ships.erase(it);
    std::erase_if(bot->model->people.items(), [&](const Value& v) {
        const Dict* p = v.dict_ptr();
        return p && get_int(*p, "id", -1) == pilot;
    });
}

}  // namespace vortana
