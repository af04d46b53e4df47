// The landing view over a defended world at 1280 by 720: one 60 Hz frame of the descent (the
// atmospheric combat with tower fire and two enemy warships, the combat copied into the view,
// the view's map step and its redraw), and the combat step alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "engine/canvas_textures.hpp"
#include "engine/null_canvas.hpp"
#include "landing_scene.hpp"
#include "shell/landing_view.hpp"

namespace vortana {
namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr double HEIGHT = 190.0;

ManualClock& bench_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

std::string asset_root() {
    for (const std::string& root : {install_dir(), join_path(install_dir(), "..")}) {
        if (dir_exists(join_path(root, colony_art::SHEET_FOLDER))) return root;
    }
    return install_dir();
}

// Keeps the fight going for ever: the fleet's hulls and the warships' come back each frame.
void heal(campaign& c) {
    c.mission_hull = 100.0;
    for (const Value& v : c.convoy_flights)
        Dict(v.as_dict()).set("hp", 60.0);
    for (const Value& v : c.worlds->find(landing_scene::TARGET)->model->defense.transports)
        Dict(v.as_dict()).set("hp", 80.0);
}

void BM_LandingViewFrame(benchmark::State& state) {
    CpuTextureRegistry textures;
    landing_scene::Fleet f = landing_scene::make(bench_clock());
    auto art = std::make_shared<colony_art>(textures, asset_root());
    landing_view view(*f.c, landing_scene::TARGET, "landing", {1280.0F, 720.0F}, art, &textures);
    view.map().takeoff_progress = HEIGHT / atmospheric_combat::FULL_HEIGHT;
    NullCanvas canvas;
    std::int64_t beams = 0;
    for (auto _ : state) {
        heal(*f.c);
        landing_scene::frame(*f.c, HEIGHT, FRAME);
        view.sync(*f.c);
        view.map().process(FRAME);
        view.map().draw(canvas);
        beams += static_cast<std::int64_t>(view.proxy().colony().defense.beams.size());
        benchmark::ClobberMemory();
    }
    state.counters["tower_beams_per_frame"] =
        benchmark::Counter(static_cast<double>(beams), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LandingViewFrame)->Unit(benchmark::kMicrosecond);

void BM_AtmosphericCombatStep(benchmark::State& state) {
    landing_scene::Fleet f = landing_scene::make(bench_clock());
    for (auto _ : state) {
        heal(*f.c);
        benchmark::DoNotOptimize(landing_scene::frame(*f.c, HEIGHT, FRAME));
    }
}
BENCHMARK(BM_AtmosphericCombatStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
