/*
 * Turns what a bot faction holds on a world into the player's own rows once a colony centre of it
 * has no hit points left. If another centre still lives, capture first has the faction split and
 * then converts the part cut off; otherwise it converts the faction itself and afterwards collects
 * its forces on other worlds. Buildings stand in the world already as mirrors and change owner in
 * place, while people and ships are added under new ids. The id maps built on the way link pads,
 * crews and targets again, so buildings, ship ids, people and ships must be handled in that order.
 */
#include "campaign/bot_capture.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "campaign/bot_factions.hpp"
#include "campaign/bot_mirror.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/faction_transfer.hpp"
#include "core/format.hpp"
#include "core/translation.hpp"

namespace vortana {
namespace {

using faction_transfer::CENTER_KEPT_SHARE;
using faction_transfer::colony_origin;
using faction_transfer::id_of;
using faction_transfer::mapped;
using faction_transfer::nearest_is_first;

// Where the crew of a ship without a position of its own is placed.
constexpr Vec2 DEFAULT_SHIP_POINT{10.0, 13.0};
// Height at which a received ship starts while it waits for its pad.
constexpr double WAITING_HEIGHT = 65.0;


}  // namespace

// Returns without a capture when there is no faction at `index`, when it is already defeated, or
// when no centre has fallen. A whole capture marks the faction defeated, so a second call for it
// stops at the first test.
void bot_capture::capture(campaign& c, bot_factions& factions, Array& flights, std::int64_t index) {
    faction_colony* found = factions.find(index);
    if (!found || found->defeated) return;
    faction_colony& bot = *found;
    WorldRecord& record = c.worlds->ensure_world(c, index);
    colony_model& world = *record.model;
    // Has to come before the search for fallen centres, which reads hit points from the faction's
    // own buildings and not from the world's mirrors.
    bot_mirror::consume_damage(bot, world);

    std::vector<Dict> lost, remaining;
    for (const Value& v : bot.model->buildings) {
        const Dict* b = v.dict_ptr();
        // A centre without an "hp" key counts as undamaged and goes to `remaining`.
        if (!b || !is_center(*b)) continue;
        (get_float(*b, "hp", colony_model::BUILDING_HP) <= 0.0 ? lost : remaining).push_back(*b);
    }
    if (lost.empty()) return;
    const bool partial = !remaining.empty();
    // A partial capture takes the first fallen centre and what lies nearest to it. A whole one
    // takes every building of the faction, so there this centre merely names the event.
    const Dict first_lost = lost.front();
    // Kept apart because faction_id becomes 0 further down, while the search for deployed forces
    // still needs the old team.
    const std::int64_t team = bot.faction_id;

    // Crashed pilots of this faction who stand nearer the fallen centre than a living one change
    // sides with it. Their uids are noted and not their positions in the array, since rows are
    // erased from it later. In a whole capture transfer_deployed takes them along.
    std::vector<std::int64_t> fallen_pilots;
    if (partial) {
        for (const Value& v : world.attackers) {
            const Dict* a = v.dict_ptr();
            if (!a || get_string_view(*a, "role", "") != "pilot" ||
                !get_bool(*a, "crash_survivor", false) || !(get_float(*a, "hp", 0.0) > 0.0) ||
                get_int(*a, "origin", -9999) != index || get_int(*a, "owner_id", team) != team) {
                continue;
            }
            if (nearest_is_first(point_of(*a), first_lost, remaining))
                fallen_pilots.push_back(get_int(*a, "uid", -1));
        }
    }
    const std::string origin_text = colony_origin(first_lost);
    const bool same_colony = std::any_of(remaining.begin(), remaining.end(), [&](const Dict& b) {
        return colony_origin(b) == origin_text;
    });

    // For a partial capture the cut-off part lives until the end of this method; its contents are
    // copied into the world before then.
    std::unique_ptr<faction_colony> part;
    if (partial) part = split_for_capture(c, factions, bot, first_lost);
    faction_colony& taken = partial ? *part : bot;
    colony_model& m = *taken.model;

    // The world id of the mirror that stands for the fallen centre, or 0 if there is none. It must
    // be looked up here, because the conversion below erases "bot_source".
    std::int64_t entity = 0;
    for (const Value& v : world.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && bot_mirror::is_mirror(*b, index) &&
            get_int(*b, "bot_source", -1) == id_of(first_lost)) {
            entity = id_of(*b);
            break;
        }
    }
    // If a living centre shares the fallen one's colony origin, the event counts for a single
    // centre: world 3, centre 12 and team 2 give "center:3:12:2:0". Otherwise the colony as a
    // whole has changed hands, and the key is built from its origin text. The closing 0 is the
    // player as new owner.
    std::string key, kind;
    if (partial && same_colony) {
        key = format("center:%s:%s:%s:%s", index, id_of(first_lost), team, 0);
        kind = "center_captured";
    } else {
        key = format("capture:%s:%s:%s:%s", index, origin_text, team, 0);
        const std::string team_record = bot_factions::team_kind(c, team);
        // The player's own former colony is tested first, so taking it back is a reclaim whichever
        // kind of team held it.
        kind = get_int(first_lost, "original_owner_id", -1) == 0 ? "colony_reclaimed"
               : team_record.empty() || team_record == "bot"     ? "bot_conquest"
                                                                 : "human_conquest";
    }
    // Level 0 gives 1.0 and level 3 gives 1.0 + 0.5 * 3 = 2.5.
    const double difficulty = 1.0 + 0.5 * static_cast<double>(m.local_level("tech_center"));
    bot_factions::record_event(c, key, kind, 0, index, entity, difficulty, team);
    taken.faction_id = 0;
    taken.defeated = true;

