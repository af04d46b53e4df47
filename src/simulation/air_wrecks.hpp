// Crashes over one world: the height of anything that flies, survivors of downed aircraft and
// ships, the loot receipts their holds become and their payment into stocks, and the short-lived
// crash effects the map draws.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class colony_model;

class air_wrecks {
  public:
    // Anyone but a robot dies in a crash from this height or higher.
    static constexpr double HUMAN_SURVIVAL_HEIGHT = 100.0;
    // The goods a receipt can hold, in receipt order.
    static constexpr std::array<std::string_view, 8> KEYS = {"iron",  "stone",  "uranium", "gold",
                                                             "water", "oxygen", "food",    "fuel"};
    static constexpr double EFFECT_SECONDS = 1.2;

    // LootReceipt rows, saved as the snapshot's "air_loot".
    Array receipts;
    // CrashEffect rows; not saved.
    Array effects;

    // Metres above the ground of an aircraft, ship, mission or target: its "height_m", else its
    // "height", else its "lift" of 180 m; never below 0.
    static double height_m(const Dict& row);

    // The ship's "hold" (else "cargo") becomes a receipt for the winner; both are emptied.
    void loot(Dict& ship, std::string_view winner, std::int64_t origin);
    // Lands one enemy crew member as a ground enemy; false when it did not survive.
    static bool enemy_survivor(colony_model& m, const Dict& member, Vec2 at, double height,
                               std::int64_t origin, std::int64_t owner_id = -1);
    // The crash of an enemy aircraft; false when it was resolved before. The caller removes it.
    bool resolve_enemy(colony_model& m, Dict& ship, std::string_view winner = "player",
                       std::int64_t winner_origin = -1);
    // The crash of one of the player's ships over target, its crew taken from source; false
    // when it was resolved before. The caller removes the ship from its lists.
    bool resolve_friendly(colony_model& target, colony_model& source, Dict& ship,
                          std::string_view winner = "enemy", std::int64_t winner_origin = -1);
    // Pays out and empties the receipts: the player's into stock, another side's into the
    // "stock" of the planet of its origin; a receipt of an unknown origin is dropped.
    void collect(Dict& stock, const Array& planets);
    // Ages the crash effects.
    void tick(double dt);

    // The saved receipts read back with their origins as whole numbers.
    void restore_receipts(const Array& rows);

  private:
    void add_effect(Vec2 at, double height);
};

}  // namespace vortana
