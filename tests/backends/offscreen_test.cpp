// The SDL window and the OpenGL canvas drawn offscreen (Mesa) and read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/font.hpp"
#include "engine/gl/gl_canvas.hpp"
#include "engine/gl/gl_textures.hpp"
#include "engine/sdl/window.hpp"

namespace vortana {
namespace {

// Opens an SDL window on the offscreen video driver, draws into it through the OpenGL canvas and
// checks the result. The fixture builds window, texture registry and canvas in that order for each
// of its tests and drops them in reverse. Drawing tests issue calls between begin_frame and
// end_frame, then look at pixels read back from the window or at the canvas's counters. Event
// tests push raw SDL events into the queue and check what poll_events makes of them. The last two
// tests need no window: they check which addresses count as web links and how scancodes map to
// keys.
constexpr int W = 320;
// The pixel probes and the finger positions in the tests are worked out for 320 by 200, so a
// change of either number means working them out again.
constexpr int H = 200;

// Shared setup for the tests that need a window. A failed assertion in SetUp skips the test body,
// but TearDown still runs, and resetting the pointers that were never filled does nothing.
class Offscreen : public ::testing::Test {
  protected:
    void SetUp() override {
        // The last argument 0 keeps a driver the caller has already chosen. SDL reads the variable
        // when video starts, so it must be set before the window is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);  // also when run by hand
        std::string error;
        window_ =
            Window::create({.title = "test", .width = W, .height = H, .vsync = false}, &error);
        ASSERT_NE(window_, nullptr) << error;
        // The textures live in the window's OpenGL context, so the window has to exist first; the
        // canvas in turn is built on this registry.
        textures_ = std::make_unique<GlTextureRegistry>();
        canvas_ = GlCanvas::create(*textures_, &error);
        ASSERT_NE(canvas_, nullptr) << error;
    }
    void TearDown() override {
        // Reverse order of creation: the canvas uses the registry, and both need the window's
        // context while they free their OpenGL objects.
        canvas_.reset();
        textures_.reset();
        window_.reset();
    }

    // 8x8 pixels in 4x4 cells: white at the top left, green beside it.
    TextureId checker() {
        Image image(8, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Integer division gives the cell: pixel (4, 0) is in cell (1, 0), the sum 1 is
                // odd, so it is green; pixel (4, 4) is in cell (1, 1), the sum is 2, so it is
                // white.
                const bool white = ((x / 4) + (y / 4)) % 2 == 0;
                image.set_pixel(x, y, white ? Rgba8{255, 255, 255, 255} : Rgba8{0, 200, 0, 255});
            }
        }
        // Without smoothing the cells keep hard edges when enlarged, and a probe inside a cell
        // reads its plain colour.
        return textures_->create(image, {.smooth = false});
    }

    std::unique_ptr<Window> window_;
    std::unique_ptr<GlTextureRegistry> textures_;
    std::unique_ptr<GlCanvas> canvas_;
};

// Compares red, green and blue, each within the tolerance in steps of 0 to 255. Alpha is not
// compared.
void expect_near(const Image& image, int x, int y, Rgba8 want, int tolerance = 6) {
    const Rgba8 got = image.pixel(x, y);
    // Taking the channels as int lets the difference go below zero before abs.
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    EXPECT_TRUE(close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b))
        << "at (" << x << ", " << y << "): got " << int(got.r) << "," << int(got.g) << ","
        << int(got.b) << " want " << int(want.r) << "," << int(want.g) << "," << int(want.b);
}

const Rgba8 BACKGROUND{20, 30, 60, 255};