    // Each pilot is searched for afresh, as the erase at the end of a round makes earlier
    // iterators invalid. The unit is taken out into `unit` before that, and the person is made
    // from it.
    for (std::int64_t uid : fallen_pilots) {
        const auto it =
            std::find_if(world.attackers.begin(), world.attackers.end(), [&](const Value& v) {
                const Dict* a = v.dict_ptr();
                return a && get_int(*a, "uid", -1) == uid;
            });
        if (it == world.attackers.end()) continue;
        const Dict unit = it->as_dict();
        Dict p = world.add_person("pilot", point_of(unit));
        p.set("x", get_float(unit, "x", 0.0));
        p.set("y", get_float(unit, "y", 0.0));
        p.set("hp", get_float(unit, "hp", 100.0));
        p.set("max_hp", get_float(unit, "max_hp", 100.0));
        become_idle(p, IdleDrop::nothing);
        p.set("assigned_ship", -1);
        p.set("crash_survivor", true);
        p.set("crash_crew_revision", 1);
        if (const Value* gender = unit.find("gender")) p.set("gender", *gender);
        world.attackers.items().erase(it);
    }

    // Buildings: source id -> world id of the converted mirror.
    std::unordered_set<std::int64_t> sources;
    // Limits the conversion to the part being taken; mirrors of buildings that stay with the
    // faction keep their owner.
    for (const Value& v : m.buildings) {
        if (const Dict* b = v.dict_ptr()) sources.insert(id_of(*b));
    }
    std::unordered_map<std::int64_t, std::int64_t> buildings;
    std::unordered_set<std::int64_t> converted;
    for (Value& v : world.buildings) {
        Dict* b = v.dict_ptr();
        if (!b || !bot_mirror::is_mirror(*b, index) ||
            !sources.contains(get_int(*b, "bot_source", -1)))
            continue;
        b->set("owner", "player");
        b->set("owner_id", 0);
        b->set("captured", true);
        if (is_center(*b)) {
            // A centre falls at 0 hit points, so without this floor the player would receive it
            // destroyed. A centre that has more than the floor keeps what it has.
            const double floor =
                CENTER_KEPT_SHARE * get_float(*b, "max_hp", colony_model::BUILDING_HP);
            b->set("hp", std::max(get_float(*b, "hp", 0.0), floor));
        }
        // The source id has to be noted before "bot_source" is erased just below.
        buildings.emplace(get_int(*b, "bot_source", -1), id_of(*b));
        converted.insert(id_of(*b));
        b->erase("bot_faction");
        b->erase("bot_source");
        b->erase("ownership_done");
    }

    // Ships: faction id -> id from the campaign's ship counter. The faction's ship ids mean
    // nothing among the player's ships, so every reference to one is mapped.
    std::unordered_map<std::int64_t, std::int64_t> ships;
    // Ids are given out before any person is copied, because people refer to their ships. If the
    // counter stands at 17, the first intact ship with faction id 2 becomes 17 and the next one
    // 18. Destroyed ships get no id and are not handed over.
    for (const Value& v : taken.ships) {
        const Dict* source = v.dict_ptr();
        if (source && get_float(*source, "hp", 0.0) > 0.0)
            ships.emplace(id_of(*source), c.worlds->next_ship_id++);
    }

