// The minimap over the developed home colony: one frame's painting of the terrain picture (at
// most four rows), a whole picture, and the markers' rebuild with one draw.
#include <benchmark/benchmark.h>

#include <memory>

#include "campaign/campaign.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_minimap.hpp"
#include "core/clock.hpp"
#include "developed_colony.hpp"
#include "engine/canvas_textures.hpp"
#include "engine/null_canvas.hpp"

namespace vortana {
namespace {

struct MinimapScene {
    CpuTextureRegistry textures;
    campaign c{campaign::Options{81021, false, &bench::bench_clock()}};
    colony_map map;
    colony_minimap* mini = nullptr;

    MinimapScene() {
        developed::develop(c);
        map.campaign = &c;
        map.set_rect({{0, 0}, {1280, 720}});
        map.center_on(c.colony().home_position());
        // The real clock, so the 2 ms budget is measured as in play.
        mini = map.add_child(std::make_unique<colony_minimap>(SystemClock::instance()));
        mini->host = &map;
        mini->textures = &textures;
        mini->set_rect({{1280 - 192, 12}, colony_minimap::SIZE});
    }
    // A new picture from row 0, as after newly explored cells.
    void restart() {
        ++c.colony().exploration_revision;
        mini->refresh_terrain();
    }
};

// One frame of painting while a picture is under way: four rows, or fewer past 2 ms.
void BM_MinimapPaintingFrame(benchmark::State& state) {
    MinimapScene scene;
    scene.restart();
    for (auto _ : state) {
        if (!scene.mini->painting()) {
            state.PauseTiming();
            scene.restart();
            state.ResumeTiming();
        }
        scene.mini->process(0.0);
    }
}
BENCHMARK(BM_MinimapPaintingFrame)->Unit(benchmark::kMicrosecond);

// All 128 rows of one picture, spread over 32 frames in play.
void BM_MinimapWholePicture(benchmark::State& state) {
    MinimapScene scene;
    for (auto _ : state) {
        scene.restart();
        while (scene.mini->painting())
            scene.mini->process(0.0);
    }
}
BENCHMARK(BM_MinimapWholePicture)->Unit(benchmark::kMicrosecond);

// The markers and view outline rebuilt (every 0.5 s) and one draw (every frame).
void BM_MinimapRedrawAndDraw(benchmark::State& state) {
    MinimapScene scene;
    scene.restart();
    while (scene.mini->painting())
        scene.mini->process(0.0);
    NullCanvas canvas;
    for (auto _ : state) {
        scene.mini->redraw();
        scene.mini->draw(canvas);
    }
    state.counters["marks"] = static_cast<double>(scene.mini->marks().size());
}
BENCHMARK(BM_MinimapRedrawAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
