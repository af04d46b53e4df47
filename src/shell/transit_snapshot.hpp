// The voyage under way as the campaign keeps it across restarts (its "transit" block): the phase
// and clocks of the flight, written from the main scene's voyage fields and read back with the
// defaults of a block saved by an older build.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/value.hpp"

namespace vortana {

struct TransitSnapshot {
    static constexpr std::array<std::string_view, 5> PHASES = {"takeoff", "outbound", "returning",
                                                               "landing", "holding"};
    // What an unknown phase is read as: the leg to the mission's target, which ends on its own
    // (arrival, or parking when the fuel ran short), so a damaged block cannot hold the frame
    // loop in a phase that no step ever leaves.
    static constexpr std::string_view FALLBACK_PHASE = "outbound";

    std::string phase;
    double remaining = 0.0;
    double total = 1.0;
    double departure = 0.0;
    std::int64_t landing_target = -1;
    bool landing_returning = false;
    bool viewing_flight = true;
    double fuel_exhaustion_ratio = 1.0;

    static bool known_phase(std::string_view phase);

    Dict to_dict() const;
    // None for an empty block (no voyage). Missing optional keys take their defaults (the
    // landing target: `current_location`); an unknown or missing phase becomes FALLBACK_PHASE,
    // clocks that are missing or not finite become 0 (the total 1), and the fuel ratio is kept
    // within 0..1, so every voyage read back ends.
    static std::optional<TransitSnapshot> read(const Dict& block, std::int64_t current_location);
};

}  // namespace vortana
