// The check of a flight between worlds before it is sent: fuel, ship times and every reason a
// fleet cannot leave, in one fixed order. The client's planner and the room share it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/value.hpp"

namespace vortana {

class campaign;

class online_flight_plan {
  public:
    // Seconds of the first hop by ship type; each further hop adds HOP_SECONDS.
    static constexpr double CARGO_SECONDS = 45.0;
    static constexpr double WARSHIP_SECONDS = 40.0;
    static constexpr double OTHER_SECONDS = 35.0;
    static constexpr double HOP_SECONDS = 15.0;
    // The fleet time when none of the selected ships was found.
    static constexpr double UNKNOWN_SECONDS = 45.0;

    // One way over that many hops: nothing when the ship stays, else 3 + hops.
    static double fuel_cost(std::int64_t hops);
    static double ship_seconds(std::string_view type, std::int64_t hops, std::int64_t engine);

    // The FlightQuote of sending those ships (repeats allowed) from the world in view to
    // `target`. Spends and moves nothing.
    static Dict quote(const campaign& c, std::int64_t target, const std::vector<std::int64_t>& ids);
};

}  // namespace vortana
