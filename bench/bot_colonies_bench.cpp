// The rival factions in the campaign step: three live factions with developed colonies on their
// worlds, the home world in view developed too.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string_view>

#include "campaign/bot_colonies.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "developed_colony.hpp"

namespace vortana {
namespace {

// About 60 buildings and 150 people around the faction's centre, mirrored into its world.
void develop_faction(faction_colony& bot, WorldRecord& record) {
    colony_model& m = *bot.model;
    constexpr std::array<std::string_view, 8> KINDS = {
        "house", "farm", "house", "ranch", "water_plant", "house", "farm", "oxygen_plant"};
    int placed = 0;
    for (int ring = 3; ring <= 30 && m.buildings.size() < 60; ++ring) {
        for (int i = -ring; i <= ring && m.buildings.size() < 60; i += 4) {
            const Cell cell{bot.center.x + i, bot.center.y + ring};
            if (cell.x < 2 || cell.y < 2 || cell.x >= 126 || cell.y >= 126) continue;
            if (developed::crowded(m, cell, 3.5) || developed::crowded(*record.model, cell, 3.5))
                continue;
            const auto kind = KINDS[static_cast<std::size_t>(placed++) % KINDS.size()];
            m.add_building(kind, cell, true, 1 + placed % 3);
        }
    }
    const Vec2 home = to_point(bot.center);
    for (int i = static_cast<int>(m.people.size()); i < 150; ++i) {
        m.add_person(i % 5 == 0 ? "soldier" : "worker",
                     {home.x - 6.0 + i % 12, home.y - 8.0 + (i / 12) % 5});
    }
    bot.iron = bot.stone = 5000.0;
    bot_colonies::mirror(bot, record);
}

std::unique_ptr<campaign> three_factions() {
    auto c = std::make_unique<campaign>(campaign::Options{81021, false, &bench::bench_clock()});
    developed::develop(*c);
    c->bots.ensure(*c);
    for (const auto& e : c->bots.colonies)
        develop_faction(*e.faction, *c->worlds->find(e.index));
    if (c->bots.colonies.size() != 3) std::abort();
    c->produce(0.05);
    return c;
}

// One 0.05 s campaign step.
void BM_CampaignStepWithThreeFactions(benchmark::State& state) {
    auto c = three_factions();
    for (auto _ : state)
        c->produce(0.05);
    state.counters["factions"] = static_cast<double>(c->bots.colonies.size());
}
BENCHMARK(BM_CampaignStepWithThreeFactions)->Unit(benchmark::kMicrosecond);

// The factions' share alone: claims, three faction steps and their mirrors.
void BM_BotFactionsTick(benchmark::State& state) {
    auto c = three_factions();
    for (auto _ : state)
        c->bots.tick(*c, 0.05);
    std::int64_t live = 0;
    for (const auto& e : c->bots.colonies)
        live += e.faction->defeated ? 0 : 1;
    state.counters["live"] = static_cast<double>(live);
}
BENCHMARK(BM_BotFactionsTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
