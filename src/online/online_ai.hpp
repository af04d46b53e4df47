// The AI that plays an online seat: every 2 s of match time it returns emptied cargo ships,
// keeps its other colonies staffed, runs the colony-building AI of the rival factions on its
// home colony through the seat's bridge, researches towards the nearest opponent, lands fleets
// that wait for a landing choice, and from 180 s on raids the opponents in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "simulation/geometry.hpp"

namespace vortana {

class online_match;

// The flight rules the AI calls; the match connects them to its flights. Unset, a dispatch
// and a landing choice are refused, a quote is invalid and no pad is reserved.
struct AiFlights {
    // Sends the ships of the team's world in view to `target`, landing at `cell`.
    std::function<bool(std::int64_t team, const std::vector<std::int64_t>& ids,
                       std::int64_t target, Cell cell)>
        dispatch;
    // Whether the ship of the team's world in view has a valid quote to `target` on its own.
    std::function<bool(std::int64_t team, std::int64_t ship, std::int64_t target)> quote_valid;
    // Whether a flight or landing mission of any team claims the pad of `planet`.
    std::function<bool(std::int64_t team, std::int64_t planet, std::int64_t pad)> pad_reserved;
    // The landing place of an arrived fleet that waits for its owner's choice.
    std::function<bool(std::int64_t team, std::int64_t group, Cell cell)> choose_arrival;
};

class online_ai {
  public:
    static constexpr double TURN_SECONDS = 2.0;
    static constexpr double RAID_SECONDS = 180.0;
    static constexpr std::size_t RAID_TROOPS = 5;
    // Raiders land this far from the target's home position.
    static constexpr Cell RAID_OFFSET{10, 8};

    // One step of an AI-controlled seat.
    static void tick(online_match& match, std::int64_t team, double dt);
    // Cargo ships marked to fly home do so while a home pad is free and unreserved.
    static void return_cargo(online_match& match, std::int64_t team);
    // Research and staffing towards the nearest opponent's home.
    static void advance_range(online_match& match, std::int64_t team);
    // One raid attempt; whether a convoy left.
    static bool raid(online_match& match, std::int64_t team);
    // Arrived fleets of the team waiting for a landing choice land where they were sent.
    static void choose_arrivals(online_match& match, std::int64_t team);
};

}  // namespace vortana
