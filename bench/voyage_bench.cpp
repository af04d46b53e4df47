// One frame of a voyage over the start colony at 1280 by 720, headless: the phase step alone
// (the transit snapshot and the banner of the outbound leg), and the whole scene's frame while
// in transit (the campaign step, the phase step, the colony screen's step) with the layered
// drawing into a null canvas.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "campaign/campaign.hpp"
#include "colony_screen/colony_art.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/translation.hpp"
#include "engine/canvas_textures.hpp"
#include "engine/control.hpp"
#include "engine/null_canvas.hpp"
#include "engine/scene_tree.hpp"
#include "shell/localization.hpp"
#include "shell/main.hpp"

namespace vortana {
namespace {

constexpr double FRAME = 1.0 / 60.0;

class VoyageMain : public main {
  public:
    using main::_advance_flight;
    using main::main;
};

// The scene on the outbound leg to the first sector world, its saves in a folder of its own.
struct Voyage {
    ManualClock clock{0, 1'800'000'000.0};
    CpuTextureRegistry textures;
    std::unique_ptr<Localization> localization;
    SceneTree tree;
    VoyageMain* scene = nullptr;

    Voyage() {
        const std::string folder = (std::filesystem::temp_directory_path() /
                                    ("vortana-voyage-bench-" + std::to_string(::getpid())))
                                       .string();
        std::filesystem::create_directories(folder);
        set_install_dir_override(folder);
        ::setenv("XDG_DATA_HOME", join_path(folder, "user").c_str(), 1);
        Localization::Options made;
        made.catalogue_path = std::string(VORTANA_SOURCE_DIR) + "/assets/i18n/en.json";
        localization = std::make_unique<Localization>(made);
        localization->settings_path = join_path(folder, "dil.cfg");
        LaunchOptions options;
        options.args = {"--script", "scripts/test_voyage_bench.json"};
        options.clock = &clock;
        options.art = std::make_shared<colony_art>(textures, VORTANA_BUILD_DIR);
        options.textures = &textures;
        options.asset_root = VORTANA_BUILD_DIR;
        scene = tree.root().add_child(std::make_unique<VoyageMain>(*localization, options));
        scene->_enter_game();
        scene->_launch_order(0, "travel", Dict{}, false);
        scene->travel_phase = "outbound";
    }
    // The leg never ends, and the five-second autosave's disk write stays out of the figure.
    void keep_going() {
        scene->travel_remaining = scene->travel_total;
        scene->save_clock = 0.0;
    }
};

void BM_VoyagePhaseStep(benchmark::State& state) {
    Voyage v;
    if (v.scene->travel_phase != "outbound") {
        state.SkipWithError("the voyage did not start");
        return;
    }
    for (auto _ : state) {
        v.keep_going();
        v.scene->_advance_flight(FRAME);
        benchmark::DoNotOptimize(v.scene->campaign->transit_snapshot.size());
    }
}
BENCHMARK(BM_VoyagePhaseStep)->Unit(benchmark::kMicrosecond);

void BM_VoyageFrame(benchmark::State& state) {
    Voyage v;
    if (v.scene->travel_phase != "outbound") {
        state.SkipWithError("the voyage did not start");
        return;
    }
    NullCanvas canvas;
    for (auto _ : state) {
        v.keep_going();
        v.clock.advance_seconds(FRAME);
        v.tree.step(FRAME);
        Control::layout_queued(v.tree.root());
        Control::draw_tree(canvas, v.tree.root());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VoyageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
