// The client program offscreen (Mesa): start-up to the first drawn frame of the colony screen,
// and one frame of its loop over the developed campaign, with the OpenGL work finished and
// also headless (the scene's step and the layered drawing into a null canvas).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/client.hpp"
#include "campaign/campaign.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "developed_colony.hpp"
#include "engine/null_canvas.hpp"
#include "engine/scene_tree.hpp"
#include "engine/sdl/window.hpp"
#include "shell/localization.hpp"

namespace vortana {
namespace {

// A folder of its own for the saves and the script, with the build's assets beside it.
struct Ground {
    std::string folder;
    std::string script;
    std::unique_ptr<Window> keeper;
};

// Made once and kept to the end of the process: one window stays open so that Mesa is not
// unloaded between clients (its kept blocks would reach the leak checker).
Ground& ground() {
    static Ground* made = [] {
        auto* g = new Ground();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        g->folder = (std::filesystem::temp_directory_path() /
                     ("vortana-client-bench-" + std::to_string(::getpid())))
                        .string();
        std::filesystem::create_directories(g->folder);
        set_install_dir_override(g->folder);
        g->script = join_path(g->folder, "test_bench_start.txt");
        write_file_atomic(g->script, "new_campaign 3\n");
        g->keeper = Window::create({.title = "keeper", .width = 64, .height = 64, .vsync = false});
        return g;
    }();
    return *made;
}

ClientOptions options() {
    ClientOptions o;
    o.args = {"--script", ground().script};
    o.asset_root = VORTANA_BUILD_DIR;
    o.vsync = false;
    return o;
}

bool colony_shown(client& c) {
    const colony_ui* ui = c.scene().hangar.usable();
    return ui && ui->is_visible() && !c.scene().menu_shown();
}

void BM_ClientStartToFirstColonyFrame(benchmark::State& state) {
    Ground& g = ground();
    for (auto _ : state) {
        std::filesystem::remove(join_path(g.folder, "Kayitlar/bootstrap-test_bench_start.json"));
        std::string error;
        auto game = client::start(options(), &error);
        if (!game) {
            state.SkipWithError(error.c_str());
            return;
        }
        while (!colony_shown(*game) && game->frame()) {
        }
        // The frame that shows the colony screen for the first time.
        game->frame();
        game->window().finish_gl();
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClientStartToFirstColonyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The client kept for the frame benchmarks, on the developed campaign's colony screen.
client* developed_client() {
    static client* made = [] {
        std::string error;
        auto game = client::start(options(), &error);
        if (!game) return static_cast<client*>(nullptr);
        main& scene = game->scene();
        auto developed = std::make_shared<campaign>(campaign::Options{81021, false, nullptr});
        developed::develop(*developed);
        scene.campaign = developed;
        scene._refresh_surface();
        scene.main_menu->set_visible(false);
        for (int i = 0; i < 3; ++i)
            game->frame();
        return game.release();
    }();
    return made;
}

void BM_ClientFrameDevelopedColony(benchmark::State& state) {
    client* game = developed_client();
    if (!game) {
        state.SkipWithError("no offscreen window");
        return;
    }
    for (auto _ : state) {
        game->frame();
        game->window().finish_gl();
    }
}
BENCHMARK(BM_ClientFrameDevelopedColony)->Unit(benchmark::kMicrosecond);

// The same frame without the GPU: the scene's step (the campaign's one included), the layout
// and every control drawn into a null canvas.
void BM_SceneFrameDevelopedColonyHeadless(benchmark::State& state) {
    ground();
    Localization::Options language;
    language.catalogue_path = std::string(VORTANA_SOURCE_DIR) + "/assets/i18n/en.json";
    Localization localization(language);
    SceneTree tree;
    LaunchOptions launch;
    launch.args = {"--script", ground().script};
    auto& scene = *tree.root().add_child(std::make_unique<main>(localization, launch));
    auto developed = std::make_shared<campaign>(campaign::Options{81021, false, nullptr});
    developed::develop(*developed);
    scene.campaign = developed;
    scene._refresh_surface();
    scene.main_menu->set_visible(false);
    NullCanvas canvas;
    for (int i = 0; i < 3; ++i)
        tree.step(1.0 / 60.0);
    for (auto _ : state) {
        tree.step(1.0 / 60.0);
        lay_out_scene(tree.root());
        draw_scene(canvas, tree);
    }
}
BENCHMARK(BM_SceneFrameDevelopedColonyHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
