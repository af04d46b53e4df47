// What the colony review pictures share: the generated art's folder, DejaVu Sans, an offscreen
// 1280 by 720 window with its GL canvas, and a shot that draws a tree and saves it under
// <build>/art-review.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "colony_screen/colony_art.hpp"
#include "core/files.hpp"
#include "engine/control.hpp"
#include "engine/font.hpp"
#include "engine/gl/gl_canvas.hpp"
#include "engine/gl/gl_textures.hpp"
#include "engine/sdl/window.hpp"

namespace vortana::test {

class ReviewRig {
  public:
    static constexpr int W = 1280;
    static constexpr int H = 720;

    const std::string root = VORTANA_BUILD_DIR;
    std::shared_ptr<const Font> font;
    std::unique_ptr<Window> window;
    std::unique_ptr<GlTextureRegistry> textures;
    std::unique_ptr<GlCanvas> canvas;
    std::string error;

    // Why the pictures cannot be made on this machine (the caller skips), or empty.
    std::string missing() {
        if (!dir_exists(join_path(root, colony_art::SHEET_FOLDER)))
            return root + " holds no generated art";
        FontResult loaded = Font::load(join_path(root, "assets/fonts/DejaVuSans.ttf"));
        if (!loaded.ok()) loaded = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (!loaded.ok()) return "no DejaVu Sans: " + loaded.error;
        font = std::shared_ptr<const Font>(std::move(loaded.font));
        return {};
    }

    // Call under ASSERT_NO_FATAL_FAILURE.
    void open(const char* title) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = Window::create({.title = title, .width = W, .height = H, .vsync = false}, &error);
        ASSERT_NE(window, nullptr) << error;
        textures = std::make_unique<GlTextureRegistry>();
        canvas = GlCanvas::create(*textures, &error);
        ASSERT_NE(canvas, nullptr) << error;
    }

    // Draws the tree twice (the first frame also fills the glyph atlas), so the canvas's counts
    // are the steady redraw's.
    void draw(Node& tree) {
        for (int frame = 0; frame < 2; ++frame) {
            canvas->begin_frame(window->drawable_size());
            Control::draw_tree(*canvas, tree);
            canvas->end_frame();
        }
        EXPECT_EQ(canvas->rejected_calls(), 0U);
    }

    // Saves what the window shows as art-review/<name>; call under ASSERT_NO_FATAL_FAILURE.
    void save(const std::string& name, Image* shot = nullptr) {
        Image pixels = window->read_pixels();
        ASSERT_EQ(pixels.size(), (ImageSize{W, H}));
        const std::string folder = join_path(root, "art-review");
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(pixels.save_png(join_path(folder, name), &error)) << error;
        if (shot) *shot = std::move(pixels);
    }
};

}  // namespace vortana::test
