// Ships in space between worlds of an online match: the OnlineFlight record the match keeps in
// its `flights` list and the constants of the flights' step and landings. The rules themselves
// are online_match's (online_flights.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

// One ship in space. Kept as an open Dict row in the match (the checkpoint saves it whole and
// the views show some of its keys); this is the row as dispatch makes it.
struct OnlineFlight {
    // A dispatch sends at most this many ids (repeats counted).
    static constexpr std::size_t MAX_IDS = 20;
    // Seconds of a flight that still read "takeoff".
    static constexpr double TAKEOFF_SECONDS = 4.0;
    // Landing cells stay this far inside the map.
    static constexpr int MIN_CELL = 2;
    static constexpr int MAX_CELL = 125;
    // The cell of a departure from an unknown pad.
    static constexpr double UNKNOWN_DEPARTURE = 8.0;
    // The landing mission: down from this height over this time.
    static constexpr double LANDING_ALTITUDE = 180.0;
    static constexpr double LANDING_SECONDS = 12.0;
    // A field landing explores this far around its cell (a 15 x 15 square).
    static constexpr int EXPLORE_RADIUS = 7;
    // Landing sites are searched on a grid of this step out to SEARCH_RADIUS.
    static constexpr int SEARCH_STEP = 4;
    static constexpr int SEARCH_RADIUS = 16;
    // Sites given to one fleet lie at least this far apart.
    static constexpr double SITE_SPACING = 4.0;
    // A flight that has waited this long for its chosen pad takes the next free pad, or open
    // ground where the team has no colony centre, so that no flight circles for ever.
    static constexpr double PAD_PATIENCE = 30.0;

    std::int64_t id = 0;
    std::int64_t group = 0;
    Vec2 depart{UNKNOWN_DEPARTURE, UNKNOWN_DEPARTURE};
    bool choose_on_arrival = false;
    std::int64_t team = 0;
    std::int64_t origin = -1;
    std::int64_t target = -1;
    Dict ship;
    Array crew;
    std::int64_t destination_pad = -1;
    Cell cell;
    double remaining = 0.0;
    double total = 0.0;
    std::string phase = "takeoff";

    Dict row() const;
    // The landing cell clamped inside the map.
    static Cell clamp_cell(Cell cell);
    // The flight's group: its `group`, else its own id.
    static std::int64_t group_of(const Dict& flight);
};

}  // namespace vortana
