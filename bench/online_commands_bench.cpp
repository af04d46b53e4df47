// The room's application of one command on a developed colony: a button press (the column
// rebuilt for the selection and the caption searched) and a map click through the hidden screen.
#include <benchmark/benchmark.h>

#include <memory>

#include "colony_screen/colony_ui.hpp"
#include "developed_colony.hpp"
#include "online/online_commands.hpp"
#include "online/online_match.hpp"

namespace vortana {
namespace {

struct Room {
    std::unique_ptr<online_match> match = std::make_unique<online_match>(bench::bench_clock());
    std::unique_ptr<online_commands> commands =
        std::make_unique<online_commands>(bench::bench_clock());
    developed::Colony colony;

    Room() {
        // No room id: the start colonies stand at (8, 8), where the developed town fits.
        match->setup({{1, "Ada"}, {2, "Deniz"}}, 0);
        colony = developed::develop(*match->players.at(0).campaign);
        match->sync_proxies();
        commands->initialize(*match);
        commands->ui_for(0);
    }
    Dict command(std::string_view op, const Dict& selection) const {
        return Dict{{"op", op}, {"planet", -1}, {"lang", "tr"}, {"selection", selection}};
    }
};

Dict building_selection(std::int64_t building) {
    return Dict{{"people", Array{}},
                {"ships", Array{}},
                {"building", building},
                {"village", -1},
                {"deposit", Array{-1, -1}}};
}

void BM_ApplyButtonPress(benchmark::State& state) {
    Room room;
    Dict press = room.command("button", building_selection(room.colony.tech_center));
    press.set("text", "BOŞTAKİ UYGUN PERSONELİ ATA");
    if (!room.commands->apply(0, press)) {
        state.SkipWithError("the caption is not on the technology centre's column");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(room.commands->apply(0, press));
}
BENCHMARK(BM_ApplyButtonPress)->Unit(benchmark::kMicrosecond);

void BM_ApplyMapClick(benchmark::State& state) {
    Room room;
    Dict click = room.command("map", building_selection(-1));
    // Inside the town, where the hit tests meet buildings and people.
    const Vec2 at = room.match->players.at(0).campaign->colony().home_position();
    click.set("point", Array{at.x + 6.0, at.y + 4.0});
    click.set("button", 1);
    click.set("placement", "");
    click.set("target", Dict{});
    if (!room.commands->apply(0, click)) {
        state.SkipWithError("the click was refused");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(room.commands->apply(0, click));
}
BENCHMARK(BM_ApplyMapClick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
