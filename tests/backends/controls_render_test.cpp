// Real controls laid out and drawn through the OpenGL canvas offscreen, then read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/containers.hpp"
#include "engine/font.hpp"
#include "engine/gl/gl_canvas.hpp"
#include "engine/gl/gl_textures.hpp"
#include "engine/sdl/window.hpp"
#include "engine/widgets.hpp"

namespace vortana {
namespace {

constexpr int W = 320;
constexpr int H = 200;

// A textured square; no widget draws an arbitrary polygon, so the test brings its own.
class TexturedQuad : public Control {
  public:
    // The id is only held here; the texture must stay registered for as long as the quad is drawn.
    explicit TexturedQuad(TextureId texture) : Control("quad"), texture_(texture) {}
    void draw(Canvas& canvas) const override {
        const Rect& r = rect();
        // Corners run top left, top right, bottom right, bottom left, and the uvs below follow the
        // same order. Changing one list alone would mirror or twist the picture, and the red and
        // green samples would change places.
        const Vec2f points[] = {{r.position.x, r.position.y},
                                {r.position.x + r.size.x, r.position.y},
                                {r.position.x + r.size.x, r.position.y + r.size.y},
                                {r.position.x, r.position.y + r.size.y}};
        const Vec2f uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        canvas.draw_colored_polygon(points, Color::white(), uvs, texture_);
    }

