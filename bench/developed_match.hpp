// A five-seat online match (by default two humans and three AI seats) with every home developed
// and every team on every home world, so each model mirrors the others' proxies; warmed by 20
// steps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "developed_colony.hpp"
#include "online/online_match.hpp"

namespace vortana::bench {

inline std::unique_ptr<online_match> developed_match(
    const std::vector<online_match::Seat>& seats = {{1, "Ada"}, {2, "Deniz"}},
    std::int64_t bots = 3, const Clock& clock = bench_clock()) {
    auto match = std::make_unique<online_match>(clock);
    // No room id: the start colonies stand at (8, 8), where the developed town fits.
    match->setup(seats, bots);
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