TEST_F(Offscreen, DrawsPanelTexturedPolygonClipAndTransform) {
    canvas_->begin_frame(window_->drawable_size(), Color::from_rgba8(BACKGROUND));
    canvas_->draw_rect({{10, 10}, {100, 60}}, Color::from_rgba8({200, 40, 40, 255}));
    // Half-transparent blue over the panel's right half: straight alpha blending.
    canvas_->draw_rect({{60, 10}, {50, 60}}, Color{0.0F, 0.0F, 1.0F, 0.5F});
    // The 8 by 8 image is stretched over 80 by 80 pixels, so each cell covers 40: cell (1, 0)
    // fills x 190 to 230 and y 20 to 60, where the probe at (200, 30) lands.
    const TextureId tex = checker();
    const Vec2f quad[] = {{150, 20}, {230, 20}, {230, 100}, {150, 100}};
    const Vec2f uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    canvas_->draw_colored_polygon(quad, Color::white(), uvs, tex);
    // A concave L whose notch must stay empty.
    const Vec2f ell[] = {{250, 20}, {310, 20}, {310, 40}, {270, 40}, {270, 100}, {250, 100}};
    canvas_->draw_colored_polygon(ell, Color::from_rgba8({250, 200, 0, 255}));
    // Clipped to its left half.
    canvas_->push_clip_rect({{10, 120}, {50, 60}});
    // The clip ends at x = 60 while the rectangle runs to 110, so (30, 150) is painted and (90,
    // 150) keeps the background.
    canvas_->draw_rect({{10, 120}, {100, 60}}, Color::from_rgba8({0, 220, 220, 255}));
    canvas_->pop_clip_rect();
    // Drawn through a translation.
    canvas_->push_transform(Transform2f::translation({150, 120}));
    // The translation puts the centre at (170, 140). With radius 15 the edge is at x = 185, and
    // the probe at 188 is just outside.
    canvas_->draw_circle({20, 20}, 15, Color::from_rgba8({255, 0, 255, 255}));
    canvas_->pop_transform();
    canvas_->end_frame();
    const Image shot = window_->read_pixels();
    ASSERT_EQ(shot.size(), (ImageSize{W, H}));

    expect_near(shot, 5, 5, BACKGROUND);
    expect_near(shot, 30, 40, {200, 40, 40, 255});
    // Half of (200, 40, 40) plus half of (0, 0, 255) is (100, 20, 147.5), rounded here to 148.
    expect_near(shot, 90, 40, {100, 20, 148, 255});
    expect_near(shot, 160, 30, {255, 255, 255, 255});  // cell (0, 0)
    expect_near(shot, 200, 30, {0, 200, 0, 255});      // cell (1, 0)
    expect_near(shot, 160, 70, {0, 200, 0, 255});      // cell (0, 1)
    expect_near(shot, 220, 90, {255, 255, 255, 255});  // cell (1, 1)
    expect_near(shot, 255, 90, {250, 200, 0, 255});
    expect_near(shot, 300, 30, {250, 200, 0, 255});
    expect_near(shot, 295, 80, BACKGROUND);  // the notch
    expect_near(shot, 30, 150, {0, 220, 220, 255});
    expect_near(shot, 90, 150, BACKGROUND);  // clipped away
    expect_near(shot, 170, 140, {255, 0, 255, 255});
    expect_near(shot, 20, 140, {0, 220, 220, 255});
    expect_near(shot, 150 + 20 + 18, 140, BACKGROUND);  // outside the circle
}