  private:
    TextureId texture_;
};

// Compares channel by channel and ignores alpha. The tolerance is inclusive: with the default 6, a
// red of 46 matches a wanted 40 and 47 does not.
bool near(Rgba8 got, Rgba8 want, int tolerance = 6) {
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b);
}

std::string describe(Rgba8 p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

// Counts near-white pixels, which here means caption text. All three channels must exceed 220, so
// the yellow bar fill (250, 200, 0) does not count. The right and bottom edges are excluded, and
// the rect must lie inside the image because pixels are read without a bounds check here.
int count_bright(const Image& image, const Rect& r) {
    int n = 0;
    for (auto y = static_cast<int>(r.position.y); y < static_cast<int>(r.position.y + r.size.y);
         ++y) {
        for (auto x = static_cast<int>(r.position.x); x < static_cast<int>(r.position.x + r.size.x);
             ++x) {
            const Rgba8 p = image.pixel(x, y);
            if (p.r > 220 && p.g > 220 && p.b > 220) ++n;
        }
    }
    return n;
}

TEST(ControlsRender, ScreenOfRealControlsDrawsWhereLaidOut) {
    const std::string font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FontResult font = Font::load(font_path);
    // The later checks count caption pixels, so a missing font fails this test outright.
    ASSERT_TRUE(font.ok()) << "no DejaVu Sans: " << font.error;

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window =
        Window::create({.title = "controls", .width = W, .height = H, .vsync = false}, &error);
    ASSERT_NE(window, nullptr) << error;
    auto textures = std::make_unique<GlTextureRegistry>();
    auto canvas = GlCanvas::create(*textures, &error);
    ASSERT_NE(canvas, nullptr) << error;
    // The default font is shared by controls beyond this test, so it is cleared again once the
    // picture has been read. The move leaves font.font empty.
    Control::set_default_font(std::shared_ptr<const Font>(std::move(font.font)));

    Image red_green(2, 1);
    red_green.set_pixel(0, 0, {255, 0, 0, 255});
    red_green.set_pixel(1, 0, {0, 255, 0, 255});
    // Without smoothing the two texels keep a hard border. On the 80 pixel wide quad at x 230 the
    // red half covers 230 to 269 and the green half 270 to 309.
    const TextureId texture = textures->create(red_green, {.smooth = false});

    const Rgba8 panel_colour{40, 60, 120, 255};
    Panel root("root", Color::from_rgba8(panel_colour));
    root.set_rect({{0, 0}, {W, H}});
    auto& label = root.emplace_child<Label>("label", "Merhaba");
    label.set_font_size(28);
    label.set_outline({.width = 2.0F, .color = Color::black()});
    label.set_rect({{10, 10}, {150, 40}});
    auto& buttons = root.emplace_child<VBox>("buttons");
    buttons.set_rect({{180, 10}, {120, 70}});
    buttons.emplace_child<Button>("ok", "Tamam");
    auto& off = buttons.emplace_child<Button>("off", "Kapalı");
    // Disabled so that its face differs from the enabled button's; the two faces are compared
    // further down.
    off.set_disabled(true);
    auto& bar = root.emplace_child<ProgressBar>("bar");
    // The bar starts at x 10 and is 200 wide, so a value of 50 should end the fill at 10 + 100 =
    // 110. The samples at x 105 and x 150 lie on either side of that edge.
    bar.set_value(50);
    const Rgba8 fill_colour{250, 200, 0, 255};
    bar.set_fill_color(Color::from_rgba8(fill_colour));
    bar.set_rect({{10, 100}, {200, 20}});
    root.emplace_child<TexturedQuad>(texture).set_rect({{230, 120}, {80, 40}});
    root.queue_layout();
    // The box gives its buttons their rects during this pass. It must run before drawing, and
    // before the checks below read those rects.
    Control::layout_queued(root);

    canvas->begin_frame(window->drawable_size());
    Control::draw_tree(*canvas, root);
    canvas->end_frame();
    const Image shot = window->read_pixels();
    ASSERT_EQ(shot.size(), (ImageSize{W, H}));
    Control::set_default_font(nullptr);

    // Sample points are picked well inside flat areas, away from edges and text, so that small
    // rasterising differences between drivers do not matter.
    const struct {
        int x, y;
        Rgba8 want;
        const char* what;
    } cases[] = {
        {5, 190, panel_colour, "panel"},
        {20, 110, fill_colour, "progress fill"},
        {105, 110, fill_colour, "fill up to half"},
        {240, 140, {255, 0, 0, 255}, "texture left texel"},
        {300, 140, {0, 255, 0, 255}, "texture right texel"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(near(shot.pixel(c.x, c.y), c.want))
            << c.what << " at (" << c.x << ", " << c.y << "): " << describe(shot.pixel(c.x, c.y));
    }
    // In a negative check a larger tolerance is the stricter one: here some channel must differ
    // from the fill by more than 40. The next line uses 2, since the empty part need only be
    // distinguishable from the panel.
    EXPECT_FALSE(near(shot.pixel(150, 110), fill_colour, 40)) << "fill past half";
    EXPECT_FALSE(near(shot.pixel(150, 110), panel_colour, 2)) << "the bar's empty part";

    // Buttons stacked by the box: the second sits below the first and draws another face.
    auto* ok = dynamic_cast<Button*>(buttons.child(0));
    ASSERT_NE(ok, nullptr);
    ASSERT_LT(ok->rect().position.y + ok->rect().size.y, off.rect().position.y);
    // Both faces are sampled at the same offset, 2 pixels in from the button's top left corner, so
    // the comparison is between like places.
    const Rgba8 ok_face = shot.pixel(static_cast<int>(ok->rect().position.x) + 2,
                                     static_cast<int>(ok->rect().position.y) + 2);
    const Rgba8 off_face = shot.pixel(static_cast<int>(off.rect().position.x) + 2,
                                      static_cast<int>(off.rect().position.y) + 2);
    EXPECT_FALSE(near(ok_face, panel_colour, 2)) << describe(ok_face);
    EXPECT_FALSE(near(ok_face, off_face, 2)) << describe(ok_face) << " vs " << describe(off_face);
    EXPECT_GT(count_bright(shot, ok->rect()), 20);  // the white caption

    // Text inside the label's rect, outlined in black, and none in the panel below it.
    EXPECT_GT(count_bright(shot, label.rect()), 40);
    // The loops cover the label's rect, x 10 to 159 and y 10 to 49. The panel behind it has a blue
    // of 120 and the text is bright, so pixels this dark can only come from the outline.
    int dark = 0;
    for (int y = 10; y < 50; ++y) {
        for (int x = 10; x < 160; ++x) {
            const Rgba8 p = shot.pixel(x, y);
            if (p.r < 20 && p.g < 20 && p.b < 20) ++dark;
        }
    }
    EXPECT_GT(dark, 20);
    // The strip from y 60 to 89 lies between the label's end at 50 and the bar's start at 100; a
    // bright pixel there would be text drawn outside its rect.
    EXPECT_EQ(count_bright(shot, {{10, 60}, {150, 30}}), 0);

    // The screenshot is kept as a review picture of the controls.
    const std::filesystem::path folder = std::filesystem::path(VORTANA_BUILD_DIR) / "art-review";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "controls.png";
    ASSERT_TRUE(window->save_screenshot(file.string(), &error)) << error;
    // Reading the file back checks the saved picture itself: its size, and one fill pixel to show
    // that the colour channels kept their order.
    ImageResult loaded = Image::load_png(file.string());
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.image.size(), (ImageSize{W, H}));
    EXPECT_TRUE(near(loaded.image.pixel(20, 110), fill_colour));
}

}  // namespace
}  // namespace vortana
