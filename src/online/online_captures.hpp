// Who owns a colony in an online match and who is left standing: a centre brought down to a
// tenth of its hit points by another team changes hands with its colony, a team left without
// a centre is defeated and hands everything over, and the last team undefeated wins.
#pragma once

#include <cstdint>

#include "core/value.hpp"

namespace vortana {

class online_match;

class online_captures {
  public:
    // A centre at or below this share of its full hit points falls to its last attacker.
    static constexpr double CAPTURE_SHARE = 0.10;
    // What the captor's centre keeps of its full hit points.
    static constexpr double KEPT_SHARE = 0.25;

    // The team's living colony centres of its own over all its worlds, finished or not.
    static std::int64_t owned_centres(const online_match& match, std::int64_t team);
    // The match step's pass over every team's fallen centres.
    static void tick(online_match& match);
    // Moves the colony of `centre` on `planet` from the loser's model to the captor's.
    static void capture(online_match& match, std::int64_t loser, std::int64_t captor,
                        std::int64_t planet, const Dict& centre);
    // Moves everything else a defeated team holds, its flights included, to the captor.
    static void transfer_remaining(online_match& match, std::int64_t loser, std::int64_t captor);
    // Sets the winner once exactly one team is left undefeated.
    static void check_winner(online_match& match);
};

}  // namespace vortana
