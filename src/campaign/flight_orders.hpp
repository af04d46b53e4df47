// Flight orders of the active ship: the flight modes, the hold a payload must fit, and the
// voyage the game shell runs between the campaign's calls.
#pragma once

#include <array>
#include <string_view>

#include "core/value.hpp"

namespace vortana {

// How the shell runs one voyage from a flight order to its end.
struct VoyagePlan {
    // Below 1 when the player confirmed leaving with less fuel than the way out needs: the
    // share of the way the ship flies before its tank runs dry.
    double fuel_ratio = 1.0;
    // 6 s when the order left the ground, else none.
    double takeoff_seconds = 0.0;
    double outbound_seconds = 0.0;
    // An order from orbit without travel (an orbit hop, a refuel) arrives at once.
    bool arrive_now = false;
};

class flight_orders {
  public:
    static constexpr std::array<std::string_view, 7> MODES = {
        "explore", "attack", "supply", "rescue", "travel", "refuel", "orbit"};
    static constexpr double TAKEOFF_SECONDS = 6.0;
    // Iron a supply flight to a world not yet the player's must carry for a beacon base.
    static constexpr double BEACON_IRON = 20.0;
    static constexpr double CARGO_HOLD = 160.0;
    static constexpr double SMALL_HOLD = 20.0;

    static bool is_mode(std::string_view mode);
    // What a ship of the type may carry besides its flight fuel and passengers.
    static double hold(std::string_view type) { return type == "cargo" ? CARGO_HOLD : SMALL_HOLD; }

    // The voyage of an accepted order, from its quote, the fuel aboard before the order, the
    // player's consent to short fuel and whether the ship stood on the ground.
    static VoyagePlan voyage(const Dict& quote, double fuel_before, bool allow_short_fuel,
                             bool from_ground);
};

}  // namespace vortana
