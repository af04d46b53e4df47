// The bot factions of a local campaign and their set-up: which planet holds which faction, their
// making on the sector's bot planets, their navigation on their worlds, the yard's ship jobs and
// engine research, the ownership ledger's teams, and the saved "colonies" block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/faction_colony.hpp"
#include "core/clock.hpp"
#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;
class colony_model;
struct WorldRecord;

class bot_factions {
  public:
    // The cells tried in order for a faction's centre on a world without a layout.
    static constexpr std::array<Cell, 4> CENTER_CANDIDATES = {Cell{50, 40}, Cell{76, 48},
                                                              Cell{90, 85}, Cell{44, 90}};
    // Where the faction's model builds its start colony before it is shifted to its centre.
    static constexpr Cell START_CENTER{8, 8};

    struct Entry {
        std::int64_t index;
        std::unique_ptr<faction_colony> faction;
    };
    // Planet index -> faction in order of insertion, which is the order they are stepped.
    std::vector<Entry> colonies;
    // Factions have been made, or must never be made.
    bool initialized = false;
    // The clock of the faction models; the campaign gives its own.
    const Clock* clock = &SystemClock::instance();

    bot_factions();
    ~bot_factions();
    bot_factions(const bot_factions&) = delete;
    bot_factions& operator=(const bot_factions&) = delete;

    faction_colony* find(std::int64_t index);
    const faction_colony* find(std::int64_t index) const;
    // A faction of that planet exists and is not defeated.
    bool faction_stands(std::int64_t planet) const {
        const faction_colony* bot = find(planet);
        return bot && !bot->defeated;
    }
    // Puts a faction under `index`, replacing one stored there before; keeps the order.
    faction_colony& store(std::int64_t index, std::unique_ptr<faction_colony> faction);

    // Makes the factions once; later calls attach restored factions to their worlds.
    void ensure(campaign& c);
    // Places a new faction on the world of `record` and mirrors it there.
    void setup(campaign& c, faction_colony& bot, WorldRecord& record);
    // The faction's model walks on the world's grids and rebuilds them when asked.
    static void attach_navigation(faction_colony& bot, const std::shared_ptr<colony_model>& world);
    // A ship whose pad has gone moves to the faction's first living pad, else it is removed
    // with its pilot.
    static void rehome_ships(faction_colony& bot);
    // Engine research, ship jobs on the faction's pads and fleet service.
    static void production(faction_colony& bot, double dt);

    // Every faction has fallen to the player.
    bool victory() const { return victory_; }
    // Reckoned after each step of the factions.
    void update_victory();

    // The ownership ledger's teams and events.
    static void register_team(campaign& c, std::int64_t team, std::string_view kind,
                              std::int64_t planet);
    static void set_team_account(campaign& c, std::int64_t team, std::int64_t account);
    // The kind of the team's record ("human", "bot"), "" without one.
    static std::string team_kind(const campaign& c, std::int64_t team);
    static void record_event(campaign& c, std::string_view key, std::string_view kind,
                             std::int64_t team, std::int64_t planet, std::int64_t entity,
                             double difficulty, std::int64_t previous);

    // The saved "colonies" block, faction blocks this build could not read included.
    Dict colonies_data() const;
    // No factions, none kept.
    void clear();
    // The "initialized", "victory" and "colonies" keys of a saved BotColoniesState.
    void restore(const Dict& block);

  private:
    bool victory_ = false;
    // Faction blocks that could not be restored, written back as they came.
    Dict kept_colonies_;
};

}  // namespace vortana
