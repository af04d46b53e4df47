/*
 * Turns player centres that have fallen to an enemy into holdings of a bot faction on the same
 * world. claim_player_centres scans the worlds that have a model, finds or creates the captor's
 * faction there and calls claim for each centre that qualifies. claim then moves buildings,
 * people, ships, a share of the stock and ship jobs, in an order where each step can use the id
 * maps built before it. Moved buildings also stay behind in the player's world as enemy rows
 * linked to their copies, and the marks on those rows stop a later scan from claiming them again.
 */
#include "campaign/center_claims.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "campaign/bot_factions.hpp"
#include "campaign/bot_mirror.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/faction_transfer.hpp"
#include "core/format.hpp"

namespace vortana {
namespace {

using faction_transfer::CENTER_KEPT_SHARE;
using faction_transfer::colony_origin;
using faction_transfer::id_of;
using faction_transfer::mapped;
using faction_transfer::nearest_is_first;

// The centre must be enemy-owned and either captured or at 0 hp or less. claim sets both
// bot_faction and ownership_done, so a centre that has been handed over no longer matches.
bool fallen_player_center(const Dict& b) {
    return is_center(b) && !has(b, "bot_faction") && !get_bool(b, "ownership_done", false) &&
           get_string_view(b, "owner", "player") == "enemy" &&
           (get_bool(b, "captured", false) || get_float(b, "hp", colony_model::BUILDING_HP) <= 0.0);
}

// A person aboard one of the world's ships: the ship's id, or -1.
std::unordered_map<std::int64_t, std::int64_t> ships_by_crew(const Array& ships) {
    // A person on no ship has no entry, so callers compare with end(). emplace keeps the first
    // ship found for an id.
    std::unordered_map<std::int64_t, std::int64_t> out;
    for (const Value& v : ships) {
        const Dict* s = v.dict_ptr();
        if (!s) continue;
        out.emplace(get_int(*s, "pilot", -1), id_of(*s));
        for (const Value& p : get_array(*s, "passengers"))
            out.emplace(p.as_int(-1), id_of(*s));
    }
    return out;
}

void set_down(Dict& p) {
    p.set("aboard", false);
    become_idle(p, IdleDrop::walk);
    p.set("assigned_ship", -1);
    p.erase("board_ship");
}

}  // namespace

void center_claims::claim_player_centres(campaign& c, bot_factions& factions) {
    // The indices are gathered first, so no iterator into records is held while claims run.
    // Skipping records without a model is what allows record.model to be dereferenced below.
    std::vector<std::int64_t> indices;
    for (const auto& [index, record] : c.worlds->records) {
        if (record.model) indices.push_back(index);
    }
    for (std::int64_t index : indices) {
        WorldRecord& record = *c.worlds->find(index);
        colony_model& world = *record.model;
        std::vector<Dict> centers;
        for (const Value& v : world.buildings) {
            const Dict* b = v.dict_ptr();
            if (b && is_center(*b)) centers.push_back(*b);
        }
        for (Dict& center : centers) {
            if (!fallen_player_center(center)) continue;
            c.worlds->fleet.normalize(record);
            std::int64_t captor = get_int(center, "last_attacker_team", 1);
            // Owner id 0 marks the player's own rows in claim, so the captor must be positive. A
            // missing attacker, 0 or a negative team all become team 1.
            if (captor <= 0) captor = 1;
            bot_factions::register_team(c, captor, "bot", index);
            // The capture is the captor's: while another team's faction holds the world the
            // centre waits, and its claim follows once that faction has fallen.
            faction_colony* bot = factions.find(index);
            if (bot && !bot->defeated && bot->faction_id != captor) continue;
            // A defeated faction is replaced by a fresh one that takes the world's seed and its
            // own deep copy of the deposits. After store has taken ownership, bot must refer to
            // the stored object because made is empty.
            if (!bot || bot->defeated) {
                auto made = std::make_unique<faction_colony>(*factions.clock);
                made->clear_stock();
                made->origin = index;
                made->center = cell_of(center);
                made->faction_id = captor;
                made->initialized = true;
                colony_model& m = *made->model;
                m.world_index = static_cast<int>(index);
                m.world_seed = world.world_seed;
                m.deposits = world.deposits.duplicate_deep();
                m.suppress_replies = true;
                bot_factions::attach_navigation(*made, record.model);
                bot = &factions.store(index, std::move(made));
            }
            claim(c, *bot, record, center, index);
        }
    }
}

// Expects bot to be the captor's faction on this world, since bot.faction_id becomes the owner id
// of the moved rows. Buildings go first because targets, pads and jobs are translated through
// their id map, and the leaving ships must be known before people are chosen.
void center_claims::claim(campaign& c, faction_colony& bot, WorldRecord& record, Dict& center,
                          std::int64_t index) {
    colony_model& world = *record.model;
    colony_model& m = *bot.model;
    const std::int64_t captor = bot.faction_id;
    const std::int64_t center_id = id_of(center);

    // The centres the player still holds with hp above 0. They compete with the fallen one for
    // nearby rows, split the stock, and decide at the end whether the whole colony was lost.
    std::vector<Dict> others;
    for (const Value& v : world.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && is_center(*b) && !has(*b, "bot_faction") && id_of(*b) != center_id &&
            owned_by_player(*b) && get_float(*b, "hp", colony_model::BUILDING_HP) > 0.0) {
            others.push_back(*b);
        }
    }
    const auto nearest_claimed = [&](const Dict& r) {
        return nearest_is_first(point_of(r), center, others);
    };