    // People: faction id -> new world id.
    std::unordered_map<std::int64_t, std::int64_t> people;
    // Holds the dead as well as the living, so that the mirrors of both are removed from the
    // attackers later.
    std::unordered_set<std::int64_t> faction_people;
    for (const Value& v : m.people) {
        const Dict* source = v.dict_ptr();
        if (!source) continue;
        faction_people.insert(id_of(*source));
        if (!(get_float(*source, "hp", 0.0) > 0.0)) continue;
        Dict p = world.add_person(get_string(*source, "role", "worker"), point_of(*source));
        // The copy loop overwrites every field, the id included, so the id the world gave is saved
        // here and put back after it.
        const Value own_id = p.get("id");
        for (const auto& [k, value] : *source)
            p.insert_or_assign(k, value.duplicate_deep());
        p.set("id", own_id);
        p.set("team", 0);
        p.set("owner_id", 0);
        p.erase("mirrored");
        p.set("target", mapped(buildings, get_int(*source, "target", -1)));
        if (is_troop(p)) become_idle(p);
        for (const Key k : {Key("assigned_ship"), Key("board_ship")}) {
            if (p.has(k)) p.set(k, mapped(ships, get_int(p, k, -1)));
        }
        // A person on foot may come from a spot that cannot be walked on in this world. They move
        // to a free cell, and the copied path is dropped because it starts elsewhere.
        if (!get_bool(p, "aboard", false) && world.walking &&
            !world.walking->walkable(point_of(p))) {
            const Cell free = world.free_cell(round_to_cell(point_of(p)));
            p.set("x", static_cast<double>(free.x));
            p.set("y", static_cast<double>(free.y));
            p.set("path", Array{});
        }
        people.emplace(id_of(*source), own_id.as_int(-1));
    }

    // Like the people above, this includes destroyed ships, so their mirrored transports go too.
    std::unordered_set<std::int64_t> faction_ships;
    std::unordered_set<std::int64_t> crewed;
    for (const Value& v : taken.ships) {
        const Dict* source = v.dict_ptr();
        if (!source) continue;
        faction_ships.insert(id_of(*source));
        if (!(get_float(*source, "hp", 0.0) > 0.0)) continue;
        Dict ship = source->duplicate_deep();
        ship.erase("mirrored");
        const std::int64_t id = mapped(ships, id_of(*source));
        ship.set("id", id);
        // Pads, pilots and passengers are translated through the maps, which is why buildings and
        // people come first.
        ship.set("pad_id", mapped(buildings, get_int(*source, "pad_id", -1)));
        const std::int64_t pilot = mapped(people, get_int(*source, "pilot", -1));
        ship.set("pilot", pilot);
        Array passengers;
        for (const Value& passenger : get_array(*source, "passengers")) {
            const std::int64_t moved = mapped(people, passenger.as_int(-1));
            // Passengers who died have no entry in `people` and drop off the list here.
            if (moved < 0) continue;
            passengers.push_back(moved);
            crewed.insert(moved);
        }
        ship.set("passengers", passengers);
        // A ship whose pilot is dead or absent is still handed over, with no crew member tied to
        // it as pilot.
        if (Dict p = world.get_person(pilot); !p.empty()) {
            p.set("assigned_ship", id);
            p.set("job", "pilot");
            p.set("aboard", true);
            crewed.insert(pilot);
        }
        record.ships.push_back(ship);
    }
    // Nobody stays aboard a ship that was not handed over.
    for (const auto& [from, to] : people) {
        Dict p = world.get_person(to);
        if (get_bool(p, "aboard", false) && !crewed.contains(to)) {
            p.set("aboard", false);
            p.set("assigned_ship", -1);
            p.erase("board_ship");
            become_idle(p);
            const Cell free = world.free_cell(round_to_cell(point_of(p)));
            p.set("x", static_cast<double>(free.x));
            p.set("y", static_cast<double>(free.y));
        }
    }

