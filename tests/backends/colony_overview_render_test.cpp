// The developed colony's screen with the overview drawer open and the map's minimap, drawn
// through the OpenGL canvas offscreen: the review pictures <build>/art-review/colony-overview.png,
// colony-overview-lists.png (the drawer scrolled to its end) and colony-minimap.png (the minimap
// alone).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_minimap.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/files.hpp"
#include "developed_colony.hpp"
#include "engine/font.hpp"
#include "engine/gl/gl_canvas.hpp"
#include "engine/gl/gl_textures.hpp"
#include "engine/sdl/window.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

constexpr int W = 1280;
constexpr int H = 720;

TEST(ColonyOverviewRender, DrawerOpenWithTheMinimap) {
    const std::string root = VORTANA_BUILD_DIR;
    if (!dir_exists(join_path(root, colony_art::SHEET_FOLDER)))
        GTEST_SKIP() << root << " holds no generated art";
    FontResult font = Font::load(join_path(root, "assets/fonts/DejaVuSans.ttf"));
    if (!font.ok()) font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!font.ok()) GTEST_SKIP() << "no DejaVu Sans: " << font.error;

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window =
        Window::create({.title = "overview", .width = W, .height = H, .vsync = false}, &error);
    ASSERT_NE(window, nullptr) << error;
    auto textures = std::make_unique<GlTextureRegistry>();
    auto canvas = GlCanvas::create(*textures, &error);
    ASSERT_NE(canvas, nullptr) << error;
    Control::set_default_font(std::shared_ptr<const Font>(std::move(font.font)));
    {
        campaign c{campaign::Options{81021, false, &test::test_clock()}};
        developed::develop(c);
        auto art = std::make_shared<colony_art>(*textures, root);
        colony_ui ui(art, test::test_clock());
        ui.set_rect({{0, 0}, {W, H}});
        ui.initialize(c);
        ui.map_view->build_atlas(*textures);
        ui.toggle_overview();
        ui.process(0.2);
        // Wrapping rows report their height for the width of the previous pass.
        ui.layout();
        ui.layout();
        ui.map_view->center_on(c.colony().home_position());
        colony_minimap& mini = *ui.map_view->minimap;
        int frames = 0;
        do {
            mini.process(1.0 / 60.0);
        } while (mini.painting() && ++frames < 100);
        ASSERT_FALSE(mini.painting());
        ASSERT_TRUE(mini.terrain_texture().valid());
        mini.redraw();
        ui.map_view->prepare_redraw();

        const std::string folder = join_path(root, "art-review");
        std::filesystem::create_directories(folder);
        Image shot;
        const auto shoot = [&](const char* name) {
            for (int frame = 0; frame < 2; ++frame) {
                canvas->begin_frame(window->drawable_size());
                Control::draw_tree(*canvas, ui);
                canvas->end_frame();
            }
            EXPECT_EQ(canvas->rejected_calls(), 0U);
            shot = window->read_pixels();
            ASSERT_EQ(shot.size(), (ImageSize{W, H}));
            ASSERT_TRUE(shot.save_png(join_path(folder, name), &error)) << error;
        };
        shoot("colony-overview.png");
        const Rect at = mini.rect();
        const Image inset = shot.crop({static_cast<int>(at.left()), static_cast<int>(at.top()),
                                       static_cast<int>(at.size.x), static_cast<int>(at.size.y)});
        ASSERT_TRUE(inset.save_png(join_path(folder, "colony-minimap.png"), &error)) << error;

        // The drawer scrolled to its end: the lists, the ship line and the ship builds.
        auto* scroll = dynamic_cast<ScrollBox*>(ui.overview_drawer->children().front());
        ASSERT_NE(scroll, nullptr);
        scroll->set_offset({0.0F, scroll->max_offset().y});
        ui.layout();
        shoot("colony-overview-lists.png");
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