TEST_F(Offscreen, OutlinedTextShowsFillAndOutline) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FontResult font = Font::load(path);
    // A missing font fails the test; it is not skipped.
    ASSERT_TRUE(font.ok()) << "no DejaVu Sans: " << font.error;
    canvas_->begin_frame(window_->drawable_size(), Color{0.5F, 0.5F, 0.5F, 1.0F});
    canvas_->draw_string(*font.font, {20, 80}, "WWŞ", 48, Color::white(),
                         {.width = 3.0F, .color = Color::black()});
    // Letters sorting before the first line's grow the glyph atlas mid-frame and move its glyphs;
    // the first line must keep them.
    canvas_->draw_string(*font.font, {20, 170}, "AIĞ", 48, Color::white(),
                         {.width = 3.0F, .color = Color::black()});
    canvas_->end_frame();
    const Image shot = window_->read_pixels();
    // The baselines are at y = 80 and y = 170, so the 60 rows from 30 and from 120 each hold one
    // line of text and nothing of the other.
    for (const int top : {30, 120}) {
        int white = 0;
        int black = 0;
        for (int y = top; y < top + 60; ++y) {
            for (int x = 10; x < 150; ++x) {
                const Rgba8 p = shot.pixel(x, y);
                // The tight limits count pure fill and pure outline. Blended edge pixels and the
                // grey background fall into neither count.
                if (p.r > 240 && p.g > 240 && p.b > 240) ++white;
                if (p.r < 15 && p.g < 15 && p.b < 15) ++black;
            }
        }
        EXPECT_GT(white, 200) << "line at " << top;
        EXPECT_GT(black, 100) << "line at " << top;
    }
    expect_near(shot, 5, 5, {128, 128, 128, 255});
    expect_near(shot, 250, 60, {128, 128, 128, 255});

    // The same first line again, now from the grown atlas, must look the same.
    canvas_->begin_frame(window_->drawable_size(), Color{0.5F, 0.5F, 0.5F, 1.0F});
    canvas_->draw_string(*font.font, {20, 80}, "WWŞ", 48, Color::white(),
                         {.width = 3.0F, .color = Color::black()});
    canvas_->end_frame();
    const Image again = window_->read_pixels();
    int differing = 0;
    // The top 100 rows hold the first line only. The second line is not drawn in this frame, so
    // comparing further down would count its letters as differences.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < W; ++x) {
            const Rgba8 a = shot.pixel(x, y);
            const Rgba8 b = again.pixel(x, y);
            // Text, outline and background are all shades of grey, so red and green are enough to
            // notice a change.
            if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8) ++differing;
        }
    }
    EXPECT_LE(differing, 10);
}

TEST_F(Offscreen, BatchesByTextureAndClip) {
    const TextureId tex = checker();
    canvas_->begin_frame(window_->drawable_size());
    for (int i = 0; i < 5000; ++i) {
        // Up to 300 squares in a row, then 10 pixels down. The last one, number 4999, is in row 16
        // at y = 160.
        const auto x = static_cast<float>(i % 300);
        const auto y = static_cast<float>((i / 300) * 10 % 190);
        canvas_->draw_texture_rect(tex, {{x, y}, {8, 8}});
    }
    canvas_->end_frame();
    // One texture and one clip should need very few calls; the bound leaves room for the batch to
    // be split. Each rectangle is two triangles, so six vertices.
    EXPECT_LE(canvas_->draw_calls(), 10U);
    EXPECT_EQ(canvas_->vertex_count(), 5000U * 6U);

    // Each change of texture or clip costs a call; going back to the same state does too.
    const TextureId other = checker();
    canvas_->begin_frame(window_->drawable_size());
    for (int i = 0; i < 4; ++i)
        canvas_->draw_texture_rect(i % 2 == 0 ? tex : other, {{0, 0}, {8, 8}});
    canvas_->push_clip_rect({{0, 0}, {50, 50}});
    canvas_->draw_texture_rect(other, {{0, 0}, {8, 8}});
    canvas_->draw_texture_rect(other, {{10, 0}, {8, 8}});
    canvas_->pop_clip_rect();
    canvas_->end_frame();
    // Four calls for the alternating textures and one for the clipped pair. The last unclipped
    // rectangle already used the same texture, so the clip alone forces the fifth call, and the
    // two rectangles inside it share that call.
    EXPECT_EQ(canvas_->draw_calls(), 5U);

    // A released texture draws nothing instead of binding a dead name.
    ASSERT_TRUE(textures_->release(other));
    canvas_->begin_frame(window_->drawable_size());
    canvas_->draw_texture_rect(other, {{0, 0}, {8, 8}});
    canvas_->end_frame();
    EXPECT_EQ(canvas_->draw_calls(), 0U);
}

