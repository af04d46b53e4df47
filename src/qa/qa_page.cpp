/*
 * Shared steps for the preview pages: clearing the main scene, building a layer and a colony
 * screen on it, reporting, and fixing the camera. The functions keep no state of their own and
 * work on the scene, screen or PageSetup passed in.
 */
#include "qa/qa_page.hpp"

#include <cstdio>
#include <string>

#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/colony_views.hpp"
#include "engine/containers.hpp"
#include "shell/main.hpp"
#include "shell/orbit_hud.hpp"

namespace vortana::qa_page {

void clear_main(main& scene, bool testing) {
    if (testing) scene.testing_session = true;
    scene.frame_work = false;
    if (scene.main_menu) scene.main_menu->set_visible(false);
    if (Control* hangar = scene.hangar.usable()) hangar->set_visible(false);
    if (scene.hud_view) scene.hud_view->set_visible(false);
    if (Control* button = scene.space_button.usable()) button->set_visible(false);
}

CanvasLayer& layer(main& scene) {
    return scene.emplace_child<CanvasLayer>("QaPageLayer", LAYER);
}

colony_ui& colony_screen(CanvasLayer& layer, main& scene, std::shared_ptr<campaign> shown,
                         const PageSetup& setup, bool compact) {
    auto& ui = layer.emplace_child<colony_ui>(setup.art, scene.clock());
    // The menu serves as the measure of the window; without one the screen is 1280 by 720.
    const Point size = scene.main_menu ? scene.main_menu->size() : Point{1280.0F, 720.0F};
    ui.set_rect({{0.0F, 0.0F}, size});
    ui.compact_layout = compact;
    ui.views = colony_views(shown);
    ui.initialize(*shown);
    // The atlas needs the registry, the art and a map, and the map is looked for only after
    // initialize.
    if (setup.textures && setup.art && ui.map_view) ui.map_view->build_atlas(*setup.textures);
    ui.layout();
    return ui;
}

void print(const PageSetup& setup, std::string_view line) {
    if (setup.out) {
        setup.out(line);
        return;
    }
    // A string_view need not end in a null character, so its length is passed along.
    std::fprintf(stdout, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stdout);
}

void fail(const PageSetup& setup, std::string_view reason) {
    const std::string line = "QA PAGE ERROR: " + std::string(reason);
    if (setup.err) {
        setup.err(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
    if (setup.host) setup.host->quit(PAGE_FAILED_EXIT);
}

void center_map(colony_map& map, Vec2 cell) {
    map.center_on(cell);
    // Hands the map its own pan, zoom and size back as a restored camera, which is what keeps the
    // centring from being replaced in the first frame.
    map.restore_camera(map.pan, map.zoom, map.size());
}

}  // namespace vortana::qa_page