    std::unordered_map<std::int64_t, std::int64_t> buildings;
    for (Value& v : world.buildings) {
        Dict* b = v.dict_ptr();
        // Rows mirrored from a bot faction or owned by another team are not the player's to lose,
        // so they stay untouched.
        if (!b || has(*b, "bot_faction") || get_int(*b, "owner_id", 0) != 0 ||
            !nearest_claimed(*b)) {
            continue;
        }
        Dict copy = b->duplicate_deep();
        // The faction numbers its rows from its own counter, so building 12 may become 3. The map
        // from old to new id keeps the references in people, ships and jobs valid.
        const std::int64_t id = m.next_id++;
        copy.set("id", id);
        // Inside a faction's own model its rows count as "player", which is what owned_by_player
        // looks for when colony_ai runs there. The row left in the player's world says "enemy"
        // instead.
        copy.set("owner", "player");
        copy.set("owner_id", captor);
        copy.erase("captured");
        copy.erase("ownership_done");
        // A fallen centre may stand at 0 hp and would arrive dead, so it restarts at a share of
        // its maximum. Other buildings keep the hp they had.
        if (id_of(*b) == center_id)
            copy.set("hp",
                     CENTER_KEPT_SHARE * get_float(copy, "max_hp", colony_model::BUILDING_HP));
        m.buildings.push_back(copy);
        b->set("owner", "enemy");
        b->set("owner_id", captor);
        b->set("bot_faction", index);
        b->set("bot_source", id);
        b->set("hp", copy.get("hp"));
        b->set("ownership_done", true);
        buildings.emplace(id_of(*b), id);
    }

    // Ships leave with their pads; people aboard a ship that stays are not taken off it.
    std::unordered_set<std::int64_t> leaving;
    for (const Value& v : record.ships) {
        const Dict* s = v.dict_ptr();
        if (s && buildings.contains(get_int(*s, "pad_id", -1))) leaving.insert(id_of(*s));
    }
    // Taken before any ship is removed, because the loops below still need to find the old ship of
    // a person by the old id.
    const auto crew = ships_by_crew(record.ships);
    std::unordered_map<std::int64_t, std::int64_t> people;
    // The predicate does the move itself: it copies the row into the faction and returns true to
    // have the original erased. Returning false leaves the person with the player.
    std::erase_if(world.people.items(), [&](const Value& v) {
        const Dict* p = v.dict_ptr();
        if (!p || !nearest_claimed(*p)) return false;
        const auto ship = crew.find(id_of(*p));
        if (get_bool(*p, "aboard", false) && ship != crew.end() && !leaving.contains(ship->second))
            return false;
        Dict copy = p->duplicate_deep();
        const std::int64_t id = m.next_id++;
        copy.set("id", id);
        copy.set("target", mapped(buildings, get_int(*p, "target", -1)));
        copy.erase("mirrored");
        if (is_troop(copy)) {
            become_idle(copy);
        }
        m.people.push_back(copy);
        people.emplace(id_of(*p), id);
        return true;
    });

