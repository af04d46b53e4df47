// Flights between worlds: hop distance, fuel, flight time and the technology levels a hop needs.
// The one rule for the campaign's flights, the bot factions' transports and online flights.
#pragma once

#include <cstdint>
#include <string>

#include "core/value.hpp"

namespace vortana {

class campaign;

class travel_rules {
  public:
    // Worlds -1 (home) to 3 lie on a line, so no flight is longer than this.
    static constexpr std::int64_t MAX_HOPS = 4;

    struct Levels {
        std::int64_t engine = 1;
        std::int64_t reactor = 0;
    };

    static std::int64_t hops(std::int64_t origin, std::int64_t target);
    // Engine max(1, n) and reactor n from 2 hops on; level 5 of both from 4 hops.
    static Levels needed(std::int64_t hops);
    // TravelRequirements: "hops", "engine", "reactor".
    static Dict requirements(std::int64_t origin, std::int64_t target);

    // 3 + n fuel for a flight over n hops.
    static double fuel_cost(std::int64_t hops);
    // The outward leg: nothing when the ship stays where it is.
    static double leg_fuel(std::int64_t hops);
    // (30 + 15 n) / (0.9 + 0.1 engine) seconds; engine levels below 1 count as 1.
    static double flight_seconds(std::int64_t hops, std::int64_t engine);
    static double leg_seconds(std::int64_t hops, std::int64_t engine);

    static bool in_range(std::int64_t engine, std::int64_t reactor, std::int64_t origin,
                         std::int64_t target);
    // "" when the levels suffice, else one translated line per missing level, engine first.
    static std::string reason(std::int64_t engine, std::int64_t reactor, std::int64_t origin,
                              std::int64_t target);
    // The same with the campaign's engine and reactor levels.
    static std::string reason(const campaign& c, std::int64_t origin, std::int64_t target);
};

}  // namespace vortana
