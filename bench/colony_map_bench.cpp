// The colony map over a developed colony at 1280 by 720 and zoom 1: one redraw (CPU time, and
// the draw calls and vertices a batching canvas makes of it), the same with a full bolt pool,
// the bolts' frame step in a skirmish, the hit tests under the mouse and a click replayed into
// the headless map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/laser_bursts.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "developed_colony.hpp"
#include "engine/canvas_textures.hpp"
#include "engine/font.hpp"
#include "engine/null_canvas.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

ManualClock& bench_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

// Counts what the OpenGL canvas would make of the calls: a draw call per run of one texture
// and clip (untextured shapes share its white texture, text its font atlas), and its vertices.
class BatchCounter final : public Canvas {
  public:
    std::size_t draw_calls = 0;
    std::size_t vertices = 0;

  protected:
    void do_draw_polygon(std::span<const Vec2f> points, std::span<const Color>,
                         std::span<const Vec2f>, TextureId texture) override {
        use(texture.valid() ? texture.value : WHITE);
        vertices += (points.size() - 2) * 3;
    }
    void do_draw_line(Vec2f, Vec2f, Color, float, bool) override { shape(6); }
    void do_draw_polyline(std::span<const Vec2f> points, std::span<const Color>, float,
                          bool) override {
        shape((points.size() - 1) * 6);
    }
    void do_draw_arc(Vec2f, float, float, float, int count, Color, float, bool) override {
        shape(static_cast<std::size_t>(count - 1) * 6);
    }
    void do_draw_circle(Vec2f, float radius, Color) override {
        shape(static_cast<std::size_t>(std::clamp(static_cast<int>(radius * 0.75F), 12, 128)) * 3);
    }
    void do_draw_rect(const Rect2f&, Color, bool filled, float) override { shape(filled ? 6 : 24); }
    void do_draw_texture(const TextureQuad& quad) override {
        use(quad.texture.value);
        vertices += 6;
    }
    void do_draw_string(const Font&, Vec2f, std::string_view text, float, Color,
                        const TextOutline& outline) override {
        use(FONT);
        vertices += text.size() * 6 * (outline.width > 0.0F ? 2 : 1);
    }
    void on_clip_pushed(const Rect2f&) override { last_ = NONE; }
    void on_clip_popped() override { last_ = NONE; }

  private:
    static constexpr std::uint32_t WHITE = 0xfffffff0U, FONT = 0xfffffff1U, NONE = 0;
    void shape(std::size_t n) {
        use(WHITE);
        vertices += n;
    }
    void use(std::uint32_t texture) {
        if (texture != last_) ++draw_calls;
        last_ = texture;
    }
    std::uint32_t last_ = NONE;
};

std::string asset_root() {
    // The benchmark runs from <build>/bench; the generated art lies in <build>/assets.
    for (const std::string& root : {install_dir(), join_path(install_dir(), "..")}) {
        if (dir_exists(join_path(root, colony_art::SHEET_FOLDER))) return root;
    }
    return install_dir();
}

struct Scene {
    CpuTextureRegistry textures;
    campaign c{campaign::Options{81021, false, &bench_clock()}};
    developed::Colony colony;
    std::unique_ptr<colony_map> map;

    explicit Scene(bool with_art) {
        colony = developed::develop(c);
        std::shared_ptr<colony_art> art;
        if (with_art) art = std::make_shared<colony_art>(textures, asset_root());
        map = std::make_unique<colony_map>(art);
        FontResult font = Font::load(join_path(asset_root(), "assets/fonts/DejaVuSans.ttf"));
        if (!font.ok()) font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (font.ok()) map->set_font(std::shared_ptr<const Font>(std::move(font.font)));
        map->campaign = &c;
        map->set_rect({{0, 0}, {1280, 720}});
        if (with_art) map->build_atlas(textures);
        map->center_on(c.colony().home_position());
        map->selected_building = colony.tech_center;
        map->selected_people = colony.builders;
        map->set_placement("house");
        map->hover = colony.preview_site;
        map->prepare_redraw();
    }
};

void BM_ColonyMapRedraw(benchmark::State& state) {
    Scene scene(true);
    NullCanvas canvas;
    for (auto _ : state) {
        scene.map->draw(canvas);
        benchmark::ClobberMemory();
    }
    BatchCounter counter;
    scene.map->draw(counter);
    state.counters["draw_calls"] = static_cast<double>(counter.draw_calls);
    state.counters["vertices"] = static_cast<double>(counter.vertices);
    state.counters["frames_packed"] =
        static_cast<double>(scene.map->art() && scene.map->art()->has_people());
}
BENCHMARK(BM_ColonyMapRedraw)->Unit(benchmark::kMicrosecond);

