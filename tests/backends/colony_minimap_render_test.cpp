// The developed colony's map with its minimap, drawn through the OpenGL canvas offscreen: the
// review picture <build>/art-review/colony-minimap.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_minimap.hpp"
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

TEST(ColonyMinimapRender, DevelopedColonyReviewPicture) {
    const std::string root = VORTANA_BUILD_DIR;
    // The generated art is made by a separate step, so a build folder without it skips the test
    // and does not fail it.
    if (!dir_exists(join_path(root, colony_art::SHEET_FOLDER)))
        GTEST_SKIP() << root << " holds no generated art";
    // The font copied into the build folder is tried first and the system's copy second; with
    // neither, the test is skipped with the second attempt's error.
    FontResult font = Font::load(join_path(root, "assets/fonts/DejaVuSans.ttf"));
    if (!font.ok()) font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!font.ok()) GTEST_SKIP() << "no DejaVu Sans: " << font.error;

    // The final 0 keeps a value already in the environment, so a run can choose another video
    // driver. It has to be set before the window is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window =
        Window::create({.title = "minimap", .width = W, .height = H, .vsync = false}, &error);
    ASSERT_NE(window, nullptr) << error;
    // Declared after the window and before the canvas: locals are destroyed in reverse, so the
    // canvas goes first, then the registry it refers to, then the window.
    auto textures = std::make_unique<GlTextureRegistry>();
    auto canvas = GlCanvas::create(*textures, &error);
    ASSERT_NE(canvas, nullptr) << error;
    {
        campaign c{campaign::Options{81021, false, &test::test_clock()}};
        developed::develop(c);
        auto art = std::make_shared<colony_art>(*textures, root);
        colony_map map(art);
        map.set_font(std::shared_ptr<const Font>(std::move(font.font)));
        map.campaign = &c;
        map.set_rect({{0, 0}, {W, H}});
        map.build_atlas(*textures);
        map.center_on(c.colony().home_position());
        map.prepare_redraw();
        colony_minimap* mini = map.add_child(std::make_unique<colony_minimap>(test::test_clock()));
        // Host and texture registry are handed over before the loop below, which expects a valid
        // terrain texture at its end.
        mini->host = &map;
        mini->textures = textures.get();
        mini->set_rect({{W - 192, 12}, colony_minimap::SIZE});
        // The terrain is painted over several process calls. The cap stops a painter that never
        // finishes: after the 100th call ++frames reaches 100, the loop ends and the assertion
        // below fails.
        int frames = 0;
        do {
            mini->process(1.0 / 60.0);
        } while (mini->painting() && ++frames < 100);
        ASSERT_FALSE(mini->painting());
        ASSERT_TRUE(mini->terrain_texture().valid());

        for (int frame = 0; frame < 2; ++frame) {
            canvas->begin_frame(window->drawable_size());
            Control::draw_tree(*canvas, map);
            canvas->end_frame();
        }
        EXPECT_EQ(canvas->rejected_calls(), 0U);
        const Image shot = window->read_pixels();
        ASSERT_EQ(shot.size(), (ImageSize{W, H}));
        const std::string folder = join_path(root, "art-review");
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(shot.save_png(join_path(folder, "colony-minimap.png"), &error)) << error;
        // The cut starts at the minimap's own corner, (1088, 12), and is 180 by 142 pixels, so it
        // ends at x 1268, 12 pixels short of the picture's right edge.
        const Image inset = shot.crop({W - 192, 12, 180, 142});
        ASSERT_TRUE(inset.save_png(join_path(folder, "colony-minimap-inset.png"), &error)) << error;
    }
}

}  // namespace
}  // namespace vortana
