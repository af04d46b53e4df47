// The orbital arena's full scene at 1280x720: the CPU time to turn the node tree into a frame
// (walk, cull, batch, sort), the frame rendered and finished under the offscreen (software)
// renderer with its draw calls, building the scene's nodes, and the planet's noise texture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/font.hpp"
#include "engine/gl/gl_scene_renderer.hpp"
#include "engine/noise_image.hpp"
#include "engine/scene3d_frame.hpp"
#include "engine/sdl/window.hpp"
#include "shell/space_art.hpp"
#include "space_scene.hpp"

namespace vortana {
namespace {

constexpr ImageSize VIEW{1280, 720};

std::shared_ptr<const Image> sky() {
    ImageResult loaded = Image::load_png(std::string(VORTANA_BUILD_DIR) + "/assets/space-sky.png");
    if (!loaded.ok()) return nullptr;
    return std::make_shared<const Image>(std::move(loaded.image));
}

void BM_SpaceFrameBuild(benchmark::State& state) {
    bench::SpaceScene scene = bench::make_space_scene(sky());
    SceneFrameBuilder builder;
    SceneFrame frame;
    for (auto _ : state) {
        builder.build(*scene.root, VIEW, frame);
        benchmark::DoNotOptimize(frame.opaque.data());
    }
    state.counters["instances"] = static_cast<double>(frame.instance_count());
    state.counters["batches"] = static_cast<double>(frame.opaque.size() + frame.transparent.size());
}
BENCHMARK(BM_SpaceFrameBuild)->Unit(benchmark::kMillisecond);

void BM_SpaceSceneNodes(benchmark::State& state) {
    const auto image = sky();
    space_art::planet_texture();  // made once for the process, timed on its own below
    for (auto _ : state) {
        bench::SpaceScene scene = bench::make_space_scene(image);
        benchmark::DoNotOptimize(scene.root.get());
    }
}
BENCHMARK(BM_SpaceSceneNodes)->Unit(benchmark::kMillisecond);

void BM_PlanetNoise(benchmark::State& state) {
    for (auto _ : state) {
        Image image = seamless_noise_image(space_art::PLANET_NOISE);
        benchmark::DoNotOptimize(image.bytes().data());
    }
}
BENCHMARK(BM_PlanetNoise)->Unit(benchmark::kMillisecond);

struct Rig {
    std::unique_ptr<Window> window;
    std::unique_ptr<GlSceneRenderer> renderer;
    std::shared_ptr<const Font> font;
    std::string error;
};

// Kept to the end of the process, as in the 2D draw benchmark.
Rig& rig() {
    static Rig* made = [] {
        auto* r = new Rig();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        r->window = Window::create(
            {.title = "bench", .width = VIEW.width, .height = VIEW.height, .vsync = false},
            &r->error);
        if (!r->window) return r;
        r->renderer = GlSceneRenderer::create(&r->error);
        FontResult f = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (f.ok()) r->font = std::move(f.font);
        return r;
    }();
    return *made;
}

void BM_SpaceFrameRender(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window || !r.renderer) {
        state.SkipWithError(("no window: " + r.error).c_str());
        return;
    }
    bench::SpaceScene scene = bench::make_space_scene(sky());
    SceneFrameBuilder builder;
    SceneFrame frame;
    const ImageSize target = r.window->drawable_size();
    builder.build(*scene.root, target, frame);
    r.renderer->render(frame, target, r.font);  // uploads the meshes, textures and atlas
    r.window->finish_gl();
    for (auto _ : state) {
        builder.build(*scene.root, target, frame);
        r.renderer->render(frame, target, r.font);
        r.window->finish_gl();
    }
    state.counters["draw_calls"] = static_cast<double>(r.renderer->draw_calls());
    state.counters["ships"] = scene.ships;
    state.counters["labels"] = scene.labels;
}
BENCHMARK(BM_SpaceFrameRender)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vortana
