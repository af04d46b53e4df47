// The orbital fight at its fullest: the largest wave with the home depot's guards, a sky full
// of bolts, salvage, one hazard of each kind, fireballs and four escorts. One combat step of the
// rules (with the copy of the state it starts from, and the copy alone, to subtract), and the
// frame of that state: the scene following the rules, the frame built and rendered offscreen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/clock.hpp"
#include "engine/font.hpp"
#include "engine/gl/gl_scene_renderer.hpp"
#include "engine/scene3d_frame.hpp"
#include "engine/sdl/window.hpp"
#include "shell/orbit_combat.hpp"
#include "shell/orbit_depot.hpp"
#include "shell/orbit_scene.hpp"

namespace vortana {
namespace {

constexpr ImageSize VIEW{1280, 720};
constexpr int SHOTS = 48;
constexpr int PICKUPS = 20;
constexpr int ESCORTS = 4;

struct FullArena {
    std::unique_ptr<campaign> c;
    OrbitArena a;
    OrbitInput input;
};

FullArena& full_arena() {
    static FullArena* made = [] {
        auto* f = new FullArena();
        f->c = std::make_unique<campaign>(campaign::Options{81021, false, &SystemClock::instance()});
        f->c->worlds->ensure_home(*f->c);
        f->c->bots.initialized = true;
        f->c->mission_active = true;
        f->c->mission_target = -1;
        Array convoy;
        for (int i = 0; i < ESCORTS; ++i)
            convoy.push_back(Dict{{"id", 10 + i}, {"type", i == 0 ? "cargo" : "warship"},
                                  {"hp", 1.0e6}, {"max_hp", 1.0e6}, {"fuel", 5.0}});
        f->c->convoy_flights = convoy;
        OrbitArena& a = f->a;
        a.rng.seed(17);
        orbit_combat::setup(a, *f->c);
        // The third wave holds the most ships: all of them in, with the depot's two guards.
        a.wave = 3;
        a.spawned = orbit_combat::wave_count(3);
        for (std::int64_t i = 0; i < orbit_combat::wave_count(3); ++i)
            orbit_combat::spawn_enemy(a, *f->c, false);
        for (OrbitEnemy& e : a.enemies)
            e.hp = e.max_hp = 1.0e6;  // nobody dies, so every step does the same work
        // Bolts both ways across the arena, missing everyone.
        for (int i = 0; i < SHOTS; ++i) {
            const float side = static_cast<float>(i % 2 == 0 ? 1 : -1);
            const Vec3 from{side * 60.0F, 40.0F + static_cast<float>(i), -20.0F - static_cast<float>(i)};
            orbit_combat::projectile(a, from, Vec3{0, 0, -1} * 110.0F, 9.0, i % 2 == 0);
        }
        for (int i = 0; i < PICKUPS; ++i) {
            SalvagePickup p;
            p.id = a.new_id();
            p.position = {-50.0F + 5.0F * static_cast<float>(i), -30.0F, -40.0F};
            p.value = 2;
            a.pickups.push_back(p);
        }
        for (int kind : {OrbitHazard::meteor, OrbitHazard::comet, OrbitHazard::black_hole})
            orbit_combat::spawn_hazard(a, kind);
        for (int i = 0; i < 6; ++i)
            orbit_combat::explosion(a, {static_cast<float>(i) * 8.0F, 10.0F, -60.0F}, 2.0F);
        a.requests = {};
        f->input.forward = true;
        f->input.fire = true;
        return f;
    }();
    return *made;
}

void counters(benchmark::State& state, const OrbitArena& a) {
    state.counters["enemies"] = static_cast<double>(a.enemies.size());
    state.counters["shots"] = static_cast<double>(a.shots.size());
    state.counters["pickups"] = static_cast<double>(a.pickups.size());
    state.counters["hazards"] = static_cast<double>(a.hazards.size());
    state.counters["escorts"] = static_cast<double>(a.escorts.size());
}

void BM_OrbitArenaCopy(benchmark::State& state) {
    FullArena& f = full_arena();
    for (auto _ : state) {
        OrbitArena a = f.a;
        benchmark::DoNotOptimize(a.shots.data());
    }
}
BENCHMARK(BM_OrbitArenaCopy)->Unit(benchmark::kMicrosecond);

// Subtract BM_OrbitArenaCopy for the step alone.
void BM_OrbitArenaStep(benchmark::State& state) {
    FullArena& f = full_arena();
    for (auto _ : state) {
        OrbitArena a = f.a;
        orbit_combat::step(a, *f.c, f.input, 0.05);
        benchmark::DoNotOptimize(a.shots.data());
    }
    counters(state, f.a);
}
BENCHMARK(BM_OrbitArenaStep)->Unit(benchmark::kMicrosecond);

struct Rig {
    std::unique_ptr<Window> window;
    std::unique_ptr<GlSceneRenderer> renderer;
    std::shared_ptr<const Font> font;
    std::string error;
};

Rig& rig() {
    static Rig* made = [] {
        auto* r = new Rig();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        r->window = Window::create(
            {.title = "bench", .width = VIEW.width, .height = VIEW.height, .vsync = false},
            &r->error);
        if (!r->window) return r;
        r->renderer = GlSceneRenderer::create(&r->error);
        FontResult font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (font.ok()) r->font = std::move(font.font);
        return r;
    }();
    return *made;
}

std::shared_ptr<const Image> sky() {
    ImageResult loaded = Image::load_png(std::string(VORTANA_BUILD_DIR) + "/assets/space-sky.png");
    if (!loaded.ok()) return nullptr;
    return std::make_shared<const Image>(std::move(loaded.image));
}

// The scene following the rules after a step, and the frame built from it: the CPU side.
void BM_OrbitArenaSyncAndBuild(benchmark::State& state) {
    FullArena& f = full_arena();
    Pcg32 scenery(3);
    orbit_scene world(scenery, sky());
    OrbitArena a = f.a;
    world.sync(a, *f.c);
    SceneFrameBuilder builder;
    SceneFrame frame;
    for (auto _ : state) {
        world.sync(a, *f.c);
        builder.build(world, VIEW, frame);
        benchmark::DoNotOptimize(frame.opaque.data());
    }
    state.counters["instances"] = static_cast<double>(frame.instance_count());
    state.counters["batches"] = static_cast<double>(frame.opaque.size() + frame.transparent.size());
}
BENCHMARK(BM_OrbitArenaSyncAndBuild)->Unit(benchmark::kMillisecond);

void BM_OrbitArenaFrameRender(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window || !r.renderer) {
        state.SkipWithError(("no window: " + r.error).c_str());
        return;
    }
    FullArena& f = full_arena();
    Pcg32 scenery(3);
    orbit_scene world(scenery, sky());
    OrbitArena a = f.a;
    world.sync(a, *f.c);
    SceneFrameBuilder builder;
    SceneFrame frame;
    const ImageSize target = r.window->drawable_size();
    builder.build(world, target, frame);
    r.renderer->render(frame, target, r.font);  // uploads the meshes, textures and atlas
    r.window->finish_gl();
    for (auto _ : state) {
        world.sync(a, *f.c);
        builder.build(world, target, frame);
        r.renderer->render(frame, target, r.font);
        r.window->finish_gl();
    }
    state.counters["draw_calls"] = static_cast<double>(r.renderer->draw_calls());
    state.counters["instances"] = static_cast<double>(frame.instance_count());
    state.counters["labels"] = static_cast<double>(frame.labels.size());
}
BENCHMARK(BM_OrbitArenaFrameRender)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vortana
