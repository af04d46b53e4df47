// The rival bot factions of a local campaign: their making on the sector's bot planets, the
// per-step order of each faction (damage read back from its mirrors, its own colony step,
// production, the mirror into its world), the player's captures of their centres, their claims
// of the player's fallen centres, victory and the saved "bot_colonies" block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "campaign/faction_colony.hpp"
#include "core/clock.hpp"
#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;
class colony_model;
struct WorldRecord;

class bot_colonies {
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
    Array flights;
    // Shared by all factions' site search; built at its first use.
    std::vector<Cell> site_offsets;
    // The clock of the faction models; the campaign gives its own.
    const Clock* clock = &SystemClock::instance();

    bot_colonies();
    ~bot_colonies();
    bot_colonies(const bot_colonies&) = delete;
    bot_colonies& operator=(const bot_colonies&) = delete;

    // Every faction has fallen to the player.
    bool victory() const { return victory_; }
    // Whether a world record (building, unit or aircraft) is a copy of the faction at `index`.
    static bool is_mirror(const Dict& record, std::int64_t index);
    faction_colony* find(std::int64_t index);
    // A faction of that planet exists and is not defeated.
    bool faction_stands(std::int64_t planet) const {
        const faction_colony* bot = find(planet);
        return bot && !bot->defeated;
    }
    const faction_colony* find(std::int64_t index) const;

    // Makes the factions once; later calls attach restored factions to their worlds.
    void ensure(campaign& c);
    // The factions' share of the campaign step.
    void tick(campaign& c, double dt);
    // The faction's model walks on the world's grids and rebuilds them when asked.
    static void attach_navigation(faction_colony& bot, const std::shared_ptr<colony_model>& world);

    // Places a new faction on the world of `record` and mirrors it there.
    void setup(campaign& c, faction_colony& bot, WorldRecord& record);
    // Damage dealt to the faction's copies in its world, read back into the faction.
    static void consume_damage(faction_colony& bot, const colony_model& world);
    // Copies the faction into its world: buildings, people on the surface, parked ships.
    static void mirror(faction_colony& bot, WorldRecord& record);
    // Engine research, ship jobs on the faction's pads and fleet service.
    void production(faction_colony& bot, double dt);

    // The player takes the fallen centre(s) of the faction at `index` (bot_capture.cpp).
    void capture(campaign& c, std::int64_t index);
    // Cuts off the part of `source` nearest to the fallen centre.
    std::unique_ptr<faction_colony> split_for_capture(campaign& c, faction_colony& source,
                                                      const Dict& center);
    // A faction ship with its living crew becomes a ship of the player at world `index`.
    static void receive_player_ship(campaign& c, std::int64_t index, const Dict& enemy_ship);
    // A wholly captured faction's troops and aircraft on every world go to the player: those
    // of its origin and of its team, so an earlier faction's troops from there stay enemies.
    static void transfer_deployed(campaign& c, std::int64_t origin, std::int64_t team);

    // Hands every fallen player centre of every world to a faction (center_claims.cpp).
    void claim_player_centres(campaign& c);
    // The part of the player's colony nearest the fallen `centre` passes to `bot`.
    void claim(campaign& c, faction_colony& bot, WorldRecord& record, Dict& centre,
               std::int64_t index);

    // One AI turn of the faction: care staff, staffing, the build order, extra plants, mines
    // and houses, training (colony_ai.cpp). Every action goes through the model's commands.
    void decide(faction_colony& bot);
    // Without a farm and short of oxygen or food, the colony in view sends every fighter
    // against the nearest discovered village that is still free; online seats call it.
    static void recover_life_support(campaign& c);
    // Pilots and fuel for the faction's ships.
    static void service_fleet(faction_colony& bot);
    // Sends a person to stand by a launch pad, as pilots and raid boarders go to their ship.
    static bool walk_to_pad(colony_model& m, Dict& person, const Dict& pad);
    // Takes a faction ship's mirror aircraft, and its crew's mirror units, off the faction's
    // world once the ship is in orbit or between worlds.
    static void remove_ship_mirrors(colony_model& world, std::int64_t index, std::int64_t ship_id,
                                    const Array& crew = {});
    // Technicians and nurses for one colony model, trained at `context`'s expense.
    static void maintain_colony(ColonyContext& context, colony_model& m);
    // A free site for `kind` near the faction's centre or on a deposit; (-1, -1) without one.
    Cell site(faction_colony& bot, std::string_view kind);
    // Sends one idle worker exploring towards `point` unless a scout is still walking.
    static void explore_site(colony_model& m, Cell point);
    // Whether `cell` keeps the distance that `kind` needs from every building of the model.
    static bool spaced(const colony_model& m, Cell cell, std::string_view kind);
    // Ids of up to `count` free people of `role`, idle ones first.
    static std::vector<std::int64_t> candidates(const colony_model& m, std::string_view role,
                                                std::size_t count);
    // The rings of offsets around a centre, radius 3 to 22; built once for every faction.
    void prepare_site_offsets();

    // The faction's live scouts and warships that defend planet `index` in the orbital battle:
    // its own ship records, taken into orbit for good at 2 fuel (orbit_defense.cpp).
    Array orbit_defenders(campaign& c, std::int64_t index);
    // A hit on an orbit defender; at hp 0 the ship and its pilot are lost.
    void orbit_damage(std::int64_t index, std::int64_t id, double hp);

    // Sends a cargo ship with two troops against the nearest world of the player within reach,
    // and an escort after it; false when no raid could start (bot_raids.cpp).
    bool launch(campaign& c, faction_colony& bot);
    // One warship or scout after a raid, at the raid's fuel cost and flight time.
    void launch_escort(campaign& c, faction_colony& bot, double cost, double seconds,
                       std::int64_t target_planet);
    // Ships that left a world fly home; flights count down, arrive over their target or home,
    // or reach the player once their faction was captured.
    void flight_tick(campaign& c, double dt);

    // BotColoniesState.
    Dict data() const;
    void restore(const Value& value);

  private:
    // Puts a faction under `index`, replacing one stored there before; keeps the order.
    faction_colony& store(std::int64_t index, std::unique_ptr<faction_colony> faction);
    // A ship whose pad has gone moves to the faction's first living pad, else it is removed
    // with its pilot.
    static void rehome_ships(faction_colony& bot);
    // The ownership ledger's teams and events.
    static void register_team(campaign& c, std::int64_t team, std::string_view kind,
                              std::int64_t planet);
    static void set_team_account(campaign& c, std::int64_t team, std::int64_t account);
    // The kind of the team's record ("human", "bot"), "" without one.
    static std::string team_kind(const campaign& c, std::int64_t team);
    static void record_event(campaign& c, std::string_view key, std::string_view kind,
                             std::int64_t team, std::int64_t planet, std::int64_t entity,
                             double difficulty, std::int64_t previous);

    bool victory_ = false;
    // Keys of a saved block this unit does not read, and faction blocks that could not be
    // restored: both written back as they came.
    Dict kept_;
    Dict kept_colonies_;
};

}  // namespace vortana
