/*
 * Advances the bot factions by one campaign step and saves or restores their shared state. A step
 * reads the damage done to a faction's copies in the world, tests its centre, runs economy,
 * production and AI on the faction's own model, and then writes the copies anew, so between steps
 * the world shows the faction as it last stood. Flights and victory are settled after the faction
 * loop. Saving merges this class's keys over the unread keys kept from the last load.
 */
#include "campaign/bot_colonies.hpp"

#include <algorithm>
#include <cstddef>

#include "campaign/bot_capture.hpp"
#include "campaign/bot_mirror.hpp"
#include "campaign/campaign.hpp"
#include "campaign/center_claims.hpp"
#include "campaign/colony_worlds.hpp"
#include "simulation/colony_economy.hpp"

namespace vortana {
namespace {

// A centre at or below this share of its hit points has fallen.
constexpr double FALL_SHARE = 0.1;
// Seconds from one AI turn of a faction to its next; `decision` counts down from it.
constexpr double AI_TURN_SECONDS = 2.0;

}  // namespace

bot_colonies::bot_colonies() = default;
bot_colonies::~bot_colonies() = default;

void bot_colonies::tick(campaign& c, double dt) {
    factions.ensure(c);
    center_claims::claim_player_centres(c, factions);
    for (std::size_t i = 0; i < colonies.size(); ++i) {
        faction_colony& bot = *colonies[i].faction;
        if (bot.defeated) continue;
        const std::int64_t index = colonies[i].index;
        WorldRecord& record = c.worlds->ensure_world(c, index);
        colony_model& m = *bot.model;
        // Damage comes first: hits on the copies must lower the model's hit points before
        // destroyed buildings are cleared, and only then is it known which ships have lost their
        // pad.
        bot_mirror::consume_damage(bot, *record.model);
        m.clear_destroyed_buildings();
        bot_factions::rehome_ships(bot);

        bool fallen = false;
        for (Value& v : m.buildings) {
            Dict* b = v.dict_ptr();
            if (!b || !is_center(*b)) continue;
            // With max_hp 200 the limit is 20: a centre at 20 is set to 0 and counts as fallen,
            // one at 21 stands.
            const double max_hp = get_float(*b, "max_hp", colony_model::BUILDING_HP);
            if (get_float(*b, "hp", colony_model::BUILDING_HP) <= FALL_SHARE * max_hp)
                b->set("hp", 0.0);
            fallen = fallen || get_float(*b, "hp", 0.0) <= 0.0;
        }
        // A captured faction gets no economy, AI turn or mirror in this step.
        if (fallen) {
            bot_capture::capture(c, factions, raids.flights, index);
            continue;
        }

        // Labour and economy work on this stock, and it must go back through apply_stock() before
        // production and the AI use the faction.
        Dict stock = bot.stock();
        m.update_labor(stock);
        m.tick(dt);
        colony_economy::tick(m, stock, c.sector_state, static_cast<int>(index), dt);
        bot.apply_stock(stock);
        bot_factions::production(bot, dt);

        bot.raid_left = std::max(0.0, bot.raid_left - dt);
        bot.decision -= dt;
        // One turn at most per step, and the overshoot is dropped: 0.3 left and a dt of 0.5 give
        // -0.2, and the count starts again at 2.0.
        if (bot.decision <= 0.0) {
            bot.decision = AI_TURN_SECONDS;
            ai.decide(bot);
            raids.launch(c, bot);
        }
        if (index >= 0) {
            Dict planet = c.sector_state.planet(index);
            if (!planet.empty())
                planet.set("development", std::max<std::int64_t>(1, m.local_level("tech_center")));
        }
        bot_mirror::mirror(bot, record);
    }
    raids.flight_tick(c, dt);
    factions.update_victory();
}

Dict bot_colonies::data() const {
    // The kept keys go in first, so the four set below win over them.
    Dict out = kept_.duplicate_deep();
    out.set("colonies", factions.colonies_data());
    out.set("flights", flights.duplicate_deep());
    out.set("initialized", initialized);
    out.set("victory", factions.victory());
    return out;
}

void bot_colonies::restore(const Value& value) {
    factions.clear();
    kept_ = Dict{};
    const Dict* d = value.dict_ptr();
    if (!d) return;
    for (const auto& [key, v] : *d) {
        if (key != "colonies" && key != "flights" && key != "initialized" && key != "victory")
            kept_.insert_or_assign(key, v.duplicate_deep());
    }
    // `flights` refers to the raids' own array, so this fills what flight_tick() steps.
    flights = get_array(*d, "flights").duplicate_deep();
    factions.restore(*d);
}

void bot_colonies::claim_player_centres(campaign& c) {
    center_claims::claim_player_centres(c, factions);
}

void bot_colonies::mirror(faction_colony& bot, WorldRecord& record) {
    bot_mirror::mirror(bot, record);
}

void bot_colonies::consume_damage(faction_colony& bot, const colony_model& world) {
    bot_mirror::consume_damage(bot, world);
}

void bot_colonies::receive_player_ship(campaign& c, std::int64_t index, const Dict& enemy_ship) {
    bot_capture::receive_player_ship(c, index, enemy_ship);
}

}  // namespace vortana