    for (const Value& v : taken.ship_jobs) {
        const Dict* source = v.dict_ptr();
        if (!source) continue;
        Dict job = source->duplicate_deep();
        job.set("pad_id", mapped(buildings, get_int(*source, "pad_id", -1)));
        // Jobs draw from the same counter as finished ships, so their ids cannot clash with a
        // ship's.
        job.set("id", c.worlds->next_ship_id++);
        job.set("type", get_string(*source, "type", "cargo"));
        record.ship_jobs.push_back(job);
    }
    for (const Value& order : m.training)
        world.training.push_back(order.duplicate_deep());

    // These people and ships now exist as the player's own rows; left in place, their mirrors
    // would stand beside them as enemies.
    std::erase_if(world.attackers.items(), [&](const Value& v) {
        const Dict* a = v.dict_ptr();
        return a && bot_mirror::is_mirror(*a, index) &&
               faction_people.contains(get_int(*a, "bot_source", -1));
    });
    std::erase_if(world.defense.transports.items(), [&](const Value& v) {
        const Dict* t = v.dict_ptr();
        return t && bot_mirror::is_mirror(*t, index) &&
               faction_ships.contains(get_int(*t, "bot_ship", -1));
    });
    // Units on their way to attack a building that has just become the player's lose that order.
    // `converted` holds world ids, the kind "structure_target" is compared with.
    for (Value& v : world.people) {
        Dict* p = v.dict_ptr();
        if (p && get_string_view(*p, "job", "") == "attack_structure" &&
            converted.contains(get_int(*p, "structure_target", -1))) {
            become_idle(*p, IdleDrop::walk);
        }
    }

    // The stock of the world in view is kept by the campaign, that of other worlds in their
    // record. Either way the amount is added: 40 in stock and 25 taken make 65.
    const bool in_view = index == c.worlds->current;
    for (std::string_view r : faction_colony::KEYS) {
        const double amount = taken.resource(r);
        if (in_view) {
            c.set_resource(r, c.resource(r) + amount);
        } else {
            record.stock.set(Key(r), get_float(record.stock, Key(r), 0.0) + amount);
        }
    }
    // Emptied after the transfer, so the same goods cannot be counted for the faction again.
    taken.clear_stock();

    // After a partial capture a living enemy centre remains, so the planet is not marked as owned
    // yet.
    if (!partial && index >= 0) {
        Dict planet = c.sector_state.planet(index);
        planet.set("owned", true);
        planet.set("captured_at", c.sector_state.elapsed);
        planet.set("guards_left", 0);
    }
    record.colonized = true;
    world.enemy_controlled = false;
    world.rebuild_lakes();
    world.rebuild_paths();
    if (!partial) {
        for (Value& v : flights) {
            Dict* flight = v.dict_ptr();
            if (flight && get_int(*flight, "origin", -9999) == index) flight->set("captured_by", 0);
        }
        // Takes the saved `team`, since the faction's own id is 0 by now.
        transfer_deployed(c, index, team);
    }
    c.colony().note =
        trf("%s Bot Koloni Merkezi ele geçirildi. Tesisler ve stoklar koloninize katıldı.",
            sector::short_name(index));
}