// Skirmish lines of the soldiers nearest the town's center, each at a raider to its east.
void add_skirmish(colony_model& m, std::size_t lines) {
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (!p || m.laser_lines.size() == lines) break;
        const Vec2 at = point_of(*p);
        const Array from = pair(at.x, at.y), to = pair(at.x + 5.0, at.y - 3.0);
        m.laser_lines.push_back(Array{from, to, get_int(*p, "id", -1)});
        m.hostile_laser_lines.push_back(Array{to, from, get_int(*p, "id", -1) + 100000});
    }
}

// The redraw with the bolt pool full: 160 bolts over the screen, from muzzle flash to impact.
void BM_ColonyMapRedrawWithBolts(benchmark::State& state) {
    Scene scene(true);
    laser_bursts& lasers = scene.map->links().lasers();
    const Vec2 home = scene.c.colony().home_position();
    for (std::size_t i = 0; i < laser_bursts::MAX_BOLTS; ++i) {
        const Vec2 a =
            home + Vec2{static_cast<double>(i % 16) - 8.0, static_cast<double>(i / 16) - 5.0};
        lasers.source("bolt:" + std::to_string(i), a, a + Vec2{6.0, -4.0}, 15.0, 12.0,
                      i % 2 == 0 ? "player" : "enemy", "infantry", 0.48, true);
        lasers.update(0.002, FireRecords{});
    }
    NullCanvas canvas;
    for (auto _ : state) {
        scene.map->draw(canvas);
        benchmark::ClobberMemory();
    }
    BatchCounter counter;
    scene.map->draw(counter);
    state.counters["bolts"] = static_cast<double>(lasers.bolts().size());
    state.counters["draw_calls"] = static_cast<double>(counter.draw_calls);
    state.counters["vertices"] = static_cast<double>(counter.vertices);
}
BENCHMARK(BM_ColonyMapRedrawWithBolts)->Unit(benchmark::kMicrosecond);

// The map's bolt step of one 60 Hz frame while 60 soldiers and their raiders trade fire.
void BM_ColonyMapBoltStep(benchmark::State& state) {
    Scene scene(true);
    colony_model& m = scene.c.colony();
    add_skirmish(m, 60);
    colony_map_links& links = scene.map->links();
    for (int frame = 0; frame < 120; ++frame)
        links.process(1.0 / 60.0);
    for (auto _ : state)
        links.process(1.0 / 60.0);
    state.counters["shooters"] = static_cast<double>(links.lasers().emitters().size());
    state.counters["bolts"] = static_cast<double>(links.lasers().bolts().size());
}
BENCHMARK(BM_ColonyMapBoltStep)->Unit(benchmark::kMicrosecond);

// Everything a click or an order asks of the point under the mouse, over the town's centre.
void BM_ColonyMapHitTestsUnderTheMouse(benchmark::State& state) {
    Scene scene(true);
    colony_map& map = *scene.map;
    const Point q = map.project(scene.c.colony().home_position()) - Point{0, 20};
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.building_under_mouse(q));
        benchmark::DoNotOptimize(map.person_under_mouse(q));
        benchmark::DoNotOptimize(map.enemy_under_mouse(q));
        benchmark::DoNotOptimize(map.enemy_aircraft_under_mouse(q));
        benchmark::DoNotOptimize(map.village_under_mouse(q));
        benchmark::DoNotOptimize(map.deposit_under_mouse(q));
        benchmark::DoNotOptimize(map.ship_under_mouse(q));
    }
}
BENCHMARK(BM_ColonyMapHitTestsUnderTheMouse)->Unit(benchmark::kMicrosecond);

// The building test alone, the one every click and order runs.
void BM_ColonyMapBuildingUnderTheMouse(benchmark::State& state) {
    Scene scene(true);
    const Point q = scene.map->project(scene.c.colony().home_position()) - Point{0, 20};
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.map->building_under_mouse(q));
}
BENCHMARK(BM_ColonyMapBuildingUnderTheMouse)->Unit(benchmark::kMicrosecond);

// The room's replay of a "map" command: a press and a release at the projected point.
void BM_HeadlessMapReplayedClick(benchmark::State& state) {
    Scene scene(false);
    colony_map& map = *scene.map;
    map.set_placement({});
    const Point q = map.project({24.0, 21.0});
    for (auto _ : state) {
        map.handle_input(mouse_press(q));
        map.handle_input(mouse_release(q));
    }
}
BENCHMARK(BM_HeadlessMapReplayedClick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