    std::unordered_set<std::int64_t> piloting;
    std::erase_if(record.ships.items(), [&](const Value& v) {
        const Dict* s = v.dict_ptr();
        if (!s || !leaving.contains(id_of(*s))) return false;
        Dict ship = s->duplicate_deep();
        const std::int64_t id = bot.next_ship++;
        ship.set("id", id);
        ship.set("pad_id", mapped(buildings, get_int(*s, "pad_id", -1)));
        // A pilot who lives nearer another centre was not moved, so the ship can leave without
        // one. Pilots found in the faction are noted under their new ids and stay aboard.
        const std::int64_t pilot = mapped(people, get_int(*s, "pilot", -1));
        ship.set("pilot", pilot);
        ship.set("passengers", Array{});
        ship.erase("mirrored");
        if (Dict p = m.get_person(pilot); !p.empty()) {
            p.set("assigned_ship", id);
            piloting.insert(pilot);
        }
        bot.ships.push_back(ship);
        return true;
    });
    // Nobody is left aboard a ship that is gone: the passengers who came along and the crew
    // who stayed behind are set down.
    for (Value& v : m.people) {
        Dict* p = v.dict_ptr();
        if (p && get_bool(*p, "aboard", false) && !piloting.contains(id_of(*p))) set_down(*p);
    }
    for (Value& v : world.people) {
        Dict* p = v.dict_ptr();
        if (!p || !get_bool(*p, "aboard", false)) continue;
        const auto ship = crew.find(id_of(*p));
        if (ship != crew.end() && leaving.contains(ship->second)) set_down(*p);
    }

    const bool in_view = index == c.worlds->current;
    const double bases = static_cast<double>(others.size() + 1);
    for (std::string_view r : faction_colony::KEYS) {
        // The world in view keeps its live stock in the campaign, so both that and the record are
        // written. With 120 iron and two other centres the share is 120 / 3 = 40 and the player
        // keeps 80; with no other centre everything goes.
        const double available = in_view ? c.resource(r) : get_float(record.stock, Key(r), 0.0);
        const double share = available / bases;
        bot.set_resource(r, bot.resource(r) + share);
        if (in_view) c.set_resource(r, available - share);
        record.stock.set(Key(r), available - share);
    }

    std::erase_if(record.ship_jobs.items(), [&](const Value& v) {
        const Dict* j = v.dict_ptr();
        if (!j || !buildings.contains(get_int(*j, "pad_id", -1))) return false;
        Dict job = j->duplicate_deep();
        job.set("pad_id", mapped(buildings, get_int(*j, "pad_id", -1)));
        // Jobs and ships draw ids from the same counter, so a moved job cannot collide with a
        // moved ship.
        job.set("id", bot.next_ship++);
        bot.ship_jobs.push_back(job);
        return true;
    });
    // Training orders are not tied to a place here, so they stay with the player while another
    // centre stands.
    if (others.empty()) {
        for (const Value& order : world.training)
            m.training.push_back(order);
        world.training = Array{};
    }

    // These run after the rows have moved, so that paths and vision are worked out from the new
    // set of buildings and people.
    m.rebuild_lakes();
    m.rebuild_paths();
    m.update_vision();
    bot_mirror::mirror(bot, record);

    const std::string origin = colony_origin(center);
    const bool same_colony = std::any_of(others.begin(), others.end(),
                                         [&](const Dict& b) { return colony_origin(b) == origin; });
    // If a centre of the same origin survives, one centre was taken; otherwise the colony has
    // fallen. The second key uses the origin in place of the centre id, so it is the same
    // whichever centre of that colony fell last.
    if (same_colony) {
        bot_factions::record_event(c, format("human-center:%s:%s:%s", index, center_id, captor),
                                   "center_captured", captor, index, center_id, 1.0, 0);
    } else {
        bot_factions::record_event(c, format("human-colony:%s:%s:%s", index, origin, captor),
                                   "human_conquest", captor, index, center_id, 1.0, 0);
    }
    if (in_view && !c.mission_active) c.worlds->choose_parked(c);
}

}  // namespace vortana