// Moves rows out of `source` into a new faction with the same origin and team. What goes is
// decided by distance: whatever lies nearer `center` than any other living centre. The sets of ids
// are complete before the first row moves, so no decision depends on rows that have already left.
std::unique_ptr<faction_colony> bot_capture::split_for_capture(campaign& c,
                                                               const bot_factions& factions,
                                                               faction_colony& source,
                                                               const Dict& center) {
    auto part = std::make_unique<faction_colony>(*factions.clock);
    part->clear_stock();
    part->origin = source.origin;
    part->faction_id = source.faction_id;
    part->center = cell_of(center);
    part->initialized = true;
    colony_model& from = *source.model;
    colony_model& to = *part->model;
    to.world_index = from.world_index;
    to.world_seed = from.world_seed;
    // The part goes on counting where the source stands, so a new id in it cannot repeat one of
    // the rows it receives.
    to.next_id = from.next_id;
    to.suppress_replies = true;
    bot_factions::attach_navigation(*part, from.navigation_delegate
                                               ? from.navigation_delegate
                                               : c.worlds->ensure_world(c, source.origin).model);

    const std::int64_t center_id = id_of(center);
    std::vector<Dict> others;
    std::int64_t first_base = -1;
    for (const Value& v : from.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !is_center(*b)) continue;
        const bool alive = get_float(*b, "hp", colony_model::BUILDING_HP) > 0.0;
        // Other fallen centres do not compete for surroundings; they are themselves assigned by
        // distance like ordinary buildings.
        if (id_of(*b) != center_id && !alive) continue;
        if (first_base < 0) first_base = id_of(*b);
        if (id_of(*b) != center_id) others.push_back(*b);
    }
    // Read before the buildings are divided, because the tech centre may go to the other side.
    const std::int64_t technology = from.local_level("tech_center");
    const auto nearest_fallen = [&](const Dict& r) {
        return nearest_is_first(point_of(r), center, others);
    };

    // Holds the ids of all buildings that move, not just launch pads. Ships and ship jobs follow
    // the building named in their "pad_id".
    std::unordered_set<std::int64_t> pads;
    for (const Value& v : from.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && nearest_fallen(*b)) pads.insert(id_of(*b));
    }
    // Crews go with their ship, even if they stand nearer a centre that stays.
    std::unordered_set<std::int64_t> crew;
    std::unordered_set<std::int64_t> moved_ships;
    for (const Value& v : source.ships) {
        const Dict* s = v.dict_ptr();
        if (!s || !pads.contains(get_int(*s, "pad_id", -1))) continue;
        moved_ships.insert(id_of(*s));
        crew.insert(get_int(*s, "pilot", -1));
        for (const Value& passenger : get_array(*s, "passengers"))
            crew.insert(passenger.as_int(-1));
    }
    // Moves the matching rows and keeps their order; a row is appended to the target in the same
    // step that removes it from the source.
    const auto move_rows = [](Array& from_rows, Array& to_rows, const auto& moves) {
        std::erase_if(from_rows.items(), [&](const Value& v) {
            const Dict* r = v.dict_ptr();
            if (!r || !moves(*r)) return false;
            to_rows.push_back(v);
            return true;
        });
    };
    move_rows(from.buildings, to.buildings, [&](const Dict& b) { return pads.contains(id_of(b)); });
    move_rows(source.ships, part->ships,
              [&](const Dict& s) { return moved_ships.contains(id_of(s)); });
    move_rows(from.people, to.people,
              [&](const Dict& p) { return nearest_fallen(p) || crew.contains(id_of(p)); });

    // The fallen centre counts as one base beside the living ones. With two others alive there are
    // 3 bases, so of 900 units the part receives 300 and the source keeps 600.
    const double bases = static_cast<double>(others.size() + 1);
    for (std::string_view r : faction_colony::KEYS) {
        const double share = source.resource(r) / bases;
        part->set_resource(r, share);
        source.set_resource(r, source.resource(r) - share);
    }
    move_rows(source.ship_jobs, part->ship_jobs,
              [&](const Dict& j) { return pads.contains(get_int(j, "pad_id", -1)); });
    // The training queue is not divided: it goes whole with the first centre in the list that is
    // alive or is the fallen one.
    if (first_base == center_id) {
        to.training = from.training;
        from.training = Array{};
    }
    // Neither side loses research through the split: with a level of 3 before it and a shared
    // level of 1, both end up with a shared level of 3.
    from.shared_technology = std::max(from.shared_technology, technology);
    to.shared_technology = from.shared_technology;
    // The faction's centre may have been the fallen one, so it is set to the first living centre
    // left.
    for (const Value& v : from.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && is_center(*b) && get_float(*b, "hp", colony_model::BUILDING_HP) > 0.0) {
            source.center = cell_of(*b);
            break;
        }
    }
    return part;
}

