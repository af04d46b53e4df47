// The hold of the active ship: sizes by ship type, the manifest text, loading from and
// unloading into the stock of the world in view, and the colony starter package.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "campaign/flight_orders.hpp"
#include "core/value.hpp"

namespace vortana {

class campaign;

// Keeps no state. A hold is a map from resource key to amount; a missing key counts 0.
// Refusals return false and leave the stock, the hold and the save as they were (a colony
// too short to pay leaves the price as its missing cost); those that tell the player why
// leave the reason in the colony's note.
class cargo_ops {
  public:
    // The same hold a flight's payload must fit.
    static constexpr double FREIGHT_CAPACITY = flight_orders::CARGO_HOLD;
    static constexpr double SCOUT_CAPACITY = flight_orders::SMALL_HOLD;
    // Rounding slack of a load against the free room, and below which a key leaves the hold.
    static constexpr double TOLERANCE = 0.0001;
    // The order of the manifest and of every resource choice.
    static constexpr std::array<std::string_view, 8> NAMES = {"iron",   "stone", "uranium", "water",
                                                              "oxygen", "food",  "gold",    "fuel"};

    static double capacity(std::string_view kind) { return flight_orders::hold(kind); }
    // The sum of the positive amounts.
    static double weight(const Dict& hold);
    static double free_space(const campaign& c);
    // "Demir: 105 • Taş: 35" in manifest order, or the empty hold's sentence.
    static std::string contents(const Dict& hold);
    static std::string capacity_reason(const campaign& c, double added);

    static bool load_items(campaign& c, const Dict& items);
    static bool unload_items(campaign& c, const Dict& items);

    // What a cargo ship takes so that a colony centre and its water and oxygen plants can be
    // built on another world together with a village's loot.
    static Dict starter_package(const campaign& c);
    // The package less what the hold already carries, where positive, in package order.
    static Dict starter_missing(const campaign& c, const Dict& hold);
    static Dict starter_missing(const campaign& c);
    static bool load_starter(campaign& c);
};

}  // namespace vortana
