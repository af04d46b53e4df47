// A five-seat online match (two humans, three AI seats) with every home developed and every
// team on every home world, so each model mirrors the others' proxies; warmed by 20 steps.
#pragma once

#include <memory>

#include "developed_colony.hpp"
#include "online/online_match.hpp"

namespace vortana::bench {

inline std::unique_ptr<online_match> developed_match() {
    auto match = std::make_unique<online_match>(bench_clock());
    // No room id: the start colonies stand at (8, 8), where the developed town fits.
    match->setup({{1, "Ada"}, {2, "Deniz"}}, 3);
    for (auto& [team, player] : match->players)
        developed::develop(*player.campaign);
    for (auto& [team, player] : match->players) {
        campaign& c = *player.campaign;
        for (const auto& [other, seat] : match->players)
            c.worlds->ensure_world(c, seat.home);
    }
    match->sync_proxies();
    for (int i = 0; i < 20; ++i)
        match->tick(0.05);
    return match;
}

}  // namespace vortana::bench