// The ship needs a launch pad of the player's on this world. Without one its living crew still
// joins the player on the ground, but the ship itself is dropped and no ship id is used up.
void bot_capture::receive_player_ship(campaign& c, std::int64_t index, const Dict& enemy_ship) {
    WorldRecord& record = c.worlds->ensure_world(c, index);
    colony_model& m = *record.model;
    Dict pad;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && get_string_view(*b, "kind", "") == "launch_pad" && owned_by_player(*b) &&
            !has(*b, "bot_faction")) {
            pad = *b;
            break;
        }
    }
    const Vec2 at = enemy_ship.has("x") ? point_of(enemy_ship) : DEFAULT_SHIP_POINT;
    const std::int64_t id = pad.empty() ? -1 : c.worlds->next_ship_id++;
    std::int64_t pilot = -1;
    Array passengers;
    for (const Value& v : get_array(enemy_ship, "crew")) {
        const Dict* member = v.dict_ptr();
        if (!member || !(get_float(*member, "hp", 0.0) > 0.0)) continue;
        const std::string role = get_string(*member, "role", "soldier");
        Dict p = m.add_person(role, at);
        p.set("hp", get_float(*member, "hp", 100.0));
        if (member->has("max_hp")) p.set("max_hp", get_float(*member, "max_hp", 100.0));
        if (pad.empty()) continue;  // no ship to sit in: they land where it came down
        p.set("aboard", true);
        // The first living pilot flies the ship; further pilots ride as passengers. Without any
        // living pilot the ship arrives with pilot -1.
        if (pilot < 0 && role == "pilot") {
            pilot = get_int(p, "id", -1);
            p.set("job", "pilot");
            p.set("assigned_ship", id);
        } else {
            p.set("job", "passenger");
            p.set("board_ship", id);
            passengers.push_back(get_int(p, "id", -1));
        }
    }
    if (pad.empty()) return;
    const std::string type = get_string(enemy_ship, "type", "cargo");
    record.ships.push_back(Dict{{"id", id},
                                {"type", type},
                                {"hp", get_float(enemy_ship, "hp", 0.0)},
                                {"max_hp", get_float(enemy_ship, "max_hp", 0.0)},
                                {"fuel", get_float(enemy_ship, "fuel", 0.0)},
                                {"hold", get_dict(enemy_ship, "hold").duplicate_deep()},
                                {"pilot", pilot},
                                {"passengers", passengers},
                                {"pad_id", id_of(pad)},
                                {"local_sortie", true}});
    const Vec2 home = point_of(pad);
    const Vec2 from = enemy_ship.has("x") ? point_of(enemy_ship) : home;
    // The ship's row alone says which pad it belongs to; this mission puts it in the air, waiting
    // to land there. It starts at its own position, or above the pad if it has none.
    m.air.missions.push_back(Dict{{"ship", id},
                                  {"type", type},
                                  {"pilot", pilot},
                                  {"target", -1},
                                  {"target_kind", "ground"},
                                  {"phase", "waiting_pad"},
                                  {"elapsed", 0.0},
                                  {"x", from.x},
                                  {"y", from.y},
                                  {"home_x", home.x},
                                  {"home_y", home.y},
                                  {"height", WAITING_HEIGHT},
                                  {"lift", 1.0},
                                  {"fire", 0.0},
                                  {"shots", 0}});
}

void bot_capture::transfer_deployed(campaign& c, std::int64_t origin, std::int64_t team) {
    // A row without "owner_id" counts as the team's own, so for such rows the origin decides.
    const auto deployed = [&](const Dict& r) {
        return get_int(r, "origin", -9999) == origin && get_int(r, "owner_id", team) == team &&
               get_float(r, "hp", 0.0) > 0.0;
    };
    // The indices are copied first, because receive_player_ship calls ensure_world and the records
    // should not be walked meanwhile.
    std::vector<std::int64_t> indices;
    for (const auto& [index, record] : c.worlds->records) {
        if (record.model) indices.push_back(index);
    }
    for (std::int64_t index : indices) {
        colony_model& m = *c.worlds->find(index)->model;
        std::erase_if(m.attackers.items(), [&](const Value& v) {
            const Dict* a = v.dict_ptr();
            if (!a || get_string_view(*a, "kind", "") == "native" || !deployed(*a)) return false;
            // The trooper becomes a new person with role, place and hit points; other fields, such
            // as orders, stay behind.
            Dict p = m.add_person(get_string(*a, "role", "soldier"), point_of(*a));
            p.set("hp", get_float(*a, "hp", 100.0));
            become_idle(p, IdleDrop::nothing);
            return true;
        });
        // On the home world capture has already handed over the faction's ships itself.
        if (index == origin) continue;
        Array arrived;
        std::erase_if(m.defense.transports.items(), [&](const Value& v) {
            const Dict* t = v.dict_ptr();
            if (!t || !deployed(*t)) return false;
            arrived.push_back(v);
            return true;
        });
        // Runs after the erase is finished, so the transports are not being rearranged while ships
        // and crews are added to the same world.
        for (const Value& v : arrived)
            receive_player_ship(c, index, v.as_dict());
    }
}

}  // namespace vortana