TEST_F(Offscreen, TextureRegistryKeepsSizesAndForgetsReleased) {
    // An image without pixels is refused and gives an invalid id.
    EXPECT_FALSE(textures_->create(Image()).valid());
    const TextureId id = textures_->create(Image(4, 2, {1, 2, 3, 4}));
    ASSERT_TRUE(id.valid());
    EXPECT_EQ(textures_->size(id), (ImageSize{4, 2}));
    // An update may change the size; the id stays the same.
    EXPECT_TRUE(textures_->update(id, Image(3, 5)));
    EXPECT_EQ(textures_->size(id), (ImageSize{3, 5}));
    // An empty image is refused here as well, this time with false.
    EXPECT_FALSE(textures_->update(id, Image()));
    EXPECT_TRUE(textures_->release(id));
    EXPECT_FALSE(textures_->contains(id));
    // Releasing twice is reported as false, and asking for the size of a released id gives the
    // empty size.
    EXPECT_FALSE(textures_->release(id));
    EXPECT_EQ(textures_->size(id), (ImageSize{}));
    EXPECT_NE(textures_->create(Image(1, 1)).value, id.value);  // ids are not reused
}

// SDL copies the event into its queue, so passing the local copy is enough. It returns 1 when the
// event was queued, 0 when a filter dropped it and a negative number on error. A failed assertion
// leaves only this helper, not the test that called it.
void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST_F(Offscreen, TranslatesPlatformEvents) {
    // Creating the window queues events of its own. They are pumped in and thrown away, or they
    // would be counted with the ones pushed below.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_0;
    e.key.keysym.mod = KMOD_LSHIFT;
    e.key.repeat = 1;
    push(e);
    // SDL_Event is a union, so it is cleared before reuse; otherwise fields of the key event would
    // linger in the text event.
    e = {};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "ş");
    push(e);
    // Two fingers: ids are platform numbers, ours are slots; a lifted finger frees its slot.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event f{};
        f.type = type;
        f.tfinger.fingerId = id;
        f.tfinger.x = x;
        f.tfinger.y = y;
        return f;
    };
    // Step by step: 1001 takes slot 0 and 77 takes slot 1; lifting 1001 frees slot 0, which finger
    // 5 then gets; the motion of 77 still reports slot 1.
    push(finger(SDL_FINGERDOWN, 1001, 0.5F, 0.5F));
    push(finger(SDL_FINGERDOWN, 77, 0.25F, 0.0F));
    push(finger(SDL_FINGERUP, 1001, 0.5F, 0.5F));
    push(finger(SDL_FINGERDOWN, 5, 0.0F, 1.0F));
    push(finger(SDL_FINGERMOTION, 77, 0.5F, 0.0F));
    e = {};
    e.type = SDL_QUIT;
    push(e);

    const std::vector<InputEvent> events = window_->poll_events();
    // Eight events went in. The quit request is not handed out as an input event but sets the flag
    // checked at the end, so seven remain.
    ASSERT_EQ(events.size(), 7U);
    const auto* key = events[0].as<KeyEvent>();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->key, KeyCode::digit_0);
    EXPECT_TRUE(key->echo);
    EXPECT_TRUE(key->modifiers.shift);
    ASSERT_NE(events[1].as<TextEvent>(), nullptr);
    EXPECT_EQ(events[1].as<TextEvent>()->text, "ş");
    const auto* t0 = events[2].as<TouchEvent>();
    const auto* t1 = events[3].as<TouchEvent>();
    const auto* up = events[4].as<TouchEvent>();
    const auto* t2 = events[5].as<TouchEvent>();
    const auto* drag = events[6].as<DragEvent>();
    // as gives null when the event is of another kind, so all five are checked before they are
    // read.
    ASSERT_TRUE(t0 && t1 && up && t2 && drag);
    EXPECT_EQ(t0->finger, 0);
    // The fraction times the window size: 0.5 of 320 is 160 and 0.5 of 200 is 100.
    EXPECT_FLOAT_EQ(t0->position.x, 160.0F);
    EXPECT_FLOAT_EQ(t0->position.y, 100.0F);
    EXPECT_EQ(t1->finger, 1);
    EXPECT_EQ(up->finger, 0);
    EXPECT_FALSE(up->pressed);
    EXPECT_EQ(t2->finger, 0);  // the freed slot
    EXPECT_FLOAT_EQ(t2->position.y, 200.0F);
    EXPECT_EQ(drag->finger, 1);
    EXPECT_FLOAT_EQ(drag->position.x, 160.0F);
    EXPECT_TRUE(window_->quit_requested());
}

