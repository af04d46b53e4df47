// The developed colony drawn through the OpenGL canvas offscreen with the generated art: the
// review picture <build>/art-review/colony-map.png, and the frame's draw calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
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

TEST(ColonyMapRender, DevelopedColonyReviewPicture) {
    const std::string root = VORTANA_BUILD_DIR;
    if (!dir_exists(join_path(root, colony_art::SHEET_FOLDER)))
        GTEST_SKIP() << root << " holds no generated art";
    FontResult font = Font::load(join_path(root, "assets/fonts/DejaVuSans.ttf"));
    if (!font.ok()) font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!font.ok()) GTEST_SKIP() << "no DejaVu Sans: " << font.error;

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = Window::create({.title = "map", .width = W, .height = H, .vsync = false}, &error);
    ASSERT_NE(window, nullptr) << error;
    auto textures = std::make_unique<GlTextureRegistry>();
    auto canvas = GlCanvas::create(*textures, &error);
    ASSERT_NE(canvas, nullptr) << error;
    {
        campaign c{campaign::Options{81021, false, &test::test_clock()}};
        const developed::Colony colony = developed::develop(c);
        auto art = std::make_shared<colony_art>(*textures, root);
        colony_map map(art);
        map.set_font(std::shared_ptr<const Font>(std::move(font.font)));
        map.campaign = &c;
        map.set_rect({{0, 0}, {W, H}});
        map.build_atlas(*textures);
        ASSERT_NE(map.atlas(), nullptr);
        map.center_on(c.colony().home_position());
        map.selected_building = colony.tech_center;
        map.selected_people = colony.builders;
        map.set_placement("house");
        map.hover = colony.preview_site;
        map.clock = 1.3;
        map.prepare_redraw();

        // The first frame also fills the glyph atlas; the second is the steady redraw.
        for (int frame = 0; frame < 2; ++frame) {
            canvas->begin_frame(window->drawable_size());
            Control::draw_tree(*canvas, map);
            canvas->end_frame();
        }
        EXPECT_LE(canvas->draw_calls(), 10U);
        EXPECT_EQ(canvas->rejected_calls(), 0U);
        std::printf("colony map frame: %zu draw calls, %zu vertices\n", canvas->draw_calls(),
                    canvas->vertex_count());
        RecordProperty("draw_calls", static_cast<int>(canvas->draw_calls()));
        RecordProperty("vertices", static_cast<int>(canvas->vertex_count()));

        const Image shot = window->read_pixels();
        ASSERT_EQ(shot.size(), (ImageSize{W, H}));
        const std::string folder = join_path(root, "art-review");
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(shot.save_png(join_path(folder, "colony-map.png"), &error)) << error;
    }
}

}  // namespace
}  // namespace vortana
