// The rival bot factions of a local campaign: the step that runs their jobs in order (claims of
// the player's fallen centres; for each faction the damage read back from its mirrors, capture
// of a fallen faction, its own colony step, production, the AI turn and raids, the mirror into
// its world; then the flights and victory) and the saved "bot_colonies" block. Each job is its
// own unit; this class owns them and keeps the names the rest of the game calls.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "campaign/bot_factions.hpp"
#include "campaign/bot_raids.hpp"
#include "campaign/colony_ai.hpp"
#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;
class colony_model;
struct WorldRecord;

class bot_colonies {
  public:
    using Entry = bot_factions::Entry;

    // The job units, in the order they are made.
    bot_factions factions;
    colony_ai ai;
    bot_raids raids{factions};

    // Their state under the names the game reads.
    std::vector<Entry>& colonies = factions.colonies;
    bool& initialized = factions.initialized;
    const Clock*& clock = factions.clock;
    Array& flights = raids.flights;
    std::vector<Cell>& site_offsets = ai.site_offsets;

    bot_colonies();
    ~bot_colonies();
    bot_colonies(const bot_colonies&) = delete;
    bot_colonies& operator=(const bot_colonies&) = delete;

    // The factions' share of the campaign step.
    void tick(campaign& c, double dt);

    // BotColoniesState.
    Dict data() const;
    void restore(const Value& value);

    bool victory() const { return factions.victory(); }
    faction_colony* find(std::int64_t index) { return factions.find(index); }
    const faction_colony* find(std::int64_t index) const { return factions.find(index); }
    bool faction_stands(std::int64_t planet) const { return factions.faction_stands(planet); }
    void ensure(campaign& c) { factions.ensure(c); }
    void claim_player_centres(campaign& c);
    void decide(faction_colony& bot) { ai.decide(bot); }
    Cell site(faction_colony& bot, std::string_view kind) { return ai.site(bot, kind); }
    void prepare_site_offsets() { ai.prepare_site_offsets(); }
    bool launch(campaign& c, faction_colony& bot) { return raids.launch(c, bot); }
    void flight_tick(campaign& c, double dt) { raids.flight_tick(c, dt); }
    Array orbit_defenders(campaign& c, std::int64_t index) {
        return raids.orbit_defenders(c, index);
    }
    void orbit_damage(std::int64_t index, std::int64_t id, double hp) {
        raids.orbit_damage(index, id, hp);
    }
    static void production(faction_colony& bot, double dt) { bot_factions::production(bot, dt); }
    static void mirror(faction_colony& bot, WorldRecord& record);
    static void consume_damage(faction_colony& bot, const colony_model& world);
    static void receive_player_ship(campaign& c, std::int64_t index, const Dict& enemy_ship);
    static void service_fleet(faction_colony& bot) { colony_ai::service_fleet(bot); }
    static void recover_life_support(campaign& c) { colony_ai::recover_life_support(c); }

  private:
    // Keys of a saved block this class does not read, written back as they came.
    Dict kept_;
};

}  // namespace vortana