TEST_F(Offscreen, FingersHeldWhenFocusIsLostAreReleasedAsCancelled) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 9;
    f.tfinger.x = 0.5F;
    f.tfinger.y = 0.5F;
    push(f);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(focus);
    f.type = SDL_FINGERUP;  // too late: the finger is already released
    push(f);

    const std::vector<InputEvent> events = window_->poll_events();
    // The touch and the release caused by the lost focus. The late finger-up must add no third
    // event, because its finger no longer holds a slot.
    ASSERT_EQ(events.size(), 2U);
    const auto* released = events[1].as<TouchEvent>();
    ASSERT_NE(released, nullptr);
    EXPECT_FALSE(released->pressed);
    EXPECT_TRUE(released->canceled);
    // The cancelled release carries the finger's last position, 0.5 of 320; the focus event itself
    // has none.
    EXPECT_FLOAT_EQ(released->position.x, 160.0F);
}

TEST_F(Offscreen, TitleFullscreenAndKeyboard) {
    window_->set_title("VORTANA — Koloni");
    // The title is read back from SDL through the window of the current OpenGL context, not from
    // our own object.
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GL_GetCurrentWindow()), "VORTANA — Koloni");
    EXPECT_FALSE(window_->is_fullscreen());
    window_->set_fullscreen(true);
    EXPECT_TRUE(window_->is_fullscreen());
    window_->set_fullscreen(false);
    EXPECT_FALSE(window_->is_fullscreen());
    EXPECT_EQ(window_->screen_keyboard_height(), 0);
    // Refused before the platform is asked, so nothing opens here.
    EXPECT_FALSE(window_->open_url("file:///etc/passwd"));
}

// The scheme may be in capitals and something must follow the two slashes. A space inside the
// address is accepted, but a leading one is refused, as is a line break anywhere.
TEST(WebUrl, OnlyHttpAndHttpsPass) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/a?b=c", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"https://", false},
        {"http:/example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {" https://example.org", false},
        {"https://example.org/\nrm -rf", false},  // a line break could start a command
        {"https://example.org/a b", true},
        {"", false},
    };
    for (const auto& [url, ok] : cases)
        EXPECT_EQ(is_web_url(url), ok) << url;
    // The zero byte is added to a std::string because a plain literal would end there, and the
    // check would see a good address.
    EXPECT_FALSE(is_web_url(std::string("https://a.org/", 14) + '\0' + "x"));
}

// The right shift becomes the common shift key, while the keypad's digits and enter stay apart
// from the main ones. A key without a counterpart gives unknown.
TEST(SdlKeys, ScancodesMapToOurKeys) {
    const std::pair<SDL_Scancode, KeyCode> cases[] = {
        {SDL_SCANCODE_A, KeyCode::a},          {SDL_SCANCODE_Z, KeyCode::z},
        {SDL_SCANCODE_1, KeyCode::digit_1},    {SDL_SCANCODE_9, KeyCode::digit_9},
        {SDL_SCANCODE_0, KeyCode::digit_0},    {SDL_SCANCODE_F12, KeyCode::f12},
        {SDL_SCANCODE_KP_0, KeyCode::kp_0},    {SDL_SCANCODE_KP_9, KeyCode::kp_9},
        {SDL_SCANCODE_RSHIFT, KeyCode::shift}, {SDL_SCANCODE_DELETE, KeyCode::del},
        {SDL_SCANCODE_RETURN, KeyCode::enter}, {SDL_SCANCODE_KP_ENTER, KeyCode::kp_enter},
        {SDL_SCANCODE_GRAVE, KeyCode::grave},  {SDL_SCANCODE_VOLUMEUP, KeyCode::unknown},
    };
    for (const auto& [sc, key] : cases) {
        EXPECT_EQ(key_from_sdl_scancode(sc), key) << SDL_GetScancodeName(sc);
    }
}

}  // namespace
}  // namespace vortana
